// A Flatpak installation laid out as flatpak deploys it, with the metadata
// Flathub's Firefox and the freedesktop runtime carry: the app is listed and
// what it runs on is never called unused.

#include "inventory/ApplicationScanner.h"
#include "inventory/FlatpakInstallation.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::flatpak_installation_test {
namespace {

namespace fs = std::filesystem;

// The "deploy" file flatpak writes beside each deployment: a GVariant
// (ssasta{sv}) of origin, commit, subpaths, installed size (big-endian) and
// deploy metadata. Nothing here reads it; it is part of the layout.
std::string deployData()
{
    // An array and not a pointer, so that sizeof below yields the length of the data.
    static constexpr char bytes[] =
        "\x66\x6c\x61\x74\x68\x75\x62\x00\x61\x34\x63\x31\x66\x30\x64\x30"
        "\x65\x35\x62\x37\x62\x65\x31\x61\x38\x63\x36\x62\x33\x64\x32\x65"
        "\x39\x66\x38\x61\x37\x62\x36\x63\x35\x64\x34\x65\x33\x66\x32\x61"
        "\x31\x62\x30\x63\x39\x64\x38\x65\x37\x66\x36\x61\x35\x62\x34\x63"
        "\x33\x64\x32\x65\x31\x66\x30\x61\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x0f\xab\x20\x00\x64\x65\x70\x6c\x6f\x79\x2d\x76"
        "\x65\x72\x73\x69\x6f\x6e\x00\x00\x04\x00\x00\x00\x00\x69\x0f\x00"
        "\x74\x69\x6d\x65\x73\x74\x61\x6d\x70\x00\x00\x00\x00\x00\x00\x00"
        "\x07\x0c\x70\x66\x00\x00\x00\x00\x00\x74\x0a\x00\x00\x00\x00\x00"
        "\x61\x70\x70\x64\x61\x74\x61\x2d\x6e\x61\x6d\x65\x00\x00\x00\x00"
        "\x46\x69\x72\x65\x66\x6f\x78\x00\x00\x73\x0d\x17\x33\x53\x49\x49"
        "\x08";
    // The length is passed explicitly because the data contains zero bytes: built from the pointer
    // alone, the string would end at the first one, after seven bytes. The 1 taken off is the
    // terminator the compiler adds to the literal.
    return std::string(bytes, sizeof bytes - 1);
}

// Flathub's Firefox, as flatpak-builder writes it with GLib's key file.
constexpr std::string_view firefoxMetadata = R"([Application]
name=org.mozilla.firefox
runtime=org.freedesktop.Platform/x86_64/23.08
sdk=org.freedesktop.Sdk/x86_64/23.08
base=app/org.mozilla.firefox.BaseApp/x86_64/23.08
command=firefox

[Context]
shared=network;ipc;
sockets=x11;wayland;pulseaudio;fallback-x11;pcsc;cups;
devices=all;
filesystems=xdg-run/speech-dispatcher:ro;/run/.heim_org.h5l.kcm-socket;xdg-download;

[Session Bus Policy]
org.a11y.Bus=talk
org.freedesktop.FileManager1=talk
org.freedesktop.Notifications=talk
org.freedesktop.ScreenSaver=talk
org.gnome.SessionManager=talk
org.gtk.vfs.*=talk
org.mozilla.firefox.*=own
org.mozilla.firefox_beta.*=own
org.mpris.MediaPlayer2.firefox.*=own

[System Bus Policy]
org.freedesktop.NetworkManager=talk

[Environment]
GTK_USE_PORTAL=1
MOZ_USE_XINPUT2=1

[Extension org.mozilla.firefox.systemconfig]
directory=etc/firefox
no-autodownload=true

[Extension org.freedesktop.Platform.ffmpeg-full]
directory=lib/ffmpeg
add-ld-path=.
no-autodownload=true
version=23.08

[Extension org.mozilla.firefox.Locale]
directory=share/runtime/langpack
autodelete=true
locale-subset=true

[Build]
built-extensions=org.mozilla.firefox.Locale;
)";

// The second group has a Name of its own, so reading "Firefox" also shows that the value is taken
// from the main group and not from the last Name in the text.
constexpr std::string_view firefoxEntry = R"([Desktop Entry]
Version=1.0
Name=Firefox
GenericName=Web Browser
Comment=Browse the Web
Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=firefox --file-forwarding org.mozilla.firefox --name firefox @@u %u @@
Icon=org.mozilla.firefox
Terminal=false
Type=Application
MimeType=text/html;text/xml;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;
StartupNotify=true
Categories=Network;WebBrowser;
Keywords=web;browser;internet;
Actions=new-window;new-private-window;
StartupWMClass=firefox
X-Flatpak=org.mozilla.firefox

