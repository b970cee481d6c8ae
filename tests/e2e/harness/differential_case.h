// One case of the differential test: a patch package (as a manifest that
// tlvkit build turns into a sealed package, perhaps altered afterwards) and
// the machine it meets (installation record, installation folder, the
// destinations and registry values as they stand), drawn from a seed and a
// case number alone, so that any case can be made again by itself.
//
// Only states that the Windows tlvkit check can see are drawn: never a
// running product or a file held open (3), nor a folder refusing writes (2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

enum class DestinationState {
    Absent,
    Present,
    ReadOnly,
    Hidden,
    System,
    OtherCase,  // present under the name in other ASCII capitals
};

struct CaseFile {
    int mode;                 // 0 copied as it is, 1 stored raised by one
    std::string source;       // its name in SET\<platform> (UTF-8)
    std::string folder;       // below the installation folder; "" for the folder itself
    std::string name;         // the destination's own name
    std::string payload;      // its bytes
    DestinationState state;
    bool folderMissing;       // `folder` is not there (never for "")
    bool folderOtherCase;     // `folder` is there in other ASCII capitals

    std::string destination() const { return folder.empty() ? name : folder + "\\" + name; }
};

enum class ValueState {
    KeyMissing,
    ValueMissing,  // the key holds another value only
    Text,
    QuotedText,
    EmptyText,
    Number,     // REG_DWORD
    LongText,   // longer than the applier's 1024-byte buffer
};

struct CaseRegistry {
    std::string root;  // HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
    std::string subKey;
    std::string valueName;
    ValueState state;
};

struct DifferentialCase {
    std::uint32_t seed;
    unsigned number;
    bool japaneseInterface;  // the machine's interface: 1041 (else 1033); check --language the same

    // The package.
    char target;      // TARGET: '0' standard, '1' enhanced, '2' installer creator, '3' log manager
    int moduleType;   // 0 patch (PTNO), 1 service pack (SPNO651)
    int level;
    std::string version;                 // VERSION
    std::vector<std::string> platforms;  // folders under SET
    bool japaneseOnly;                   // languages = ja; else ja, en
    std::vector<CaseFile> files;
    std::vector<CaseRegistry> registries;
    // Unsealed after build, as another tool would have made it: tlvpatch.exe
    // without the seal's digest, no tlvSeal.txt.
    bool unsealed;
    std::string alteredFile;  // package file with one byte changed after build ("" none), e.g. SET\x86\a.dll
    std::size_t alteredOffset;

    // The machine.
    std::string recordName;  // file in the Windows directory; "" no record at all
    std::optional<std::string> recordVersion;
    std::optional<std::string> recordPlatform;
    std::optional<int> recordServicePack;
    std::optional<int> recordPatch;
    std::optional<bool> recordStandardEdition;  // VORN_INST: the marker (true) or empty (false)
    bool recordHasDir;
    std::string installDir;        // the installation folder
    bool dirEndsInSeparator;       // the record's DIR is installDir and a backslash
    bool installDirMissing;
    std::string installDirOnDisk;  // the folder as created (other capitals perhaps)
    bool recordReadOnly;

    // The manifest given to tlvkit build (payload files below payload/).
    std::string manifest() const;
    // Everything above in readable form, for a reproduction.
    std::string describe() const;
    // The drawn states that decide an exit code which this case holds, in
    // words ("a read-only destination"), for the run's tally of what it met.
    std::vector<std::string> traits() const;
};

// Case `number` of `seed`. Its folders: installation C:\d\<number>.
DifferentialCase drawCase(std::uint32_t seed, unsigned number);

// `name` in other ASCII capitals (upper case; lower case where it is upper).
std::string inOtherCase(const std::string& name);

// The .reg text (REGEDIT4) that lays out the registry of `cases`.
std::string registryImport(const std::vector<DifferentialCase>& cases);

}  // namespace e2e
