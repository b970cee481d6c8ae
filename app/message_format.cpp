#include "app/message_format.h"


#include "platform/platform.h"

namespace {

// Writes the expanded text straight into the caller's buffer: the message of
// the last resort (exit 99) must not depend on a free heap. Bytes past the
// buffer are only counted.
class BoundedWriter {
public:
    BoundedWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void put(char byte) {
        if (total_ < capacity_) buffer_[total_] = byte;
        ++total_;
    }
    void put(const char* text) {
        for (; *text != '\0'; ++text) put(*text);
    }
    std::size_t total() const { return total_; }
    std::size_t written() const { return total_ < capacity_ ? total_ : capacity_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t total_ = 0;
};

void expand(BoundedWriter& out, const char* format, std::initializer_list<const char*> arguments) {
    const char* const* nextArgument = arguments.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        const char* conversion = p + 1;
        while (*conversion == ' ') ++conversion;
        if (*conversion == 's') {
            if (nextArgument != arguments.end()) {
                if (*nextArgument != nullptr) out.put(*nextArgument);
                ++nextArgument;
            }
            p = conversion;
        } else if (p[1] == '%') {
            out.put('%');
            ++p;
        } else {
            out.put('%');
        }
    }
}

// Length of the longest prefix of the `written` bytes in `text` that ends at
// a character boundary and leaves room for the NUL.
std::size_t fittingLength(const char* text, std::size_t written, std::size_t capacity) {
    std::size_t fits = 0;
    std::size_t position = 0;
    while (position < written) {
        // nextChar needs a terminated text: look at one character at a time.
        const char character[3] = {text[position], position + 1 < written ? text[position + 1] : '\0', '\0'};
        const std::size_t length = static_cast<std::size_t>(platform::nextChar(character) - character);
        if (length == 0) break;
        const std::size_t end = position + length;
        if (end + 1 > capacity) break;
        fits = end;
        position = end;
    }
    return fits;
}

}  // namespace

bool formatMessage(char* buffer, std::size_t capacity, const char* format,
                   std::initializer_list<const char*> arguments) {
    if (capacity == 0) return false;
    BoundedWriter out(buffer, capacity);
    expand(out, format, arguments);
    const std::size_t length = fittingLength(buffer, out.written(), capacity);
    buffer[length] = '\0';
    return length == out.total();
}
