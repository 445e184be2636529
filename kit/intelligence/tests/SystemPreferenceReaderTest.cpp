/*
 * Checks how Siri's state and the managed restrictions are read from property lists. Each test
 * writes small files into a temporary folder laid out like a home and two managed folders, then
 * builds a reader on those paths and compares what it reports. Managed files pass through an owner
 * and permission check before they count, so the fixture sets both to match unless a test is about
 * that check. The last two tests cover the paths standardLocations() returns.
 */
#include "intelligence/SystemPreferenceReader.h"

#include "testing/EnglishTexts.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::system_preference_reader_test {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

// A property list of one dictionary; `entries` is its inner XML.
std::string plist(std::string_view entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>" +
           std::string(entries) + "</dict></plist>\n";
}

// A fixture home and two managed folders, the user's first:
//
//   home/Library/Preferences/<domain>.plist       the user's values
//   managed/ann/<domain>.plist                    forced for the user
//   managed/<domain>.plist                        forced for the machine
class SystemPreferenceReaderTest : public ::testing::Test {
protected:
    // The files are created by the process running the tests, so its effective user is the owner
    // the reader should accept. Another value makes the same files look like somebody else's.
    SystemPreferenceReader reader(std::uint32_t owner = ::geteuid()) const
    {
        return SystemPreferenceReader(
            {(m_dir / "home/Library/Preferences").string(),
             {(m_dir / "managed/ann").string(), (m_dir / "managed").string()},
             owner});
    }
    void writeUser(std::string_view domain, std::string_view entries) const
    {
        m_dir.writeFile("home/Library/Preferences/" + std::string(domain) + ".plist",
                        plist(entries));
    }
    // The mode is set explicitly because the umask decides it otherwise: with 002 the file would
    // be 0664, which the reader ignores as writable by its group.
    fs::path writeManaged(std::string_view folder, std::string_view domain,
                          std::string_view entries) const
    {
        const fs::path path = m_dir.writeFile(
            std::string(folder) + "/" + std::string(domain) + ".plist", plist(entries));
        ::chmod(path.c_str(), 0644);
        return path;
    }

    static constexpr std::string_view assistant = "com.apple.assistant.support";
    static constexpr std::string_view access = "com.apple.applicationaccess";
    testing::TempDir m_dir;
};

