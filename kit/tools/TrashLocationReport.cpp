#include "tools/TrashLocationReport.h"

#include "paths/PathText.h"
#include "support/Localized.h"

namespace korvane {

namespace {

std::string_view parent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

} // namespace

std::string TrashLocationReport::displayName() const
{
    if (kind == Kind::home) {
        return localized("Your Trash", "The Trash folder in the user's home folder");
    }
    std::string name;
    if (volumeName) {
        name = *volumeName;
    } else {
        // The disk's folder holds the Trash: .Trash-<uid> directly, or
        // .Trash/<uid> in the shared form.
        std::string_view holder = parent(url);
        if (lastPathComponent(holder) == ".Trash") {
            holder = parent(holder);
        }
        name = std::string(lastPathComponent(holder));
    }
    return localized("Trash on %@",
                     "A Trash folder on another disk; the placeholder is the disk's name", {name});
}

std::optional<std::int64_t> TrashLocationReport::readableItemCount() const
{
    if (const auto* readable = std::get_if<Readable>(&state)) {
        return readable->itemCount;
    }
    return std::nullopt;
}

} // namespace korvane
