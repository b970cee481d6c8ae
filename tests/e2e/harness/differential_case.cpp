#include "tests/e2e/harness/differential_case.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>

#include "tests/support/sample_package.h"

namespace e2e {

namespace {

// Draws by plain modulo over mt19937, whose sequence the standard fixes: a
// seed gives the same cases with any compiler and library.
class Draw {
public:
    Draw(std::uint32_t seed, unsigned number) {
        std::seed_seq sequence{seed, static_cast<std::uint32_t>(number), 0x7d1ffu};
        engine_.seed(sequence);
    }
    unsigned below(unsigned count) { return static_cast<unsigned>(engine_() % count); }
    // True `percent` times in a hundred.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T>
    const T& oneOf(const std::vector<T>& choices) { return choices[below(static_cast<unsigned>(choices.size()))]; }
    // An index chosen by weights.
    std::size_t weighted(const std::vector<unsigned>& weights) {
        unsigned total = 0;
        for (unsigned weight : weights) total += weight;
        unsigned at = below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (at < weights[i]) return i;
            at -= weights[i];
        }
        return weights.size() - 1;
    }

private:
    std::mt19937 engine_;
};

const std::vector<std::string> ASCII_NAMES = {"a.dll", "Tool.exe", "readme.txt", "data.bin", "Setup.ini", "help.chm"};
// Japanese names that code page 932 stores and reads back unchanged; "表" and
// "ソ" end in the byte 0x5C.
const std::vector<std::string> JAPANESE_NAMES = {"説明.txt", "表.dat", "ソフト.dll"};
const std::vector<std::string> ASCII_FOLDERS = {"bin", "doc", "Lib"};
const std::vector<std::string> JAPANESE_FOLDERS = {"文書"};

const char* const RECORD_NAMES[] = {"Tolva.ini", "Tolva.ini", "VornCreator.ini", "VornLogMng.ini"};

std::string upperAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name in other ASCII capitals: upper case, or lower case when it is
// upper already.
std::string otherCase(const std::string& name) {
    const std::string upper = upperAscii(name);
    return upper != name ? upper : lowerAscii(name);
}

bool hasAsciiLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

std::string payloadOf(Draw& draw) {
    std::string bytes(1 + draw.below(96), '\0');
    for (char& byte : bytes) byte = static_cast<char>(draw.below(256));
    return bytes;
}

std::vector<CaseFile> drawFiles(Draw& draw, bool japaneseOnly) {
    std::vector<std::string> names = ASCII_NAMES;
    std::vector<std::string> folders = ASCII_FOLDERS;
    if (japaneseOnly) {
        names.insert(names.end(), JAPANESE_NAMES.begin(), JAPANESE_NAMES.end());
        folders.insert(folders.end(), JAPANESE_FOLDERS.begin(), JAPANESE_FOLDERS.end());
    }
    std::vector<CaseFile> files;
    const unsigned count = static_cast<unsigned>(draw.weighted({8, 35, 35, 22}));
    std::vector<std::string> sources;
    std::vector<std::string> destinations;  // ASCII lower case: Windows compares them so
    for (unsigned attempt = 0; files.size() < count && attempt < 20; ++attempt) {
        CaseFile file;
        file.mode = static_cast<int>(draw.below(2));
        file.source = draw.oneOf(names);
        file.folder = draw.chance(45) ? "" : draw.oneOf(folders);
        file.name = draw.chance(70) ? file.source : draw.oneOf(names);
        if (std::find(sources.begin(), sources.end(), lowerAscii(file.source)) != sources.end()) continue;
        if (std::find(destinations.begin(), destinations.end(), lowerAscii(file.destination())) !=
            destinations.end()) {
            continue;
        }
        sources.push_back(lowerAscii(file.source));
        destinations.push_back(lowerAscii(file.destination()));
        file.payload = payloadOf(draw);
        file.folderMissing = !file.folder.empty() && draw.chance(12);
        file.folderOtherCase = !file.folderMissing && hasAsciiLetter(file.folder) && draw.chance(15);
        file.state = file.folderMissing ? DestinationState::Absent
                                        : static_cast<DestinationState>(draw.weighted({30, 33, 10, 8, 5, 14}));
        if (file.state == DestinationState::OtherCase && !hasAsciiLetter(file.name)) {
            file.state = DestinationState::Present;
        }
        files.push_back(file);
    }
    // Files sharing a folder see it alike: missing for one, missing for all.
    for (CaseFile& file : files) {
        for (const CaseFile& other : files) {
            if (other.folder != file.folder) continue;
            file.folderMissing = file.folderMissing || other.folderMissing;
            file.folderOtherCase = !file.folderMissing && (file.folderOtherCase || other.folderOtherCase);
        }
        if (file.folderMissing) file.state = DestinationState::Absent;
    }
    return files;
}

std::vector<CaseRegistry> drawRegistries(Draw& draw, unsigned number) {
    std::vector<CaseRegistry> registries;
    const unsigned count = static_cast<unsigned>(draw.weighted({60, 28, 12}));
    for (unsigned i = 0; i < count; ++i) {
        CaseRegistry value;
        value.root = draw.chance(60) ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
        value.subKey = "Software\\TolvaDiff\\c" + std::to_string(number) + "r" + std::to_string(i);
        value.valueName = draw.chance(70) ? "Command" : "Start Up";
        value.state = static_cast<ValueState>(draw.weighted({12, 12, 36, 10, 7, 13, 10}));
        registries.push_back(value);
    }
    return registries;
}

// A level near `level`: mostly one below, sometimes equal, above or far below.
int levelNear(Draw& draw, int level) {
    switch (draw.weighted({70, 10, 8, 12})) {
        case 0: return level - 1;
        case 1: return level;
        case 2: return level + 1;
        default: return static_cast<int>(draw.below(static_cast<unsigned>(level)));
    }
}

void drawRecord(Draw& draw, DifferentialCase& drawn) {
    const std::string own = RECORD_NAMES[drawn.target - '0'];
    switch (draw.weighted({74, 10, 6, 10})) {
        case 0: drawn.recordName = own; break;
        case 1: drawn.recordName = otherCase(own); break;
        case 2: drawn.recordName = own == "Tolva.ini" ? "VornLogMng.ini" : "Tolva.ini"; break;  // another product's
        default: drawn.recordName = ""; break;
    }
    switch (draw.weighted({86, 5, 4, 5})) {
        case 0: drawn.recordVersion = drawn.version; break;
        case 1: drawn.recordVersion = "66"; break;
        case 2: drawn.recordVersion = drawn.version + " "; break;
        default: break;
    }
    const std::string platform = draw.oneOf(drawn.platforms);
    switch (draw.weighted({72, 10, 10, 8})) {
        case 0: drawn.recordPlatform = platform; break;
        case 1: drawn.recordPlatform = otherCase(platform); break;
        case 2: drawn.recordPlatform = platform == "x86" ? "x64" : "x86"; break;
        default: break;
    }
    const bool servicePack = drawn.moduleType == 1;
    const int servicePackLevel = servicePack ? drawn.level : 1;
    const int patchLevel = servicePack ? 0 : drawn.level;
    if (draw.chance(95)) {
        drawn.recordServicePack = servicePack ? levelNear(draw, servicePackLevel) : static_cast<int>(draw.below(4));
    }
    if (draw.chance(95)) drawn.recordPatch = servicePack ? static_cast<int>(draw.below(9)) : levelNear(draw, patchLevel);
    // Mostly the edition the target needs.
    const bool standardWanted = drawn.target != '1';
    switch (draw.weighted({85, 10, 5})) {
        case 0: drawn.recordStandardEdition = drawn.target >= '2' ? draw.chance(50) : standardWanted; break;
        case 1: drawn.recordStandardEdition = !standardWanted; break;
        default: break;
    }
    drawn.recordHasDir = draw.chance(97);
    drawn.installDir = "C:\\d\\" + std::to_string(drawn.number) + "\\Tolva";
    drawn.dirEndsInSeparator = draw.chance(8);
    drawn.installDirMissing = draw.chance(5);
    drawn.installDirOnDisk = draw.chance(10) ? "C:\\d\\" + std::to_string(drawn.number) + "\\TOLVA" : drawn.installDir;
    drawn.recordReadOnly = draw.chance(6);
}

const char* stateWords(DestinationState state) {
    switch (state) {
        case DestinationState::Absent: return "absent";
        case DestinationState::Present: return "present";
        case DestinationState::ReadOnly: return "present, read-only";
        case DestinationState::Hidden: return "present, hidden";
        case DestinationState::System: return "present, system";
        case DestinationState::OtherCase: return "present in other capitals";
    }
    return "";
}

const char* valueWords(ValueState state) {
    switch (state) {
        case ValueState::KeyMissing: return "key missing";
        case ValueState::ValueMissing: return "key present, value missing";
        case ValueState::Text: return "REG_SZ \"C:\\Tolva\\app.exe /run\"";
        case ValueState::QuotedText: return "REG_SZ already quoted";
        case ValueState::EmptyText: return "REG_SZ empty";
        case ValueState::Number: return "REG_DWORD 1";
        case ValueState::LongText: return "REG_SZ of 1100 characters";
    }
    return "";
}

std::string hexOfBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// A text as a .reg file's string: backslashes and quotes escaped.
std::string regString(const std::string& text) {
    std::string escaped = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped + "\"";
}

}  // namespace

