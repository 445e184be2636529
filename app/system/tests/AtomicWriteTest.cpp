#include "system/AtomicWrite.h"

#include "testing/TempDir.h"

#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace korvane::app {
namespace {

TEST(AtomicWriteTest, aFileIsReplacedWholeAndAFailedWriteLeavesNoPartialFile)
{
    korvane::testing::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "guide.pdf").string());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new one");
    }
    EXPECT_TRUE(writeAtomically(path, "new"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"guide.pdf"});

    // A folder in the way: the write fails, the folder stays, nothing else
    // is left behind (this holds for root too, unlike a read-only folder).
    const auto blocked = dir.path() / "blocked.pdf";
    std::filesystem::create_directory(blocked);
    const auto refused = writeAtomically(QString::fromStdString(blocked.string()), "data");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"blocked.pdf", "guide.pdf"}));

    // A folder that does not exist.
    EXPECT_FALSE(writeAtomically(
        QString::fromStdString((dir.path() / "missing" / "guide.pdf").string()), "data"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// Preferences are the user's alone: the replacement has the asked
// permissions from the start, whatever the old file had.
TEST(AtomicWriteTest, theAskedPermissionsAreTheNewFiles)
{
    korvane::testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    const QString path = QString::fromStdString(file.string());
    ASSERT_TRUE(writeAtomically(path, "{}"));
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(
        writeAtomically(path, "{\"a\":1}", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
} // namespace korvane::app
