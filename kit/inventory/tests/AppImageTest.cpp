/*
 * Builds small application images, desktop entries and a pretend home folder in a temporary
 * directory, then checks what the inventory code reads from them. Most image tests go from
 * makeAppImage to AppImage::describe or a whole ApplicationScanner scan, and with a live runner
 * the real unsquashfs has to open the image. When the entry inside cannot be used, the expected
 * result falls back to the file name, which the tests prove by giving the file name and the entry
 * different contents. The last tests start real sleep processes and poll until the image behind
 * them is reported.
 */
#include "inventory/AppImage.h"

#include "inventory/ApplicationScanner.h"
#include "inventory/DesktopEntry.h"
#include "platform/ProcessToolRunner.h"
#include "platform/testing/FakeToolRunner.h"
#include "testing/AppImageFixture.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tuple>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace korvane::app_image_test {
namespace {

namespace fs = std::filesystem;
using testing::makeAppImage;

// Runs real programs, unlike FakeToolRunner. The scanner takes a shared pointer to its runner,
// whereas AppImage::describe is given a plain pointer, so tests calling describe directly keep a
// runner on the stack instead.
std::shared_ptr<const platform::ToolRunning> liveTools()
{
    return std::make_shared<const platform::ProcessToolRunner>();
}

std::string readAll(const fs::path& path)
{
    // Binary mode keeps the bytes as they are, since the caller cuts the result at fixed offsets.
    // A file that cannot be opened gives an empty string, which the caller's size check then
    // catches.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A value starting with "->" makes a link to the path after it; other values are file contents.
// Several tests rely on these exact strings: the name picks the leftover folders, Icon=quokka
// picks the icon file, and Version=1.0 is there to be ignored in favour of 3.1.4.
const std::map<std::string, std::string> quokkaFiles{
    {"org.example.Quokka.desktop",
     testing::desktopEntryText("Quokka Paint", "Icon=quokka\nX-AppImage-Version=3.1.4\n"
                                               "Version=1.0\n")},
    {"quokka.png", "not really a picture"},
    {".DirIcon", "->quokka.png"},
    {"AppRun", "#!/bin/sh\n"},
};

std::int64_t allocatedBytes(const fs::path& path)
{
    // Zero-initialised so that a failed lstat, which only records a test failure, yields 0 instead
    // of a random size.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so this is the
    // space taken on disk and can differ from the file's length.
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

TEST(AppImageTest, scannerListsAnImageWithItsEntrysNameIdentifierAndVersion)
{
    testing::TempDir dir;
    // The 9.9 in the file name disagrees with the 3.1.4 in the entry on purpose: a version taken
    // from the file name would fail the check below.
    const fs::path image = dir / "Applications/Quokka-9.9-x86_64.AppImage";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(makeAppImage(image, quokkaFiles));
    // Neither an image nor a bundle: a plain file and an ELF program without
    // the marker, beside a link to the image.
    dir.writeFile("Applications/notes.txt", "hello");
    dir.writeFile("Applications/tool", testing::appImageElfPart(false) + std::string(200, 'x'));
    fs::create_symlink(image, dir / "Applications/Quokka.AppImage");

    EXPECT_EQ(AppImage::fileSystemOffset(image.string()), testing::appImageFileSystemOffset);
    const ApplicationScanner scanner(std::vector<std::string>{(dir / "Applications").string()},
                                     (dir / "home").string(), {}, liveTools());
    const ApplicationScanResult result = scanner.scan();
    // Stops the test here when the count is wrong, because front() on an empty list is undefined.
    // A count of one also shows that the text file, the unmarked program and the link added
    // nothing.
    ASSERT_EQ(result.applications.size(), 1U);
    const InstalledApplication& listed = result.applications.front();
    EXPECT_EQ(listed.name, "Quokka Paint");
    EXPECT_EQ(listed.bundleIdentifier, "org.example.Quokka");
    // The entry's own Version key is the format's version, not the application's.
    EXPECT_EQ(listed.version, "3.1.4");
    // The image's own path, not that of the link beside it, which leads to the same file.
    EXPECT_EQ(listed.path, image.string());
    EXPECT_TRUE(listed.isAppImage);
    EXPECT_EQ(listed.applicationBytes, allocatedBytes(image));
    // Needed beside the equality above, which would also hold if both sides were 0.
    EXPECT_GT(listed.applicationBytes, 0);
    EXPECT_TRUE(listed.lastUsed.has_value());
    EXPECT_EQ(result.unreadableCount, 0);
}

TEST(AppImageTest, entryLinkedFromTheTopIsFollowedInsideTheImage)
{
    testing::TempDir dir;
    const fs::path image = dir / "Wombat.AppImage";
    // The top of the image holds just a link, and the entry's text lies in usr/share/applications.
    // The identifier is the entry's file name without its extension, so net.example.Wombat.desktop
    // gives net.example.Wombat.
    ASSERT_TRUE(makeAppImage(
        image, {{"usr/share/applications/net.example.Wombat.desktop",
                 testing::desktopEntryText("Wombat Notes", "X-AppImage-Version=2.0\n")},
                {"net.example.Wombat.desktop", "->usr/share/applications/net.example.Wombat.desktop"}}));
    const platform::ProcessToolRunner tools;
    const AppImage described = AppImage::describe(image.string(), &tools);
    // The last member is true when the name came from an entry inside the image and false when it
    // came from the file name.
    EXPECT_EQ(described, (AppImage{"Wombat Notes", "net.example.Wombat", "2.0", true}));
}

// Images that cannot be read are still listed, by their file name, with the
// identifier unknown.
TEST(AppImageTest, unreadableImagesAreNamedByTheirFileName)
{
    testing::TempDir dir;
    const fs::path good = dir / "source.AppImage";
    ASSERT_TRUE(makeAppImage(good, quokkaFiles));
    const std::string whole = readAll(good);
    // The cases below compute size() - 100 and size() - 128 and call substr(128). On a shorter
    // image the unsigned subtractions would wrap around and substr would throw.
    ASSERT_GT(whole.size(), 400U);

    struct Case {
        const char* what;
        std::string contents;
        bool hasFileSystem;
    };
    std::string wildOffset = testing::appImageElfPart();
    // Bytes 0x28 to 0x2F of a 64-bit ELF header hold the section table's offset, lowest byte
    // first. Setting the last one to 0x7F gives an offset of at least 127 * 2^56, which is still
    // positive as a signed number.
    wildOffset[0x2F] = 0x7F; // section header table far beyond the end of the file
    std::string wrapping = testing::appImageElfPart();
    // Eight bytes of 0xFF make the offset 2^64 - 1. Adding a table size of 64, for example, wraps
    // round to 63, so a check that merely compares the sum with the file size would let it pass.
    for (int i = 0x28; i < 0x30; ++i) {
        wrapping[i] = static_cast<char>(0xFF); // offset plus size wraps around
    }
    // Each case damages one thing and keeps the rest plausible. The ELF part is 128 bytes long, so
    // whole.substr(128) is an intact file system behind a broken header. With two ELF parts the
    // file system starts at 256, while the first header still points to 128, where the second
    // header lies. The zeroed case keeps the full length of the good image.
    const Case cases[] = {
        {"truncated file system", whole.substr(0, whole.size() - 100), false},
        {"magic only", testing::appImageElfPart() + std::string(4096, 'z'), false},
        {"just the header", testing::appImageElfPart().substr(0, 20), false},
        {"section table beyond the end", wildOffset + whole.substr(128), false},
        {"section table offset wraps", wrapping + whole.substr(128), false},
        {"file system after a second section table", testing::appImageElfPart() +
                                                         testing::appImageElfPart() +
                                                         whole.substr(128), false},
        {"zeroed file system", testing::appImageElfPart() + std::string(whole.size() - 128, '\0'),
         false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const fs::path image = dir / "Emu-1.2.3-x86_64.AppImage";
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before it is read. Truncating matters because the cases share one path and
        // differ in length.
        std::ofstream(image, std::ios::binary | std::ios::trunc) << item.contents;
        EXPECT_EQ(AppImage::fileSystemOffset(image.string()).has_value(), item.hasFileSystem);
        const platform::ProcessToolRunner tools;
        // All of this comes from Emu-1.2.3-x86_64.AppImage: the architecture is dropped and the
        // part before it is the version.
        EXPECT_EQ(AppImage::describe(image.string(), &tools),
                  (AppImage{"Emu", std::nullopt, "1.2.3", false}));
    }
}

TEST(AppImageTest, imagesWithoutOneReadableEntryAreNamedByTheirFileName)
{
    testing::TempDir dir;
    // Every case must end in the file name. With two entries neither is chosen. The NUL case
    // passes its length of 26 because the string would otherwise end at the NUL and become a valid
    // entry named N. In the pattern case usr/x.desktop does exist, so a link target treated as a
    // pattern would match it and wrongly give the name Star.
    const std::map<std::string, std::map<std::string, std::string>> images{
        {"no entry", {{"AppRun", "x"}}},
        {"two entries",
         {{"a.example.One.desktop", testing::desktopEntryText("One")},
          {"a.example.Two.desktop", testing::desktopEntryText("Two")}}},
        {"entry with a NUL", {{"a.example.Nul.desktop", std::string("[Desktop Entry]\nName=N\0ul\n", 26)}}},
        {"entry without a name", {{"a.example.Blank.desktop", "[Desktop Entry]\nType=Application\n"}}},
        {"entry is a folder", {{"a.example.Dir.desktop/inner", "x"}}},
        {"link out of the image", {{"a.example.Out.desktop", "->../../../../etc/passwd"}}},
        {"pattern in the link target", {{"a.example.Star.desktop", "->usr/*.desktop"},
                                        {"usr/x.desktop", testing::desktopEntryText("Star")}}},
    };
    for (const auto& [what, files] : images) {
        SCOPED_TRACE(what);
        const fs::path image = dir / "Koala_v4.0.AppImage";
        // Clears the image of the case before, so each one is built at a free path. On the first
        // round there is nothing to remove, which is not an error.
        fs::remove(image);
        ASSERT_TRUE(makeAppImage(image, files));
        const platform::ProcessToolRunner tools;
        // The file name gives no version here: "_v4.0" is not split off, so the name stays
        // Koala_v4.0 whole.
        EXPECT_EQ(AppImage::describe(image.string(), &tools),
                  (AppImage{"Koala_v4.0", std::nullopt, std::nullopt, false}));
    }
}

TEST(AppImageTest, anEntryWithAnIdentifierThatIsNotOneKeepsItsNameOnly)
{
    testing::TempDir dir;
    const fs::path image = dir / "Numbat-1.0.AppImage";
    // The space in "numbat app" keeps it from being an identifier, but the entry is still
    // readable. The result is therefore mixed: the name from the entry, and the version 1.0 from
    // the file name because the entry has none.
    ASSERT_TRUE(makeAppImage(image, {{"numbat app.desktop", testing::desktopEntryText("Numbat")}}));
    const platform::ProcessToolRunner tools;
    EXPECT_EQ(AppImage::describe(image.string(), &tools),
              (AppImage{"Numbat", std::nullopt, "1.0", true}));
}

TEST(AppImageTest, unsquashfsIsRunAtItsFixedPathWithTheFileSystemOffset)
{
    testing::TempDir dir;
    const fs::path image = dir / "Dingo.AppImage";
    ASSERT_TRUE(makeAppImage(image, quokkaFiles));
    // No answer is prepared for the fake runner, so the listing yields no entry and describe falls
    // back to the file name. That first failure must also end the work: a second call would break
    // the count below.
    platform::FakeToolRunner tools;
    const AppImage described = AppImage::describe(image.string(), &tools);
    EXPECT_EQ(described, (AppImage{"Dingo", std::nullopt, std::nullopt, false}));
    ASSERT_EQ(tools.calls().size(), 1U);
    // Compares the whole invocation, so a change to the program path, to an argument or to their
    // order fails here. The 128 is the offset found in the ELF part, handed over as text so that
    // unsquashfs skips the runtime in front of the file system.
    EXPECT_EQ(tools.calls()[0].invocation,
              (platform::ToolInvocation{"/usr/bin/unsquashfs",
                                        {"-o", "128", "-ll", "-d", "", image.string(), "*.desktop"},
                                        {}}));
    EXPECT_EQ(tools.calls()[0].timeoutSeconds, 15);

    // Without a runner the image is named by its file name and nothing runs.
    EXPECT_EQ(AppImage::describe(image.string(), nullptr).name, "Dingo");
}

TEST(AppImageTest, nameAndVersionFromTheFileName)
{
    // Some-App-v2.0-rc1-aarch64 shows the steps together: the architecture goes, the name ends
    // before the dash that leads into a version, the "v" is dropped and "-rc1" stays with the
    // version. Names must not come out empty, so "-1.0" is kept whole although it looks like a
    // version, and ".AppImage" keeps even its extension.
    const std::pair<const char*, AppImage> cases[] = {
        {"Krita-5.2.2-x86_64.AppImage", {"Krita", std::nullopt, "5.2.2", false}},
        {"Obsidian-1.4.16.AppImage", {"Obsidian", std::nullopt, "1.4.16", false}},
        {"balenaEtcher-1.18.11-x64.AppImage", {"balenaEtcher", std::nullopt, "1.18.11", false}},
        {"Some-App-v2.0-rc1-aarch64.appimage", {"Some-App", std::nullopt, "2.0-rc1", false}},
        {"nvim.appimage", {"nvim", std::nullopt, std::nullopt, false}},
        {"Firefox_x86_64.AppImage", {"Firefox", std::nullopt, std::nullopt, false}},
        {"-1.0.AppImage", {"-1.0", std::nullopt, std::nullopt, false}},
        {".AppImage", {".AppImage", std::nullopt, std::nullopt, false}},
        {"plainfile", {"plainfile", std::nullopt, std::nullopt, false}},
    };
    for (const auto& [fileName, expected] : cases) {
        SCOPED_TRACE(fileName);
        EXPECT_EQ(AppImage::fromFileName(fileName), expected);
    }
}

TEST(AppImageTest, desktopEntriesAreReadAsTheDesktopReadsThem)
{
    // Packs several rules into one text: a header ending in CR LF, spaces around "=", "\s"
    // standing for a space, a translated key kept apart from the plain one, and a second group
    // whose Name must not replace the first.
    const auto parsed = DesktopEntry::parse("# made by hand\n[Desktop Entry]\r\nName = Quokka\\sPaint\n"
                                            "Name[de]=Quokka Malen\nExec=\"/opt/my apps/q\" %U\n\n"
                                            "[Desktop Action New]\nName=Other\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value("Name"), "Quokka Paint");
    EXPECT_EQ(parsed->value("Name[de]"), "Quokka Malen");
    // The quotes hold the path together across its space, and the field code %U is kept as an
    // argument of its own.
    EXPECT_EQ(parsed->execArguments(), (std::vector<std::string>{"/opt/my apps/q", "%U"}));
    EXPECT_TRUE(parsed->launches("/opt/my apps/q"));
    // "/opt/my" is what splitting the command at its first space would give; the program must
    // match as a whole path.
    EXPECT_FALSE(parsed->launches("/opt/my"));

    // These texts are refused outright. The length of 24 carries the first one past its NUL to the
    // "b"; without it the string would end at "Name=a" and parse. The last text exceeds the limit
    // by the 21 bytes in front of the repeated letter.
    const std::pair<const char*, std::string> refused[] = {
        {"NUL byte", std::string("[Desktop Entry]\nName=a\0b\n", 24)},
        {"no main group", "Name=x\n"},
        {"another group first", "[Other]\nName=x\n[Desktop Entry]\nName=y\n"},
        {"broken header", "[Desktop Entry\nName=x\n"},
        {"too large", "[Desktop Entry]\nName=" + std::string(DesktopEntry::maximumBytes, 'a')},
    };
    for (const auto& [what, text] : refused) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(DesktopEntry::parse(text));
    }
    // A line the format does not allow costs that line only; a repeated key
    // or main group reads as the desktop reads it, the last value counting.
    const std::tuple<const char*, std::string, std::optional<std::string>> read[] = {
        {"invalid UTF-8", "[Desktop Entry]\nName=\xC3\x28\nType=x\n", std::nullopt},
        {"repeated key", "[Desktop Entry]\nName=x\nName=y\nType=x\n", "y"},
        {"line without =", "[Desktop Entry]\nName\nType=x\n", std::nullopt},
        {"bad key", "[Desktop Entry]\nNa me=x\nType=x\n", std::nullopt},
        {"second main group", "[Desktop Entry]\nName=x\n[Desktop Entry]\nType=x\n", "x"},
    };
    for (const auto& [what, text, name] : read) {
        SCOPED_TRACE(what);
        const auto entry = DesktopEntry::parse(text);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->value("Name"), name);
        EXPECT_EQ(entry->value("Type"), "x");
    }

    // Backslashes are undone twice, first as in any entry value and then inside the quotes. In the
    // second case the file holds four of them before the "d": the first pass leaves two, the
    // second leaves one. A value of blanks has no program, so it gives no arguments at all.
    const std::pair<const char*, std::optional<std::vector<std::string>>> execs[] = {
        {"/usr/bin/q --new", std::vector<std::string>{"/usr/bin/q", "--new"}},
        {"\"/a b/c\\\\\\\\d\\\"e\" x", std::vector<std::string>{"/a b/c\\d\"e", "x"}},
        {"\"unterminated", std::nullopt},
        {"\"bad \\q escape\"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [exec, expected] : execs) {
        SCOPED_TRACE(exec);
        const auto entry = DesktopEntry::parse(std::string("[Desktop Entry]\nExec=") + exec + "\n");
        // A malformed Exec does not spoil the entry; the fault shows up only when the arguments
        // are asked for.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->execArguments(), expected);
    }
}

// The fixture home:
//   Applications/Quokka.AppImage         (Name "Quokka Paint", id org.example.Quokka)
//   home/.config/Quokka Paint/           found: exact name
//   home/.config/Quokka/                 similar name: not found
//   home/.config/quokka paint/           other case: not found
//   home/.local/share/org.example.Quokka/ found: exact identifier
//   home/.cache/Quokka Paint/            found
//   home/.local/share/applications/appimagekit-quokka.desktop   launches the image: found
//   home/.local/share/applications/other.desktop                launches something else
//   home/.local/share/icons/hicolor/64x64/apps/quokka.png       named by the image's entry: found
//   home/.local/share/icons/hicolor/64x64/apps/shared.png       also named by other.desktop: not
TEST(AppImageTest, leftoversAreFoundByExactNameIdentifierAndEntriesThatLaunchTheImage)
{
    testing::TempDir dir;
    const fs::path image = dir / "Applications/Quokka.AppImage";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(makeAppImage(image, quokkaFiles));
    const fs::path home = dir / "home";
    for (const char* folder : {".config/Quokka Paint", ".config/Quokka", ".config/quokka paint",
                               ".local/share/org.example.Quokka", ".cache/Quokka Paint"}) {
        dir.writeFile(std::string("home/") + folder + "/state", "x");
    }
    dir.writeFile("home/.local/share/applications/appimagekit-quokka.desktop",
                  "[Desktop Entry]\nName=Quokka Paint\nExec=\"" + image.string() +
                      "\" %U\nIcon=quokka\n");
    // Its Exec does not name the image, so the entry can be found through TryExec alone. Its icon
    // is also used by other.desktop, which is why shared.png must stay out of the result.
    dir.writeFile("home/.local/share/applications/appimagekit-quokka-second.desktop",
                  "[Desktop Entry]\nName=Quokka Paint (2)\nTryExec=" + image.string() +
                      "\nExec=x\nIcon=shared\n");
    dir.writeFile("home/.local/share/applications/other.desktop",
                  "[Desktop Entry]\nName=Other\nExec=/usr/bin/other\nIcon=shared\n");
    dir.writeFile("home/.local/share/icons/hicolor/64x64/apps/quokka.png", "png");
    dir.writeFile("home/.local/share/icons/hicolor/64x64/apps/shared.png", "png");
    // Starts with the icon's name but is not it, so matching by prefix would wrongly report this
    // file.
    dir.writeFile("home/.local/share/icons/hicolor/64x64/apps/quokkaX.png", "png");

    const ApplicationScanner scanner(std::vector<std::string>{(dir / "Applications").string()},
                                     home.string(), {}, liveTools());
    const ApplicationScanResult result = scanner.scan();
    ASSERT_EQ(result.applications.size(), 1U);
    std::vector<std::pair<ApplicationDataKind, std::string>> found;
    for (const ApplicationDataItem& item : result.applications[0].dataItems) {
        // Cuts off the home folder, so the expected paths do not depend on where the temporary
        // directory lies. The leading slash remains.
        found.emplace_back(item.kind, item.path.substr(home.string().size()));
        EXPECT_GT(item.itemCount, 0);
    }
    using Kind = ApplicationDataKind;
    // The order is checked too: the items come sorted by path, not by kind. "-second" sorts before
    // ".desktop" because "-" precedes "." in ASCII.
    EXPECT_EQ(found, (std::vector<std::pair<Kind, std::string>>{
                         {Kind::cache, "/.cache/Quokka Paint"},
                         {Kind::preferences, "/.config/Quokka Paint"},
                         {Kind::desktopIntegration,
                          "/.local/share/applications/appimagekit-quokka-second.desktop"},
                         {Kind::desktopIntegration,
                          "/.local/share/applications/appimagekit-quokka.desktop"},
                         {Kind::desktopIntegration, "/.local/share/icons/hicolor/64x64/apps/quokka.png"},
                         {Kind::applicationSupport, "/.local/share/org.example.Quokka"},
                     }));
}

TEST(AppImageTest, sharedOrAmbiguousFoldersAreNeverOffered)
{
    testing::TempDir dir;
    const fs::path apps = dir / "Applications";
    fs::create_directories(apps);
    // Two images with one name: the folder of that name is neither's.
    ASSERT_TRUE(makeAppImage(apps / "Twin-1.AppImage",
                             {{"a.example.TwinOne.desktop", testing::desktopEntryText("Twin")}}));
    ASSERT_TRUE(makeAppImage(apps / "Twin-2.AppImage",
                             {{"a.example.TwinTwo.desktop", testing::desktopEntryText("Twin")}}));
    // An image that calls itself like a folder the desktop shares.
    ASSERT_TRUE(makeAppImage(apps / "Keyrings.AppImage",
                             {{"a.example.Keys.desktop", testing::desktopEntryText("Keyrings")}}));
    // The folder is lower case and the image's name is not, so a shared folder must be protected
    // whatever the case.
    dir.writeFile("home/.local/share/keyrings/login.keyring", "secret");
    // An image whose name another application's entry also carries.
    ASSERT_TRUE(makeAppImage(apps / "Mate.AppImage",
                             {{"a.example.Mate.desktop", testing::desktopEntryText("Mate Writer")}}));
    // No folder is made for a.example.TwinTwo, so its expected list is empty for that reason. The
    // folders named Twin and Mate Writer do exist and must still be left out.
    for (const char* folder : {".config/Twin", ".config/a.example.TwinOne", ".config/Mate Writer",
                               ".config/a.example.Mate"}) {
        dir.writeFile(std::string("home/") + folder + "/x", "x");
    }
    // Differs from "Mate Writer" in case only, which is enough to make the name ambiguous. The
    // folder named after the identifier is not affected and is still offered.
    dir.writeFile("home/.local/share/applications/mate-writer.desktop",
                  "[Desktop Entry]\nName=MATE writer\nExec=/usr/bin/mate-writer\n");

    const ApplicationScanner scanner(std::vector<std::string>{apps.string()},
                                     (dir / "home").string(), {}, liveTools());
    std::map<std::string, std::vector<std::string>> folders;
    for (const InstalledApplication& application : scanner.scan().applications) {
        // Indexing creates the key even when the application has no data items, so an application
        // with nothing to offer appears with an empty list and a missing one is noticed.
        auto& paths = folders[application.bundleIdentifier];
        for (const ApplicationDataItem& item : application.dataItems) {
            paths.push_back(std::string(fs::path(item.path).filename()));
        }
    }
    EXPECT_EQ(folders, (std::map<std::string, std::vector<std::string>>{
                           {"a.example.Keys", {}},
                           {"a.example.Mate", {"a.example.Mate"}},
                           {"a.example.TwinOne", {"a.example.TwinOne"}},
                           {"a.example.TwinTwo", {}},
                       }));
}

// A process started with APPIMAGE in its environment, as an image's runtime
// starts the application, is found by the image's real path.
TEST(AppImageTest, runningImageIsFoundByItsPathOnThisMachine)
{
    testing::TempDir dir;
    const fs::path image = dir / "Running.AppImage";
    ASSERT_TRUE(makeAppImage(image, quokkaFiles));
    const fs::path link = dir / "link.AppImage";
    fs::create_symlink(image, link);
    // The variable names the link, while the test waits for the image's canonical path, so the
    // link has to be resolved on the way.
    const std::string variable = "APPIMAGE=" + link.string();
    char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    char* const environment[] = {const_cast<char*>(variable.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, arguments, environment), 0);
    // The child's environment is readable once it has executed the program.
    std::set<std::string> running;
    const std::string real = fs::canonical(image).string();
    // Asks up to 200 times with 10 ms between, about two seconds in all, and stops at the first
    // sighting.
    for (int attempt = 0; attempt < 200 && !running.contains(real); ++attempt) {
        running = AppImage::runningImagePaths();
        if (!running.contains(real)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked after the child has been killed and reaped, so a failure here leaves no process
    // behind. Once it is reaped, its environment is gone and the next query must no longer list
    // the image.
    EXPECT_TRUE(running.contains(real));
    EXPECT_FALSE(AppImage::runningImagePaths().contains(real));
}

// A program that dropped APPIMAGE from its environment is still found by
// the image mounted where its executable lies; a mount whose source is a
// plain file or a device names no image. The mounts are tmpfs file systems
// named after their source, in a private mount namespace:
//   mnt/image/sleep    source: the image        -> the image runs
//   mnt/plain/sleep    source: notes.txt        -> nothing
//   mnt/device/sleep   source: /dev/null        -> nothing (never opened)
TEST(AppImageTest, runningImageIsFoundByTheMountHoldingItsProgram)
{
    testing::TempDir dir;
    const fs::path image = dir / "Mounted.AppImage";
    ASSERT_TRUE(makeAppImage(image, quokkaFiles));
    dir.writeFile("notes.txt", "not an image");
    const std::string real = fs::canonical(image).string();
    const std::map<std::string, std::string> sources{
        {"image", image.string()}, {"plain", (dir / "notes.txt").string()}, {"device", "/dev/null"}};
    // The first function prepares the mounts and reports whether that worked; the second runs the
    // programs and returns what was found as text. An empty result leads to the skip below, so
    // missing rights do not count as a failure.
    const auto results = testing::runWithPrivateMounts(
        [&] {
            for (const auto& [folder, source] : sources) {
                const fs::path mount = dir / "mnt" / folder;
                fs::create_directories(mount);
                std::error_code error;
                // A tmpfs does not open its source; the kernel just keeps the string and shows it
                // in the mount table. That lets a plain folder pass for a mounted image. The copy
                // uses an error code, so a failure returns false instead of throwing.
                if (::mount(source.c_str(), mount.c_str(), "tmpfs", 0, "size=8m") != 0 ||
                    !fs::copy_file("/bin/sleep", mount / "sleep", error)) {
                    return false;
                }
            }
            return true;
        },
        [&]() -> std::string {
            std::vector<pid_t> children;
            for (const auto& [folder, source] : sources) {
                const std::string program = (dir / "mnt" / folder / "sleep").string();
                char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("30"),
                                           nullptr};
                // With no environment at all, APPIMAGE cannot be what gives the image away; only
                // the mount is left.
                char* const environment[] = {nullptr};
                pid_t child = 0;
                if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments,
                                  environment) != 0) {
                    return "not started: " + folder;
                }
                children.push_back(child);
            }
            std::set<std::string> running;
            for (int attempt = 0; attempt < 200 && !running.contains(real); ++attempt) {
                running = AppImage::runningImagePaths();
                if (!running.contains(real)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            std::string found;
            // Other images may be running on the machine, so only paths below the temporary
            // directory count. The set is ordered, which keeps the joined text stable.
            for (const std::string& path : running) {
                if (path.starts_with(dir.path().string())) {
                    found += path + "\n";
                }
            }
            for (const pid_t child : children) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            return found;
        });
    if (!results) {
        GTEST_SKIP() << "mounting needs root with CAP_SYS_ADMIN in a private mount namespace";
    }
    // Exactly one line, so neither notes.txt nor /dev/null was taken for an image.
    EXPECT_EQ(*results, real + "\n");
}

} // namespace
} // namespace korvane::app_image_test