DifferentialCase drawCase(std::uint32_t seed, unsigned number) {
    Draw draw(seed, number);
    DifferentialCase drawn{};
    drawn.seed = seed;
    drawn.number = number;
    drawn.japaneseInterface = draw.chance(50);
    // The installer creator and the log manager close two windows (6 s), the
    // main product one (3 s): they are drawn less often.
    drawn.target = static_cast<char>('0' + draw.weighted({45, 27, 14, 14}));
    drawn.moduleType = draw.chance(70) ? 0 : 1;
    drawn.level = 1 + static_cast<int>(draw.below(6));
    drawn.version = sample::VERSION;
    switch (draw.weighted({60, 25, 15})) {
        case 0: drawn.platforms = {"x86"}; break;
        case 1: drawn.platforms = {"x86", "x64"}; break;
        default: drawn.platforms = {"x64"}; break;
    }
    drawn.japaneseOnly = draw.chance(35);
    drawn.files = drawFiles(draw, drawn.japaneseOnly);
    drawn.registries = drawRegistries(draw, number);
    drawn.unsealed = draw.chance(20);
    if (!drawn.unsealed && draw.chance(14)) {
        std::vector<std::string> packageFiles = {"tlvIni.ini", "tlvSeal.txt"};
        for (const std::string& platform : drawn.platforms) {
            for (const CaseFile& file : drawn.files) packageFiles.push_back("SET\\" + platform + "\\" + file.source);
        }
        drawn.alteredFile = draw.oneOf(packageFiles);
        drawn.alteredOffset = draw.below(1u << 16);
    }
    drawRecord(draw, drawn);
    return drawn;
}

