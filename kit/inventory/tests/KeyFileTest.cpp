// Key files as their two writers write them: desktop entries, whose keys are
// letters, digits and "-", and GLib's key files (Flatpak's metadata), whose
// keys are D-Bus names, wildcards and environment variables. A line the
// format does not allow is passed over; a file no writer produces is refused.

#include "inventory/DesktopEntry.h"
#include "inventory/KeyFile.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::key_file_test {
namespace {

using Keys = KeyFile::Keys;

// One line under "[Group]", with the value each format reads for the key it
// names (none: the line is passed over).
TEST(KeyFileTest, eachFormatReadsTheKeysItsWriterWrites)
{
    struct Case {
        std::string line;
        std::string key;
        std::optional<std::string> desktopEntry;
        std::optional<std::string> glib;
    };
    const Case cases[] = {
        {"Name=Firefox", "Name", "Firefox", "Firefox"},
        {"X-GNOME-UsesNotifications=true", "X-GNOME-UsesNotifications", "true", "true"},
        {"Name[sr@latin]=Vim", "Name[sr@latin]", "Vim", "Vim"},
        {"Name[zh_CN.UTF-8]=Vim", "Name[zh_CN.UTF-8]", "Vim", "Vim"},
        {"  Name  =  spaced  ", "Name", "spaced", "spaced"},
        // Flatpak's session bus policy, its own names and wildcards.
        {"org.freedesktop.Notifications=talk", "org.freedesktop.Notifications", std::nullopt,
         "talk"},
        {"org.mpris.MediaPlayer2.firefox.*=own", "org.mpris.MediaPlayer2.firefox.*", std::nullopt,
         "own"},
        // Its environment.
        {"GTK_USE_PORTAL=1", "GTK_USE_PORTAL", std::nullopt, "1"},
        {"XDG_DATA_DIRS=/app/share:/usr/share", "XDG_DATA_DIRS", std::nullopt,
         "/app/share:/usr/share"},
        {"a key=with a blank", "a key", std::nullopt, "with a blank"},
        // Neither writer writes these.
        {"Name[]=x", "Name[]", std::nullopt, std::nullopt},
        {"Name[de=x", "Name[de", std::nullopt, std::nullopt},
        {"Name[d e]=x", "Name[d e]", std::nullopt, std::nullopt},
        {"Na]me=x", "Na]me", std::nullopt, std::nullopt},
        {"=value", "", std::nullopt, std::nullopt},
        {"Name\x01=x", "Name\x01", std::nullopt, std::nullopt},
        {"Name=caf\xE9", "Name", std::nullopt, std::nullopt},
        {"no equals sign", "no equals sign", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = "[Group]\nBefore=1\n" + c.line + "\nAfter=2\n";
        for (const Keys keys : {Keys::desktopEntry, Keys::glib}) {
            const auto file = KeyFile::parse(text, keys);
            ASSERT_TRUE(file) << "one line never refuses the file";
            const KeyFile::Group* group = file->group("Group");
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->value("Before"), "1");
            EXPECT_EQ(group->value("After"), "2");
            EXPECT_EQ(group->value(c.key), keys == Keys::glib ? c.glib : c.desktopEntry);
        }
    }
}

TEST(KeyFileTest, groupsGatherTheirKeysAndLinesUnderABrokenHeaderBelongToNone)
{
    const auto file = KeyFile::parse("# written by hand\n"
                                     "orphan=before any group\n"
                                     "[A]\nx=1\nx=2\n"
                                     "[B]\ny=1\n"
                                     "[A]\nz=3\n"
                                     "[Broken\nhidden=1\n"
                                     "[Bad\xFF]\nhidden=2\n"
                                     "[C]\r\nw=\\sa\\tb\\;c\r\n",
                                     Keys::glib);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->groups.size(), 3u);
    EXPECT_EQ(file->groups[0],
              (KeyFile::Group{"A", {{"x", "2"}, {"z", "3"}}})); // the last value of a key counts
    EXPECT_EQ(file->groups[1], (KeyFile::Group{"B", {{"y", "1"}}}));
    EXPECT_EQ(file->groups[2], (KeyFile::Group{"C", {{"w", " a\tb\\;c"}}}));

    for (const Keys keys : {Keys::desktopEntry, Keys::glib}) {
        for (const std::string& refused :
             {std::string(), std::string("no=group\n"), std::string("[Broken\nx=1\n"),
              std::string("[A]\nName=a\0b\n", 13),
              "[A]\nName=" + std::string(KeyFile::maximumBytes, 'a')}) {
            SCOPED_TRACE(refused.substr(0, 20));
            EXPECT_EQ(KeyFile::parse(refused, keys), std::nullopt);
        }
    }
}

// A desktop entry is read as the desktop reads it: a damaged line costs that
// line only, but the main group must come first.
TEST(KeyFileTest, aDesktopEntryKeepsWhatItsOtherLinesSay)
{
    const auto entry = DesktopEntry::parse("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=BleachBit\n"
                                           "Comment[xx]=caf\xE9 latin-1\n"
                                           "Bad key=1\n"
                                           "a line a person left\n"
                                           "Exec=bleachbit\n"
                                           "[Desktop Action shred]\n"
                                           "Exec=bleachbit --shred\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "BleachBit");
    EXPECT_EQ(entry->value("Exec"), "bleachbit");
    EXPECT_FALSE(entry->value("Comment[xx]"));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n[Desktop Entry]\nName=y\n"));
}

} // namespace
} // namespace korvane::key_file_test
