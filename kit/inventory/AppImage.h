#pragma once

// A self-contained application image: one executable file, an ELF program
// followed by a SquashFS file system holding the application and its
// desktop entry. Its identity is read from that entry without running the
// image: the file system is located after the ELF part and read with
// unsquashfs through the tool runner. What cannot be read falls back to the
// file name ("Krita-5.2.2-x86_64.AppImage" is "Krita" 5.2.2) with the
// identifier unknown.

#include "platform/ToolRunning.h"
#include "records/InstalledApplication.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct AppImage {
    std::string name;
    std::optional<std::string> identifier; // none: unknown
    std::optional<std::string> version;
    bool isDescribedInside = false; // name and identifier came from the image's entry

    bool operator==(const AppImage&) const = default;

    static constexpr std::string_view unsquashfsPath = "/usr/bin/unsquashfs";
    static constexpr std::chrono::seconds toolTimeout{15};

    // The file at `path` (not followed when it is a link) is a regular file
    // beginning with an ELF header that carries the image magic "AI" 2 at
    // offset 8.
    static bool hasMagic(const std::string& path);
    // The same test on an open file.
    static bool hasMagic(int fd);

    // The identity, size and modification time of the file at `path` (not
    // followed when it is a link), as a scan keeps them and an uninstall
    // compares them; none when it cannot be examined.
    static std::optional<ScannedImage> scannedFile(const std::string& path);

    // Where the file system begins: the end of the ELF part (the end of its
    // section header table or of its last section, whichever is later),
    // when the file holds a SquashFS superblock there. None for a file that
    // is not an image, is truncated or damaged.
    static std::optional<std::uint64_t> fileSystemOffset(const std::string& path);

    // The image's identity. With `tools` the desktop entry at the top of the
    // file system is read (a link there is followed once inside the image);
    // otherwise, or when the image or its entry cannot be read, the file
    // name's. Blocks for at most two tool runs.
    static AppImage describe(const std::string& path, const platform::ToolRunning* tools,
                             std::stop_token stop = {});

    // The identity told by the file name alone (identifier unknown): the
    // ".AppImage" extension and a trailing architecture dropped, the first
    // "-" part that begins with a digit (or "v" and a digit) and the rest
    // being the version.
    static AppImage fromFileName(std::string_view fileName);

    // The real paths of the images this user's processes run, for each
    // process of the real user id below `proc`: the APPIMAGE variable in its
    // environment, else the image mounted where its executable lies (the
    // source of the mount holding it, in the process's own mount table, when
    // that is an image file). Processes that cannot be read are skipped.
    static std::set<std::string> runningImagePaths(const std::string& proc = "/proc");
    // The same processes by process id, each with the real path of its image.
    static std::map<int, std::string> runningImageProcesses(const std::string& proc = "/proc");
    // The real path of the image that the process whose folder below proc
    // is `processFolder` runs, found as above, when the process is this
    // user's; none otherwise.
    static std::optional<std::string> imageOfProcess(const std::string& processFolder);
    // imageOfProcess() of each folder, the processes' mount tables read once
    // per mount namespace: by folder, only those that run an image.
    static std::map<std::string, std::string>
    imagesOfProcesses(const std::vector<std::string>& processFolders);
};

} // namespace korvane