std::string DifferentialCase::manifest() const {
    std::ostringstream text;
    text << "[INSTALL]\nTARGET = " << target << "\nMODULE_TYPE = " << moduleType
         << "\nMODULE_NM = " << sample::MODULE_NAME_JAPANESE << "\nTITLE_NM = " << sample::TITLE_JAPANESE
         << "\nMODULE_NM_E = " << sample::MODULE_NAME_ENGLISH << "\nTITLE_NM_E = " << sample::TITLE_ENGLISH
         << "\nVERSION = " << version << "\nVERSION_DISP = " << sample::VERSION_DISP << "\n"
         << (moduleType == 1 ? "SPNO651" : "PTNO") << " = " << level << "\n\n[FILES]\n";
    for (const CaseFile& file : files) {
        text << "file = " << file.mode << ", payload/" << file.source << ", " << file.source << ", "
             << file.destination() << "\n";
    }
    text << "\n[REGISTRY]\n";
    for (const CaseRegistry& value : registries) {
        text << "registry = 0, " << value.root << ", " << value.subKey << ", " << value.valueName << ", -\n";
    }
    text << "\n[PACKAGE]\nplatforms = ";
    for (std::size_t i = 0; i < platforms.size(); ++i) text << (i == 0 ? "" : ", ") << platforms[i];
    text << "\nlanguages = " << (japaneseOnly ? "ja" : "ja, en") << "\n";
    return text.str();
}