[Desktop Action new-window]
Name=Open a New Window
Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=firefox --file-forwarding org.mozilla.firefox --name firefox --new-window @@u %u @@
)";

// The GL extension point sets subdirectories=true, so it covers names below its own, such as the
// org.freedesktop.Platform.GL.default that SetUp deploys.
constexpr std::string_view platformMetadata = R"([Runtime]
name=org.freedesktop.Platform
runtime=org.freedesktop.Platform/x86_64/23.08
sdk=org.freedesktop.Sdk/x86_64/23.08

[Environment]
GI_TYPELIB_PATH=/app/lib/girepository-1.0
GST_PLUGIN_SYSTEM_PATH=/app/lib/gstreamer-1.0:/usr/lib/extensions/gstreamer-1.0:/usr/lib/x86_64-linux-gnu/gstreamer-1.0
XDG_DATA_DIRS=/app/share:/usr/share:/usr/share/runtime/share:/run/host/user-share:/run/host/share
ALSA_CONFIG_DIR=/usr/share/alsa

[Extension org.freedesktop.Platform.GL]
versions=23.08;23.08-extra;1.4
version=1.4
directory=lib/x86_64-linux-gnu/GL
subdirectories=true
no-autodownload=true
autodelete=false
add-ld-path=lib
merge-dirs=vulkan/icd.d;glvnd/egl_vendor.d;OpenCL/vendors;lib/dri;lib/d3d;vulkan/explicit_layer.d;vulkan/implicit_layer.d
download-if=active-gl-driver
enable-if=active-gl-driver
autoprune-unless=active-gl-driver

[Extension org.freedesktop.Platform.Timezones]
directory=share/zoneinfo

[Extension org.freedesktop.Platform.Locale]
directory=share/runtime/locale
autodelete=true
locale-subset=true
)";

// <installation>/<kind>/<id>/<arch>/<branch>/active -> <commit>, the
// commit's folder holding deploy, metadata and files/.
std::string deploy(const testing::TempDir& dir, const std::string& installation,
                   const std::string& ref, std::string_view metadata)
{
    // All deployments share this commit, which works because each lies under its own ref. The last
    // test spells out the same value in a path, so the two have to change together.
    const std::string commit = "a4c1f0d0e5b7be1a8c6b3d2e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a";
    const std::string folder = installation + "/" + ref + "/" + commit;
    dir.writeFile(folder + "/deploy", deployData());
    dir.writeFile(folder + "/metadata", metadata);
    dir.writeFile(folder + "/files/payload", std::string(4096, 'x'));
    // The link target is the bare commit name, so it resolves beside the link and not against the
    // working directory. The link comes after the files because creating it does not create the
    // ref folder. A second deploy of the same ref would throw here, as the link already exists; a
    // test that changes a deployment rewrites its files instead.
    fs::create_directory_symlink(commit, dir / (installation + "/" + ref + "/active"));
    // The returned path is relative to the temporary folder. It can go straight into writeFile,
    // but needs "dir /" in front for std::filesystem calls.
    return folder;
}

// With extensionOf empty the [ExtensionOf] group is left out altogether. When given, it is a full
// ref that starts with its kind, "app/" or "runtime/", unlike the value of the runtime key, which
// has no kind.
std::string runtimeMetadata(const std::string& name, const std::string& extensionOf = {})
{
    std::string text = "[Runtime]\nname=" + name + "\nruntime=" + name +
                       "/x86_64/23.08\nsdk=org.freedesktop.Sdk/x86_64/23.08\n";
    if (!extensionOf.empty()) {
        text += "\n[ExtensionOf]\nref=" + extensionOf + "\n";
    }
    return text;
}

// Cuts off the temporary folder, whose name differs from run to run, and sorts, so that the
// comparisons do not depend on the order in which folders are found.
std::vector<std::string> relative(const std::vector<std::string>& paths, const fs::path& base)
{
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        names.push_back(fs::relative(path, base).string());
    }
    std::ranges::sort(names);
    return names;
}

