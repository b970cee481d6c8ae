// Why the loaders refuse: each refusal names its key, the line of a list and
// the reason, and implies the code the applier reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/load_settings.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ini_builder.h"

namespace {

IniLine install(const std::string& key, const std::string& value) { return {"INSTALL", key, value}; }
IniLine installPlain(const std::string& key, const std::string& value) { return {"INSTALL", key, value, true}; }
IniLine license(const std::string& key, const std::string& value) { return {"LICENSE", key, value}; }

const std::vector<IniLine> RECORD = {license("VERSION", "65"), license("DIR", "C:\\Tolva")};

struct FaultCase {
    const char* label;
    std::vector<IniLine> description;
    std::vector<IniLine> record;  // written as C:\Windows\Tolva.ini unless empty
    LoadReason reason;
    const keys::SettingKey* key;
    std::int32_t index;
    std::size_t field;
    DecodeFault decode;
    RelativePathFault path;
    ResultCode code;
};

TEST(LoadFaultTest, EachRefusalNamesItsKeyLineAndReason) {
    using namespace keys;
    const std::string longDir = "C:\\" + std::string(250, 'd');
    const FaultCase cases[] = {
        {"no description", {}, RECORD, LoadReason::NoDescription, nullptr, 0, 0, DecodeFault::None,
         RelativePathFault::None, 2},
        {"a count present but empty", {install("TARGET", "0"), installPlain("FILES", "")}, RECORD,
         LoadReason::Empty, &description::FILES, 0, 0, DecodeFault::None, RelativePathFault::None, 2},
        {"a load that passes", {install("TARGET", "0"), install("FILES", "1"), install("FILE1", "1,a,b\\c")}, RECORD,
         LoadReason::None, nullptr, 0, 0, DecodeFault::None, RelativePathFault::None, 0},
        {"a count that fails its check", {install("TARGET", "0"), installPlain("REGISTRIES", encodeWithWrongCheck("1"))},
         RECORD, LoadReason::Undecodable, &description::REGISTRIES, 0, 0, DecodeFault::CheckCharacter,
         RelativePathFault::None, 2},
        {"a missing file line", {install("TARGET", "0"), install("FILES", "2"), install("FILE1", "0,a,a")}, RECORD,
         LoadReason::Empty, &description::FILE, 2, 0, DecodeFault::None, RelativePathFault::None, 2},
        {"a file line too short to decode", {install("TARGET", "0"), install("FILES", "1"), installPlain("FILE1", "K")},
         RECORD, LoadReason::Undecodable, &description::FILE, 1, 0, DecodeFault::TooShort, RelativePathFault::None, 2},
        {"a file line of two fields", {install("TARGET", "0"), install("FILES", "1"), install("FILE1", "0,,a")}, RECORD,
         LoadReason::TooFewFields, &description::FILE, 1, 0, DecodeFault::None, RelativePathFault::None, 2},
        {"a destination naming a device",
         {install("TARGET", "0"), install("FILES", "1"), install("FILE1", "0,a.dll,bin\\nul.txt")}, RECORD,
         LoadReason::UnsafePath, &description::FILE, 1, 3, DecodeFault::None, RelativePathFault::DeviceName, 2},
        {"a source above the package", {install("TARGET", "0"), install("FILES", "1"), install("FILE1", "0,..\\a,a")},
         RECORD, LoadReason::UnsafePath, &description::FILE, 1, 2, DecodeFault::None, RelativePathFault::DotName, 2},
        {"a registry value name too long",
         {install("TARGET", "0"), install("REGISTRIES", "2"), install("REGISTRY1", "0,HKEY_USERS,k,v,d"),
          install("REGISTRY2", "0,HKEY_USERS,k," + std::string(255, 'v') + ",d")},
         RECORD, LoadReason::FieldTooLong, &description::REGISTRY, 2, 4, DecodeFault::None, RelativePathFault::None,
         2},
        {"an unknown target", {install("TARGET", "7")}, RECORD, LoadReason::UnknownTarget, &description::TARGET, 0, 0,
         DecodeFault::None, RelativePathFault::None, 2},
        {"no record", {install("TARGET", "0")}, {}, LoadReason::NotInstalled, nullptr, 0, 0, DecodeFault::None,
         RelativePathFault::None, 8},
        {"a record version that decodes to nothing", {install("TARGET", "0")},
         {license("VERSION", ""), license("DIR", "C:\\Tolva")}, LoadReason::Empty, &record::VERSION, 0, 0,
         DecodeFault::None, RelativePathFault::None, 2},
        {"a record directory too long for its field", {install("TARGET", "0")},
         {license("VERSION", "65"), license("DIR", std::string(260, 'd'))}, LoadReason::Undecodable, &record::DIR, 0,
         0, DecodeFault::NoRoom, RelativePathFault::None, 2},
        {"a destination too long once completed",
         {install("TARGET", "0"), install("FILES", "2"), install("FILE1", "0,a,a"), install("FILE2", "0,b,bbbbbbbbbb")},
         {license("VERSION", "65"), license("DIR", longDir)}, LoadReason::DestinationTooLong, &description::FILE, 2, 0,
         DecodeFault::None, RelativePathFault::None, 2},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake::reset();
        if (!c.description.empty()) fake::writeFile("C:\\package\\tlvIni.ini", buildIni(c.description));
        if (!c.record.empty()) fake::writeFile("C:\\Windows\\Tolva.ini", buildIni(c.record));
        PatchContext context{};
        LoadFault fault;
        fault.reason = LoadReason::Unexpected;
        EXPECT_EQ(loadSettings(context, &fault), c.code);
        EXPECT_EQ(fault.reason, c.reason);
        EXPECT_EQ(fault.key, c.key);
        EXPECT_EQ(fault.index, c.index);
        EXPECT_EQ(fault.field, c.field);
        EXPECT_EQ(fault.decode, c.decode);
        EXPECT_EQ(fault.path, c.path);
        EXPECT_EQ(resultOf(fault), c.code);
    }
}

TEST(LoadFaultTest, TheHalvesRaiseTheFaultThatLoadSettingsReports) {
    fake::reset();
    fake::writeFile("C:\\package\\tlvIni.ini",
                    buildIni({install("TARGET", "0"), install("FILES", "1"), install("FILE1", "0,a.dll")}));
    PatchContext context{};
    try {
        loadPatchDescription(context);
        FAIL() << "the two-field line was read";
    } catch (const LoadFault& fault) {
        EXPECT_EQ(fault.reason, LoadReason::TooFewFields);
        EXPECT_EQ(fault.key, &keys::description::FILE);
        EXPECT_EQ(fault.index, 1);
    }
}

}  // namespace
