/*
 * Runs the system's du and turns its answer into a number of bytes, and makes files with allocated
 * blocks for it to count. Both measurements ask for blocks of one byte, so the number needs no
 * scaling, and throw when the run or the text is not as expected. One gives du a list of regular
 * files, the other the path itself.
 */
#include "testing/DiskUsage.h"

#include "platform/ProcessToolRunner.h"
#include "testing/Patience.h"

#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

namespace fs = std::filesystem;

std::int64_t duFilesBytes(const fs::path& path)
{
    // du reads the file list from a file of NUL-separated names, so any name
    // passes unchanged; it counts each hard-linked file once per run.
    std::string list;
    struct stat top {};
    // lstat() leaves a symbolic link at `path` unfollowed; being neither file nor folder, it
    // counts as 0.
    if (::lstat(path.c_str(), &top) != 0) {
        return 0;
    }
    if (S_ISREG(top.st_mode)) {
        list = path.string() + '\0';
    } else if (S_ISDIR(top.st_mode)) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            // is_regular_file() follows links, so a link to a file has to be ruled out separately.
            if (entry.is_regular_file() && !entry.is_symlink()) {
                list += entry.path().string() + '\0';
            }
        }
    }
    if (list.empty()) {
        return 0;
    }
    // The process id keeps test programs running side by side from overwriting each other's list.
    const fs::path listFile =
        fs::temp_directory_path() / ("korvane-du-" + std::to_string(::getpid()) + ".list");
    std::ofstream(listFile, std::ios::binary) << list;
    const auto output = platform::ProcessToolRunner().run(
        {"/usr/bin/du", {"-c", "-B1", "--files0-from=" + listFile.string()}, {}},
        korvane::testing::patience);
    fs::remove(listFile);
    if (!output || !output->succeeded()) {
        throw std::runtime_error("du did not run");
    }
    // The last line is "<bytes>\ttotal".
    const std::string& text = output->standardOutput;
    // The search starts before the final newline, which would otherwise be the one found. In
    // "4096\ta\n4096\ttotal\n", 18 characters long, it starts at 16 and finds the newline at 6, so
    // `last` is "4096\ttotal\n".
    const auto lineStart = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string last = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), bytes);
    if (error != std::errc() || end == last.data() || !last.ends_with("total\n")) {
        throw std::runtime_error("unexpected du output: " + text);
    }
    return bytes;
}

std::int64_t duBytes(const fs::path& path)
{
    const auto output = platform::ProcessToolRunner().run(
        {"/usr/bin/du", {"-sB1", "--", path.string()}, {}}, korvane::testing::patience);
    if (!output || !output->succeeded()) {
        throw std::runtime_error("du did not run");
    }
    // "<bytes>\t<path>\n"
    const std::string& text = output->standardOutput;
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // `end` may be the end of the text; reading it is still valid, as a std::string ends in a zero
    // character, which then fails the comparison.
    if (error != std::errc() || end == text.data() || *end != '\t') {
        throw std::runtime_error("unexpected du output: " + text);
    }
    return bytes;
}

bool allocateFile(const fs::path& path, std::int64_t bytes)
{
    std::error_code error;
    // The error is not looked at, since open() fails in turn when the folder is missing.
    fs::create_directories(path.parent_path(), error);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // posix_fallocate() returns the error number itself, 0 for success, and doesn't set errno.
    const bool made = ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return made;
}

} // namespace korvane::testing
