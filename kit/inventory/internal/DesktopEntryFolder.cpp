#include "inventory/internal/DesktopEntryFolder.h"

#include "inventory/internal/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"

#include <algorithm>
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

namespace {

// Whether the entry's program runs another program as root or another user.
bool runsAsAnotherUser(const DesktopEntry& entry)
{
    static constexpr std::string_view tools[] = {"pkexec", "sudo",   "su-to-root", "gksu",
                                                 "gksudo", "kdesu",  "kdesudo",    "beesu",
                                                 "lxsudo", "su",     "doas"};
    const auto arguments = entry.execArguments();
    if (!arguments) {
        return false;
    }
    const std::string& program = arguments->front();
    const std::string_view name = std::string_view(program).substr(program.rfind('/') + 1);
    return std::ranges::find(tools, name) != std::end(tools);
}

bool namesPackage(std::string_view id, std::string_view package)
{
    const std::string wanted = lowercasedAscii(package);
    for (const std::size_t cut : {std::string_view::npos, id.rfind('.'), id.rfind('_')}) {
        const std::string_view part =
            cut == std::string_view::npos ? id : id.substr(cut + 1);
        if (lowercasedAscii(part) == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace

bool standsForPackageBefore(const IndexedEntry& a, const IndexedEntry& b, std::string_view package)
{
    if (const bool elevated = runsAsAnotherUser(a.entry); elevated != runsAsAnotherUser(b.entry)) {
        return !elevated;
    }
    if (const bool named = namesPackage(a.stem, package); named != namesPackage(b.stem, package)) {
        return named;
    }
    return a.entry.value("Name").value_or(a.stem).size() <
           b.entry.value("Name").value_or(b.stem).size();
}

bool isShownApplication(const DesktopEntry& entry)
{
    return entry.value("Type") == "Application" && entry.value("NoDisplay") != "true" &&
           entry.value("Hidden") != "true";
}

} // namespace korvane::internal