// The system installation of a machine with Firefox from Flathub:
//
//   app/org.mozilla.firefox/current -> x86_64/stable
//   app/org.mozilla.firefox/x86_64/stable/active -> <commit>   metadata above
//   runtime/org.freedesktop.Platform/x86_64/23.08               Firefox's runtime
//   runtime/org.freedesktop.Sdk/x86_64/23.08                    its SDK
//   runtime/org.freedesktop.Platform.GL.default/x86_64/23.08    extends the runtime
//   runtime/org.freedesktop.Platform.ffmpeg-full/x86_64/23.08   Firefox's extension point
//   runtime/org.mozilla.firefox.Locale/x86_64/stable            [ExtensionOf] the app
//   runtime/org.freedesktop.Platform/x86_64/22.08               left by an update: unused
class FlatpakInstallationTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so what one test deletes or overwrites is
    // back for the next.
    void SetUp() override
    {
        const std::string app = system + "/app/org.mozilla.firefox";
        const std::string firefox =
            deploy(dir, system, "app/org.mozilla.firefox/x86_64/stable", firefoxMetadata);
        // The desktop entry goes into the commit's own export folder, apart from the metadata
        // file, so an app can still have a name when its metadata is unreadable.
        dir.writeFile(firefox + "/export/share/applications/org.mozilla.firefox.desktop",
                      firefoxEntry);
        // Has to follow the first deploy, which creates the app folder this link is placed in. It
        // makes stable the current branch; a branch deployed later does not become current by
        // itself.
        fs::create_directory_symlink("x86_64/stable", dir / (app + "/current"));
        deploy(dir, system, "runtime/org.freedesktop.Platform/x86_64/23.08", platformMetadata);
        deploy(dir, system, "runtime/org.freedesktop.Sdk/x86_64/23.08",
               runtimeMetadata("org.freedesktop.Sdk"));
        deploy(dir, system, "runtime/org.freedesktop.Platform.GL.default/x86_64/23.08",
               runtimeMetadata("org.freedesktop.Platform.GL.default",
                               "runtime/org.freedesktop.Platform/x86_64/23.08"));
        // No [ExtensionOf] here: the extension point in Firefox's metadata is the one thing that
        // ties this runtime to the app. If extension points were ignored, it would show up as
        // unused.
        deploy(dir, system, "runtime/org.freedesktop.Platform.ffmpeg-full/x86_64/23.08",
               runtimeMetadata("org.freedesktop.Platform.ffmpeg-full"));
        deploy(dir, system, "runtime/org.mozilla.firefox.Locale/x86_64/stable",
               runtimeMetadata("org.mozilla.firefox.Locale",
                               "app/org.mozilla.firefox/x86_64/stable"));
        // No metadata in the fixture refers to branch 22.08, so this is the one folder expected to
        // be unused. The second test depends on it as the runtime that would be reported by
        // mistake.
        deploy(dir, system, "runtime/org.freedesktop.Platform/x86_64/22.08",
               runtimeMetadata("org.freedesktop.Platform"));
    }

    // Builds a new object on each call, so a test that has changed files on disk does not depend
    // on anything an earlier object has read.
    FlatpakInstallation installation() const
    {
        return FlatpakInstallation((dir / system).string(), false);
    }

    testing::TempDir dir;
    // Relative to dir. Its first component, "system", also serves as the root folder handed to
    // ApplicationScanner, below which the installation sits at var/lib/flatpak.
    const std::string system = "system/var/lib/flatpak";
};