std::string DifferentialCase::describe() const {
    std::ostringstream text;
    text << "case " << number << " of seed " << seed << ", under a "
         << (japaneseInterface ? "Japanese (1041, code page 932)" : "English (1033, code page 1252)")
         << " interface\n\nThe manifest given to tlvkit build:\n";
    std::istringstream lines(manifest());
    for (std::string line; std::getline(lines, line);) text << "  | " << line << "\n";
    text << "Payload files (hex):\n";
    for (const CaseFile& file : files) text << "  payload/" << file.source << ": " << hexOfBytes(file.payload) << "\n";
    if (unsealed) text << "After build: unsealed (tlvpatch.exe without the seal's digest, no tlvSeal.txt)\n";
    if (!alteredFile.empty()) {
        text << "After build: the byte at offset " << alteredOffset << " (modulo the size) of " << alteredFile
             << " has its lowest bit flipped\n";
    }
    text << "\nThe machine:\n";
    if (recordName.empty()) {
        text << "  no installation record\n";
    } else {
        text << "  C:\\windows\\" << recordName << (recordReadOnly ? " (read-only)" : "") << ", [LICENSE]:";
        const auto key = [&text](const char* name, const std::optional<std::string>& value) {
            text << " " << name << (value ? "=\"" + *value + "\"" : " absent");
        };
        key("VERSION", recordVersion);
        key("PLATFORM", recordPlatform);
        key("SPNO651", recordServicePack ? std::optional<std::string>(std::to_string(*recordServicePack))
                                         : std::nullopt);
        key("PTNO", recordPatch ? std::optional<std::string>(std::to_string(*recordPatch)) : std::nullopt);
        key("VORN_INST", recordStandardEdition
                             ? std::optional<std::string>(*recordStandardEdition ? "<standard-edition marker>" : "")
                             : std::nullopt);
        key("DIR", recordHasDir ? std::optional<std::string>(installDir + (dirEndsInSeparator ? "\\" : ""))
                                : std::nullopt);
        text << "\n";
    }
    text << "  installation folder " << installDirOnDisk << ": " << (installDirMissing ? "missing" : "present")
         << "\n";
    for (const CaseFile& file : files) {
        text << "  destination " << file.destination() << ": " << stateWords(file.state);
        if (file.folderMissing) text << " (folder " << file.folder << " missing)";
        if (file.folderOtherCase) text << " (folder there as " << otherCase(file.folder) << ")";
        text << "\n";
    }
    for (const CaseRegistry& value : registries) {
        text << "  registry " << value.root << "\\" << value.subKey << " value \"" << value.valueName
             << "\": " << valueWords(value.state) << "\n";
    }
    return text.str();
}

