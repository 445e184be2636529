#include "inventory/internal/DesktopEntryFolder.h"

#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::internal {

void readDesktopEntries(const std::string& folder, std::vector<IndexedEntry>& into)
{
    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        return;
    }
    const platform::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) {
        return;
    }
    for (const std::string& name : *names) {
        if (!name.ends_with(".desktop") || name.size() <= 8 || name.starts_with('.')) {
            continue;
        }
        const platform::UniqueFd file(::openat(directory.get(), name.c_str(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size > static_cast<off_t>(DesktopEntry::maximumBytes)) {
            continue;
        }
        std::string text(static_cast<std::size_t>(status.st_size), '\0');
        const ssize_t got = ::pread(file.get(), text.data(), text.size(), 0);
        if (got != static_cast<ssize_t>(text.size())) {
            continue;
        }
        if (auto entry = DesktopEntry::parse(text)) {
            into.push_back({folder + "/" + name, name.substr(0, name.size() - 8), std::move(*entry)});
        }
    }
}

bool isShownApplication(const DesktopEntry& entry)
{
    return entry.value("Type") == "Application" && entry.value("NoDisplay") != "true" &&
           entry.value("Hidden") != "true";
}

} // namespace korvane::internal