TEST_F(SystemPreferenceReaderTest, siriIsReadFromNumbersOnly)
{
    struct Case {
        const char* name;
        std::string entries; // empty: no file
        SiriState expected;
    };
    // Booleans and numbers count, and any number but zero means enabled, even 0.5. Text is not
    // interpreted, so "True" leaves the state unknown instead of enabled or disabled.
    const Case cases[] = {
        {"true", "<key>Assistant Enabled</key><true/>", SiriState::enabled},
        {"false", "<key>Assistant Enabled</key><false/>", SiriState::disabled},
        {"integer one", "<key>Assistant Enabled</key><integer>1</integer>", SiriState::enabled},
        {"integer zero", "<key>Assistant Enabled</key><integer>0</integer>", SiriState::disabled},
        {"real", "<key>Assistant Enabled</key><real>0.5</real>", SiriState::enabled},
        {"text with a line feed", "<key>Assistant Enabled</key><string>true\n</string>",
         SiriState::unknown},
        {"capitalised text", "<key>Assistant Enabled</key><string>True</string>",
         SiriState::unknown},
        {"missing key", "<key>Other</key><true/>", SiriState::unknown},
        {"no file", "", SiriState::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous row; otherwise the row without a file would read the
        // old value.
        fs::remove_all(m_dir / "home");
        if (!c.entries.empty()) {
            writeUser(assistant, c.entries);
        }
        EXPECT_EQ(reader().siriEnabled(), c.expected);
    }
}

TEST_F(SystemPreferenceReaderTest, aMalformedFileReadsAsUnknown)
{
    // The tags are never closed, so parsing fails. That has to read like a missing file, not as
    // disabled.
    m_dir.writeFile("home/Library/Preferences/com.apple.assistant.support.plist", "<plist><dict>");
    EXPECT_EQ(reader().siriEnabled(), SiriState::unknown);
    EXPECT_TRUE(reader().restrictions().empty());
}

TEST_F(SystemPreferenceReaderTest, aForcedValueWinsOverTheUsers)
{
    // The two values contradict each other, so the result shows which one was taken.
    writeUser(assistant, "<key>Assistant Enabled</key><true/>");
    writeManaged("managed", assistant, "<key>Assistant Enabled</key><false/>");
    EXPECT_EQ(reader().siriEnabled(), SiriState::disabled);
}

TEST_F(SystemPreferenceReaderTest, onlyForcedKeysBecomeRestrictionsInTheFixedOrder)
{
    // Set by the user but not forced: not a restriction.
    writeUser(access, "<key>allowWritingTools</key><false/>");
    // The keys are written in another order than the one expected below. The text "no" is neither
    // a boolean nor a number: its key is still listed, but with false as the last value, while
    // <false/> and 0 give true.
    writeManaged("managed", access,
                 "<key>allowExternalIntelligenceIntegrations</key><false/>"
                 "<key>allowGenmoji</key><true/>"
                 "<key>allowMailSummary</key><string>no</string>"
                 "<key>allowImageWand</key><integer>0</integer>");
    // The user's managed file comes first; the machine's fills in the rest.
    writeManaged("managed/ann", access, "<key>allowGenmoji</key><false/>");

    // Genmoji is restricted because the user's managed file says false and is asked before the
    // machine's, which says true. allowWritingTools is missing, as only the user's own file sets
    // it.
    EXPECT_EQ(reader().restrictions(), (std::vector<AIRestriction>{
                                           {"allowGenmoji", "Genmoji", true},
                                           {"allowImageWand", "Image Wand", true},
                                           {"allowMailSummary", "Mail summaries", false},
                                           {"allowExternalIntelligenceIntegrations",
                                            "ChatGPT and external model integrations", true},
                                       }));
}

TEST_F(SystemPreferenceReaderTest, aManagedFileOthersCouldHaveWrittenIsIgnored)
{
    const std::string entries = "<key>allowGenmoji</key><false/>";
    // Starts out acceptable. Each step below spoils one property and restores it before the next,
    // so that an empty result has a single cause.
    const fs::path file = writeManaged("managed", access, entries);

    ::chmod(file.c_str(), 0666);
    EXPECT_TRUE(reader().restrictions().empty()) << "writable by others";
    ::chmod(file.c_str(), 0664);
    EXPECT_TRUE(reader().restrictions().empty()) << "writable by its group";
    ::chmod(file.c_str(), 0644);
    // Changing a file's owner needs privileges, so the expected owner is changed instead.
    EXPECT_TRUE(reader(::geteuid() + 1).restrictions().empty()) << "another owner";

    // Renaming keeps owner, mode and content, which leaves the link itself as the only reason to
    // ignore the file.
    fs::rename(file, m_dir / "elsewhere.plist");
    fs::create_symlink(m_dir / "elsewhere.plist", file);
    EXPECT_TRUE(reader().restrictions().empty()) << "a link";

    // Removes the link and not its target, so that a regular file can take its place.
    fs::remove(file);
    writeManaged("managed", access, entries);
    // The counterpart to the empty results above: the content does yield a restriction once owner,
    // mode and file type are right.
    EXPECT_EQ(reader().restrictions().size(), 1u) << "the same file, trusted";
}

// On this machine there is no managed preferences folder and the fixture home
// has no preferences: Siri is unknown and nothing is restricted.
TEST_F(SystemPreferenceReaderTest, theLiveSystemHasNoManagedPreferences)
{
    // The home lies in the fixture but the root is "/", so the managed folders are the machine's
    // real ones.
    const auto locations = SystemPreferenceReader::standardLocations(
        PathContext{(m_dir / "home").string(), std::nullopt, "/"}, "ann");
    EXPECT_EQ(locations.userPreferences, (m_dir / "home/Library/Preferences").string());
    // The user's folder has to come first, since the first file that sets a key decides.
    EXPECT_EQ(locations.managedPreferences,
              (std::vector<std::string>{"/Library/Managed Preferences/ann",
                                        "/Library/Managed Preferences"}));
    // User 0 is root, so files owned by the user aren't accepted as managed here.
    EXPECT_EQ(locations.managedOwner, 0u);
    const SystemPreferenceReader live(locations);
    EXPECT_EQ(live.siriEnabled(), SiriState::unknown);
    EXPECT_TRUE(live.restrictions().empty());
}

TEST_F(SystemPreferenceReaderTest, aUserNameThatIsNotOneComponentAddsNoFolder)
{
    // Appended as they are, ".." would lead out of the managed folder and "a/b" two levels down,
    // while an empty name would repeat the machine's folder. In each case only the machine's
    // folder is expected.
    for (const char* name : {"", "..", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SystemPreferenceReader::standardLocations(
                      PathContext{"/h", std::nullopt, "/root"}, name)
                      .managedPreferences,
                  std::vector<std::string>{"/root/Library/Managed Preferences"});
    }
}

} // namespace
} // namespace korvane::system_preference_reader_test