std::vector<std::string> DifferentialCase::traits() const {
    std::vector<std::string> held;
    const auto note = [&held](bool holds, const char* words) {
        if (holds) held.push_back(words);
    };
    const auto anyFile = [this](auto predicate) { return std::any_of(files.begin(), files.end(), predicate); };
    const auto anyValue = [this](ValueState state) {
        return std::any_of(registries.begin(), registries.end(),
                           [state](const CaseRegistry& value) { return value.state == state; });
    };
    const std::string own = RECORD_NAMES[target - '0'];
    note(recordName.empty(), "no record");
    note(!recordName.empty() && recordName != own && lowerAscii(recordName) == lowerAscii(own),
         "the record's name in other capitals");
    note(!recordName.empty() && lowerAscii(recordName) != lowerAscii(own), "another product's record only");
    note(!recordName.empty() && recordReadOnly, "a read-only record");
    note(recordPlatform && std::find(platforms.begin(), platforms.end(), *recordPlatform) == platforms.end() &&
             std::any_of(platforms.begin(), platforms.end(),
                         [this](const std::string& p) { return lowerAscii(p) == lowerAscii(*recordPlatform); }),
         "PLATFORM in other capitals");
    note(dirEndsInSeparator, "DIR ending in a backslash");
    note(installDirMissing, "the installation folder missing");
    note(installDirOnDisk != installDir, "the installation folder in other capitals");
    note(anyFile([](const CaseFile& f) { return f.folderMissing; }), "a destination's folder missing");
    note(anyFile([](const CaseFile& f) { return f.folderOtherCase; }), "a destination's folder in other capitals");
    note(anyFile([](const CaseFile& f) { return f.state == DestinationState::OtherCase; }),
         "a destination in other capitals");
    note(anyFile([](const CaseFile& f) { return f.state == DestinationState::ReadOnly; }), "a read-only destination");
    note(anyFile([](const CaseFile& f) { return f.state == DestinationState::Hidden; }), "a hidden destination");
    note(anyFile([](const CaseFile& f) { return f.state == DestinationState::System; }), "a system destination");
    note(anyFile([](const CaseFile& f) { return f.mode == 1; }), "a mode 1 file");
    note(japaneseOnly && !japaneseInterface, "a Japanese-only package under English");
    note(japaneseOnly && japaneseInterface, "a Japanese-only package under Japanese");
    note(!registries.empty(), "a registry value");
    note(anyValue(ValueState::KeyMissing) || anyValue(ValueState::ValueMissing), "a registry value missing");
    note(anyValue(ValueState::Number), "a registry value not text");
    note(anyValue(ValueState::LongText), "a registry value too long to quote");
    note(unsealed, "an unsealed package");
    note(!alteredFile.empty(), "a package altered after build");
    return held;
}

std::string registryImport(const std::vector<DifferentialCase>& cases) {
    std::string text = "REGEDIT4\r\n\r\n";
    for (const DifferentialCase& drawn : cases) {
        for (const CaseRegistry& value : drawn.registries) {
            if (value.state == ValueState::KeyMissing) continue;
            text += "[" + value.root + "\\" + value.subKey + "]\r\n";
            std::string entry;
            switch (value.state) {
                case ValueState::KeyMissing: break;
                case ValueState::ValueMissing: entry = regString("Other") + "=" + regString("C:\\Tolva\\app.exe"); break;
                case ValueState::Text: entry = regString(value.valueName) + "=" + regString("C:\\Tolva\\app.exe /run"); break;
                case ValueState::QuotedText:
                    entry = regString(value.valueName) + "=" + regString("\"C:\\Tolva\\app.exe /run\"");
                    break;
                case ValueState::EmptyText: entry = regString(value.valueName) + "=\"\""; break;
                case ValueState::Number: entry = regString(value.valueName) + "=dword:00000001"; break;
                case ValueState::LongText: entry = regString(value.valueName) + "=" + regString(std::string(1100, 'x')); break;
            }
            text += entry + "\r\n\r\n";
        }
    }
    return text;
}

std::string inOtherCase(const std::string& name) { return otherCase(name); }

}  // namespace e2e
