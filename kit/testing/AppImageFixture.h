#pragma once

// Builds small application images for tests: a 128-byte ELF part (a 64-bit
// header with the image magic and a one-entry section header table right
// after it) followed by a SquashFS made with mksquashfs from a folder the
// test fills. The file system therefore begins at offset 128.
//
//   0        64           128                       end
//   | header | section 0  | hsqs ... (the contents) |

#include "platform/ProcessToolRunner.h"
#include "testing/Patience.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace korvane::testing {

inline constexpr std::uint64_t appImageFileSystemOffset = 128;

// The ELF part of an image; `magic` false leaves out the "AI" 2 marker.
inline std::string appImageElfPart(bool magic = true)
{
    std::string header(128, '\0');
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    header.replace(0, sizeof ident, ident, sizeof ident);
    if (magic) {
        header[8] = 'A';
        header[9] = 'I';
        header[10] = 2;
    }
    header[16] = 2;    // e_type: executable
    header[18] = 62;   // e_machine: x86-64
    header[20] = 1;    // e_version
    header[0x28] = 64; // e_shoff
    header[0x34] = 64; // e_ehsize
    header[0x3A] = 64; // e_shentsize
    header[0x3C] = 1;  // e_shnum
    return header;
}

// Writes `image`: the ELF part then a SquashFS of `files` (path inside the
// image → contents; a value beginning with "->" makes a link to the rest).
// False when mksquashfs fails.
inline bool makeAppImage(const std::filesystem::path& image,
                         const std::map<std::string, std::string>& files)
{
    namespace fs = std::filesystem;
    const fs::path work = image.parent_path() / (image.filename().string() + ".parts");
    const fs::path tree = work / "tree";
    fs::create_directories(tree);
    for (const auto& [relative, contents] : files) {
        const fs::path path = tree / relative;
        fs::create_directories(path.parent_path());
        if (contents.starts_with("->")) {
            fs::create_symlink(contents.substr(2), path);
        } else {
            std::ofstream(path, std::ios::binary) << contents;
        }
    }
    const fs::path squashfs = work / "fs.squashfs";
    const platform::ProcessToolRunner runner;
    const auto made =
        runner.run(platform::ToolInvocation{"/usr/bin/mksquashfs",
                                            {tree.string(), squashfs.string(), "-noappend",
                                             "-quiet", "-nopad", "-all-root", "-no-progress"},
                                            {}},
                   korvane::testing::patience);
    if (!made || !made->succeeded()) {
        fs::remove_all(work);
        return false;
    }
    std::string body;
    {
        // Closed before the folder goes: a FUSE file system keeps an open
        // file's removed name as a hidden file, and the folder then stays.
        std::ifstream in(squashfs, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(image, std::ios::binary | std::ios::trunc) << appImageElfPart() << body;
    fs::remove_all(work);
    fs::permissions(image, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return true;
}

// A desktop entry with the given name and further "Key=Value" lines.
inline std::string desktopEntryText(const std::string& name, const std::string& more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=AppRun %F\n" + more;
}

} // namespace korvane::testing
