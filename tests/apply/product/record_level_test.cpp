// Writing the applied level into the installation record, read back as the
// next run reads it.
#include "package/profile_text.h"
#include "apply/product/record_level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

#include "platform/platform.h"
#include "package/number_text.h"
#include "package/read_setting.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ini_builder.h"

namespace {

constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";

class RecordLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::writeFile(RECORD, buildIni({{"LICENSE", "VERSION", "65"},
                                          {"LICENSE", "SPNO651", "1"},
                                          {"LICENSE", "PTNO", "2"},
                                          {"LICENSE", "DIR", "C:\\Tolva"}}));
        std::strcpy(context.productIniPath, RECORD);
    }

    // The stored (encoded) text of a key, as it is in the file.
    static std::string stored(const char* key) {
        std::string value;
        findProfileValue(fake::readFile(RECORD), "LICENSE", key, &value);
        return value;
    }

    // The key read back as the next run reads it: decoded, then a number.
    static std::int32_t readBack(const char* key) {
        char text[260] = {};
        EXPECT_EQ(readSetting("LICENSE", key, "", text, sizeof text, RECORD), 0) << key;
        return readNumber(text);
    }

    PatchContext context{};
};

TEST_F(RecordLevelTest, WritesTheLevelOfTheKindOfPackageAndNothingElse) {
    const struct {
        std::int32_t moduleType;
        std::int32_t spNo;
        std::int32_t ptNo;
        const char* writtenKey;
        const char* keptKey;
        std::int32_t written;
        const char* decimal;
    } cases[] = {
        {1, 3, 99, "SPNO651", "PTNO", 3, "3"},
        {0, 99, 12, "PTNO", "SPNO651", 12, "12"},
        {0, 99, -5, "PTNO", "SPNO651", -5, "-5"},
        {2, 7, 99, "SPNO651", "PTNO", 7, "7"},  // any type but 0 is a service pack
        {1, 2147483647, 0, "SPNO651", "PTNO", 2147483647, "2147483647"},
        {0, 0, -2147483647 - 1, "PTNO", "SPNO651", -2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.writtenKey) + " " + c.decimal);
        SetUp();
        const std::string keptBefore = stored(c.keptKey);
        const std::string versionBefore = stored("VERSION");
        context.moduleType = c.moduleType;
        context.spNo = c.spNo;
        context.ptNo = c.ptNo;

        EXPECT_EQ(recordAppliedLevel(context), 0);
        EXPECT_EQ(stored(c.writtenKey), encodeValue(c.decimal));
        EXPECT_EQ(readBack(c.writtenKey), c.written);
        EXPECT_EQ(stored(c.keptKey), keptBefore);
        EXPECT_EQ(stored("VERSION"), versionBefore);
    }
}

TEST_F(RecordLevelTest, ARecordThatCannotBeWrittenGivesFortyAndKeepsItsLevel) {
    const std::string before = fake::readFile(RECORD);
    fake::failMovesOnto(RECORD);
    context.moduleType = 0;
    context.ptNo = 3;
    EXPECT_EQ(recordAppliedLevel(context), RESULT_RECORD_NOT_WRITTEN);
    EXPECT_EQ(fake::readFile(RECORD), before);
    EXPECT_EQ(readBack("PTNO"), 2);
}

// The record is never emptied and written again in place: its new bytes
// wait whole beside it, and take its name in one step. A write that fails
// half-way (a full disk, a killed run) leaves the record as it was.
TEST_F(RecordLevelTest, AWriteThatFailsHalfWayLeavesTheRecordWhole) {
    const std::string before = fake::readFile(RECORD);
    fake::failWritesAfter("C:\\Windows\\~tlvpatch." + std::to_string(platform::processId()) + ".tmp", 0);
    context.moduleType = 0;
    context.ptNo = 3;
    EXPECT_EQ(recordAppliedLevel(context), RESULT_RECORD_NOT_WRITTEN);
    EXPECT_EQ(fake::readFile(RECORD), before);
    EXPECT_EQ(fake::listFolder("C:\\Windows"), std::vector<std::string>{"Tolva.ini"});
}

TEST_F(RecordLevelTest, TheRecordKeepsItsAttributesAndEveryOtherByte) {
    const std::string before = "; kept as it is\r\n[LICENSE]\r\nVERSION=" + encodeValue("65") +
                               "\r\nPTNO = " + encodeValue("2") + "\r\n\r\n[OTHER]\r\nPTNO=x\r\n";
    fake::writeFile(RECORD, before);
    fake::setAttributes(RECORD, platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_ARCHIVE);
    // What a killed run left beside it goes; a running run's file stays.
    fake::writeFile("C:\\Windows\\~tlvpatch.777.tmp", "left by a killed run");
    fake::setProcessRunning(777, false);
    context.moduleType = 0;
    context.ptNo = 3;
    EXPECT_EQ(recordAppliedLevel(context), 0);
    EXPECT_EQ(fake::readFile(RECORD), "; kept as it is\r\n[LICENSE]\r\nVERSION=" + encodeValue("65") +
                                          "\r\nPTNO=" + encodeValue("3") + "\r\n\r\n[OTHER]\r\nPTNO=x\r\n");
    EXPECT_EQ(fake::attributes(RECORD), platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fake::listFolder("C:\\Windows"), std::vector<std::string>{"Tolva.ini"});
}

TEST_F(RecordLevelTest, AReadOnlyOrHeldRecordIsNotWritten) {
    const struct {
        const char* name;
        void (*arrange)();
    } cases[] = {
        {"read-only", [] { fake::setAttributes(RECORD, platform::ATTRIBUTE_READONLY); }},
        {"held by another process", [] { fake::holdOpen(RECORD); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string before = fake::readFile(RECORD);
        c.arrange();
        context.moduleType = 0;
        context.ptNo = 3;
        EXPECT_EQ(recordAppliedLevel(context), RESULT_RECORD_NOT_WRITTEN);
        EXPECT_EQ(fake::readFile(RECORD), before);
    }
}

TEST_F(RecordLevelTest, ARecordInAMissingFolderCannotBeWritten) {
    std::strcpy(context.productIniPath, "C:\\Gone\\Tolva.ini");
    context.moduleType = 1;
    context.spNo = 2;
    EXPECT_EQ(recordAppliedLevel(context), RESULT_RECORD_NOT_WRITTEN);
    EXPECT_FALSE(fake::exists("C:\\Gone\\Tolva.ini"));
}

}  // namespace