TEST_F(FlatpakInstallationTest, realMetadataListsTheAppAndKeepsWhatItRunsOnInUse)
{
    const auto applications = installation().applications();
    ASSERT_EQ(applications.size(), 1u);
    const FlatpakInstallation::Application& firefox = applications[0];
    // The ref carries no "app/" in front, although the folder it was deployed to does.
    EXPECT_EQ(firefox.ref, "org.mozilla.firefox/x86_64/stable");
    EXPECT_TRUE(firefox.hasMetadata);
    EXPECT_EQ(firefox.runtime, "org.freedesktop.Platform/x86_64/23.08");
    EXPECT_EQ(firefox.sdk, "org.freedesktop.Sdk/x86_64/23.08");
    // The points come in the order of the metadata. The first one is listed even though no such
    // extension is deployed, so the list tells what the app can load and not what is installed.
    EXPECT_EQ(firefox.extensionPoints,
              (std::vector<std::string>{"org.mozilla.firefox.systemconfig",
                                        "org.freedesktop.Platform.ffmpeg-full",
                                        "org.mozilla.firefox.Locale"}));
    ASSERT_TRUE(firefox.entry);
    EXPECT_EQ(firefox.entry->value("Name"), "Firefox");

    // Of the six runtime folders five stay in use: the runtime and SDK that Firefox names, and the
    // three extensions. The result names the branch folder and not the commit below it.
    EXPECT_EQ(relative(FlatpakInstallation::unusedRuntimeFolders({installation()}),
                       dir / system / "runtime"),
              (std::vector<std::string>{"org.freedesktop.Platform/x86_64/22.08"}));

    // With an empty list of application roots the scanner has no bundles to find, so the single
    // application below has to come from the Flatpak installation.
    const ApplicationScanner scanner(std::vector<std::string>{}, (dir / "home").string(), {},
                                     nullptr, (dir / "system").string());
    const auto result = scanner.scan();
    ASSERT_EQ(result.applications.size(), 1u);
    EXPECT_EQ(result.applications[0].name, "Firefox");
    EXPECT_EQ(result.applications[0].package,
              (PackageSource{PackageSource::Manager::flatpak, "org.mozilla.firefox", false}));
}

// What an app runs on can only be read from its metadata: when the metadata
// of any of its installed branches cannot be read, or names no runtime, no
// runtime is called unused. A branch that is not the current one still uses
// its runtime.
TEST_F(FlatpakInstallationTest, aBranchWhoseRuntimeIsUnknownKeepsEveryRuntime)
{
    const std::string beta = "app/org.mozilla.firefox/x86_64/beta";
    // Evaluates the installation anew at each call, which lets the steps below change the disk and
    // ask again.
    const auto unused = [&] {
        return relative(FlatpakInstallation::unusedRuntimeFolders({installation()}),
                        dir / system / "runtime");
    };

    std::string onOldRuntime(firefoxMetadata);
    // find returns the first "23.08", which is the one in the runtime line; the sdk and base lines
    // after it keep theirs. A branch number placed earlier in firefoxMetadata would be changed
    // instead, and the beta would still run on 23.08.
    onOldRuntime.replace(onOldRuntime.find("23.08"), 5, "22.08");
    const std::string folder = deploy(dir, system, beta, onOldRuntime);
    // Stable needs 23.08 and beta needs 22.08, so both runtimes are in use although the current
    // link still points to stable.
    EXPECT_EQ(unused(), std::vector<std::string>{}) << "the beta branch runs on 22.08";

    // If an unreadable beta were simply skipped, stable alone would count and 22.08 would be
    // reported as unused. An empty list therefore proves that one unknown branch holds back every
    // runtime.
    for (const std::string& unreadable :
         {std::string("[Application]\nname=org.mozilla.firefox\ncommand=firefox\n"),
          std::string("[Application]\nruntime=org.freedesktop.Platform/x86_64/22.08\0", 60),
          std::string("not a key file\n")}) {
        SCOPED_TRACE(unreadable);
        dir.writeFile(folder + "/metadata", unreadable);
        EXPECT_EQ(unused(), std::vector<std::string>{});
    }
    // A missing file has to count as unknown, just like an unreadable one.
    fs::remove(dir / (folder + "/metadata"));
    EXPECT_EQ(unused(), std::vector<std::string>{});

    // The current branch's metadata unreadable: the app is still listed, with
    // nothing known of what it runs on.
    fs::remove_all(dir / beta);
    // The beta branch is gone by now, so whatever is unknown from here on comes from stable. The
    // write replaces the file that deploy made, and the active link still leads to it.
    dir.writeFile(system + "/app/org.mozilla.firefox/x86_64/stable/"
                           "a4c1f0d0e5b7be1a8c6b3d2e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a/metadata",
                  "\x89PNG\r\n");
    const auto applications = installation().applications();
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_FALSE(applications[0].hasMetadata);
    EXPECT_EQ(applications[0].runtime, std::nullopt);
    // The entry is found although the metadata is not readable, so the app keeps its name.
    ASSERT_TRUE(applications[0].entry);
    EXPECT_EQ(applications[0].entry->value("Name"), "Firefox");
    // 22.08 was unused at the start with these same runtimes; it is held back now because nobody
    // can tell what stable runs on.
    EXPECT_EQ(unused(), std::vector<std::string>{});
}

} // namespace
} // namespace korvane::flatpak_installation_test
