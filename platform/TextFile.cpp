#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

std::optional<std::string> readTextFile(const std::string& path, std::size_t limit)
{
    // O_NONBLOCK: a pipe put in the file's place must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> contents;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string text;
        char buffer[8192];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 || text.size() + static_cast<std::size_t>(count) > limit) {
                break;
            }
            if (count == 0) {
                contents = std::move(text);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return contents;
}

namespace {

// The value of an os-release line: quotes removed, and in double quotes the
// escapes \" \\ \$ \` resolved.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        std::string text;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            text.push_back(value[i]);
        }
        return text;
    }
    return std::string(value);
}

} // namespace

std::map<std::string, std::string> assignmentFields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos ||
            equals == 0) {
            continue;
        }
        fields.insert_or_assign(std::string(line.substr(0, equals)),
                                unquoted(line.substr(equals + 1)));
    }
    return fields;
}

} // namespace korvane::platform
