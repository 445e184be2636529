#include "platform/MountSurvey.h"

#include "platform/FolderEntries.h"

#include <cerrno>

namespace korvane::platform {

namespace {

using Kind = MountSurveyFailure::Kind;

std::unexpected<MountSurveyFailure> surveyFailed(Kind kind, int error, std::string path)
{
    return std::unexpected(MountSurveyFailure{kind, error, std::move(path)});
}

std::string below(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "/" + name;
}

bool isDenied(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

std::expected<void, MountSurveyFailure> MountSurvey::run(int folder,
                                                         const EntryMount& folderMount) const
{
    return surveyFolder(folder, folderMount, "");
}

std::expected<EntryMount, MountSurveyFailure> MountSurvey::runOnItem(int folder,
                                                                     const std::string& name) const
{
    const auto holder = entryMount(folder, "");
    if (!holder) {
        return surveyFailed(Kind::unreadable, holder.error(), "");
    }
    const auto item = entryMount(folder, name);
    if (!item) {
        return surveyFailed(Kind::unreadable, item.error(), "");
    }
    if (item->beginsMountBelow(*holder)) {
        return surveyFailed(Kind::mountInside, 0, "");
    }
    if (!S_ISDIR(item->mode)) {
        return *item;
    }
    auto opened = openSeenFolder(folder, name, *item);
    if (!opened) {
        const SeenFolderFailure& failure = opened.error();
        switch (failure.kind) {
        case SeenFolderFailure::Kind::anotherMount:
            return surveyFailed(Kind::mountInside, 0, "");
        case SeenFolderFailure::Kind::changed:
            return surveyFailed(Kind::changed, 0, "");
        case SeenFolderFailure::Kind::failed:
            if (passesOverDenied && isDenied(failure.error)) {
                return *item;
            }
            return surveyFailed(Kind::unreadable, failure.error, "");
        }
    }
    if (auto inside = run(opened->get(), *item); !inside) {
        return std::unexpected(std::move(inside.error()));
    }
    return *item;
}

std::expected<void, MountSurveyFailure>
MountSurvey::surveyFolder(int folder, const EntryMount& folderMount, const std::string& path) const
{
    if (checkFolder) {
        if (const int refused = checkFolder(folder); refused != 0) {
            return surveyFailed(Kind::unreadable, refused, path);
        }
    }
    const auto names = folderEntryNames(folder);
    if (!names) {
        if (passesOverDenied && isDenied(names.error())) {
            return {};
        }
        return surveyFailed(Kind::unreadable, names.error(), path);
    }
    for (const std::string& name : *names) {
        const auto entry = entryMount(folder, name);
        if (!entry) {
            if (entry.error() == ENOENT || (passesOverDenied && isDenied(entry.error()))) {
                continue;
            }
            return surveyFailed(Kind::unreadable, entry.error(), below(path, name));
        }
        if (entry->beginsMountBelow(folderMount)) {
            return surveyFailed(Kind::mountInside, 0, below(path, name));
        }
        if (!S_ISDIR(entry->mode)) {
            continue;
        }
        auto child = openSeenFolder(folder, name, *entry);
        if (!child) {
            const SeenFolderFailure& failure = child.error();
            switch (failure.kind) {
            case SeenFolderFailure::Kind::anotherMount:
                return surveyFailed(Kind::mountInside, 0, below(path, name));
            case SeenFolderFailure::Kind::changed:
                return surveyFailed(Kind::changed, 0, below(path, name));
            case SeenFolderFailure::Kind::failed:
                if (passesOverDenied && isDenied(failure.error)) {
                    continue;
                }
                return surveyFailed(Kind::unreadable, failure.error, below(path, name));
            }
        }
        if (auto inside = surveyFolder(child->get(), folderMount, below(path, name)); !inside) {
            return inside;
        }
    }
    return {};
}

} // namespace korvane::platform
