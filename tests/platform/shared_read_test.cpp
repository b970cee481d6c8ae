// The double's model of a file opened sharing reads (FILE_SHARE_READ only),
// which a sealed run relies on between checking a file and copying it: others
// may still read it, no one may write, move or delete it.
#include <gtest/gtest.h>

#include "platform/scoped_handles.h"
#include "package/profile_file.h"
#include "tests/support/fake_platform.h"

TEST(SharedReadTest, OthersMayReadButNotChangeMoveOrDelete) {
    fake::reset();
    fake::writeFile("C:\\package\\tlvIni.ini", "[INSTALL]\r\nKEY=value\r\n");
    fake::writeFile("C:\\package\\other.txt", "other");
    platform::ScopedFile held(platform::openFileSharingReads("C:\\package\\tlvIni.ini"));
    ASSERT_TRUE(held);

    platform::ScopedFile reader(platform::openFileSharingReads("C:\\package\\tlvIni.ini"));
    EXPECT_TRUE(reader);
    std::string bytes;
    EXPECT_EQ(readWholeFile("C:\\package\\tlvIni.ini", 1024, &bytes), WholeRead::Read);
    EXPECT_EQ(bytes, "[INSTALL]\r\nKEY=value\r\n");

    EXPECT_EQ(platform::createFileForWriting("C:\\package\\tlvIni.ini"), nullptr);
    EXPECT_FALSE(platform::deleteFile("C:\\package\\tlvIni.ini"));
    EXPECT_FALSE(platform::moveFileReplacing("C:\\package\\tlvIni.ini", "C:\\package\\moved.ini"));
    EXPECT_FALSE(platform::moveFileReplacing("C:\\package\\other.txt", "C:\\package\\tlvIni.ini"));
    EXPECT_EQ(platform::openFileForReading("C:\\package\\tlvIni.ini"), nullptr);  // an unshared open

    reader.reset();
    held.reset();
    platform::ScopedFile writer(platform::createFileForWriting("C:\\package\\tlvIni.ini"));
    EXPECT_TRUE(writer);
}

TEST(SharedReadTest, AFileHeldUnsharedCannotBeOpenedSharingReads) {
    fake::reset();
    fake::writeFile("C:\\package\\a.dll", "a");
    fake::holdOpen("C:\\package\\a.dll");
    platform::OpenFailure failure = platform::OpenFailure::None;
    EXPECT_EQ(platform::openFileSharingReads("C:\\package\\a.dll", &failure), nullptr);
    EXPECT_EQ(failure, platform::OpenFailure::InUse) << "held, not missing: a sharing violation";
    EXPECT_EQ(platform::openFileSharingReads("C:\\package\\gone.dll", &failure), nullptr);
    EXPECT_EQ(failure, platform::OpenFailure::Refused);
}
