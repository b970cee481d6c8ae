#include "apply/run_journal.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "apply/files/whole_file_write.h"
#include "package/bounded_text.h"

namespace {

constexpr char HEADER[] = "tlvpatch journal 1";
constexpr char SEPARATOR = '\t';  // no Windows path holds a control character, nor does a CP932 trail byte
constexpr char LINE_END[] = "\r\n";

// Registry names may hold any character, a tab included: they travel as hex.
std::string hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

bool unhex(const std::string& text, std::string* bytes) {
    if (text.size() % 2 != 0) return false;
    bytes->clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(SEPARATOR, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool parseLine(const std::vector<std::string>& f, RunJournal* journal) {
    if (f[0] == "state" && f.size() == 2) {
        if (f[1] != "staging" && f[1] != "swapping") return false;
        journal->state = f[1] == "staging" ? JournalState::Staging : JournalState::Swapping;
        return true;
    }
    if (f[0] == "patch" && f.size() == 2) {
        journal->patch = f[1];
        return true;
    }
    if (f[0] == "level" && f.size() == 4) {
        journal->levelSection = f[1];
        journal->levelKey = f[2];
        journal->levelValue = f[3];
        return true;
    }
    if (f[0] == "file" && f.size() == 5 && (f[1] == "new" || f[1] == "replace") && !f[2].empty()) {
        journal->files.push_back({f[2], f[3], f[4], f[1] == "replace"});
        return true;
    }
    if (f[0] == "value" && f.size() == 6) {
        JournalValue value;
        const long root = std::strtol(f[1].c_str(), nullptr, 10);
        if (root < 0 || root > static_cast<long>(platform::RegistryRoot::Users)) return false;
        value.root = static_cast<platform::RegistryRoot>(root);
        value.type = static_cast<std::uint32_t>(std::strtoul(f[4].c_str(), nullptr, 10));
        if (!unhex(f[2], &value.subKey) || !unhex(f[3], &value.valueName) || !unhex(f[5], &value.former)) {
            return false;
        }
        journal->values.push_back(value);
        return true;
    }
    return false;
}

}  // namespace

bool journalPathFor(const char* recordPath, char (&journalPath)[PATH_FIELD]) {
    journalPath[0] = '\0';
    return recordPath[0] != '\0' && appendText(journalPath, recordPath) && appendText(journalPath, ".tlvjournal");
}

std::string formatJournal(const RunJournal& journal) {
    std::ostringstream out;
    out << HEADER << LINE_END;
    out << "state" << SEPARATOR << (journal.state == JournalState::Staging ? "staging" : "swapping") << LINE_END;
    out << "patch" << SEPARATOR << journal.patch << LINE_END;
    out << "level" << SEPARATOR << journal.levelSection << SEPARATOR << journal.levelKey << SEPARATOR
        << journal.levelValue << LINE_END;
    for (const JournalFile& file : journal.files) {
        out << "file" << SEPARATOR << (file.existed ? "replace" : "new") << SEPARATOR << file.destination
            << SEPARATOR << file.temporary << SEPARATOR << file.backup << LINE_END;
    }
    for (const JournalValue& value : journal.values) {
        out << "value" << SEPARATOR << static_cast<int>(value.root) << SEPARATOR << hex(value.subKey) << SEPARATOR
            << hex(value.valueName) << SEPARATOR << value.type << SEPARATOR << hex(value.former) << LINE_END;
    }
    out << "end" << LINE_END;
    return out.str();
}

bool parseJournal(const std::string& bytes, RunJournal* journal) {
    *journal = RunJournal{};
    std::istringstream in(bytes);
    std::string line;
    bool first = true;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line.empty() || line.back() != '\r') return false;
        line.pop_back();
        if (ended) return false;
        if (first) {
            if (line != HEADER) return false;
            first = false;
            continue;
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        if (!parseLine(fieldsOf(line), journal)) return false;
    }
    // A journal is written whole: one without its last line is not ours.
    return ended;
}

bool writeJournal(const char* path, const RunJournal& journal) {
    return writeFileWhole(path, formatJournal(journal), "journal");
}
