#include <iconv.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "tools/tlvkit/host/code_page.h"

namespace host {

namespace {

// glibc's "CP932" is Microsoft's table (0x5C is the backslash, 0x8160 the
// fullwidth tilde), the one Windows and Wine use.
//
// An open converter, closed with the thread that opened it.
class Converter {
public:
    explicit Converter(iconv_t handle) : handle_(handle) {}
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// Opening a converter loads its table: each pair is opened once and kept,
// since tools convert thousands of names.
iconv_t converterFor(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, Converter> converters;
    const auto key = std::make_pair(std::string(to), std::string(from));
    const auto found = converters.find(key);
    if (found != converters.end()) return found->second.get();
    const iconv_t converter = iconv_open(to, from);
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        converters.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(converter));
    }
    return converter;
}

bool convert(const char* to, const char* from, std::string_view input, std::string* output) {
    iconv_t converter = converterFor(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // the initial state
    std::string result(input.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    const bool complete = converted != static_cast<std::size_t>(-1) &&
                          iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    if (!complete || inLeft != 0) return false;
    result.resize(result.size() - outLeft);
    *output = std::move(result);
    return true;
}

const char* iconvName(CodePage codePage) { return codePage == CodePage::Japanese ? "CP932" : "CP1252"; }

}  // namespace

bool fromUtf8(CodePage codePage, std::string_view utf8, std::string* text) {
    return convert(iconvName(codePage), "UTF-8", utf8, text);
}

bool toUtf8(CodePage codePage, std::string_view text, std::string* utf8) {
    return convert("UTF-8", iconvName(codePage), text, utf8);
}

std::uint16_t hostInterfaceLanguage() { return 0; }

}  // namespace host
