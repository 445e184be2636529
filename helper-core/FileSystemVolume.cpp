#include "helper-core/FileSystemVolume.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace korvane {

namespace {

FileSystemVolume volumeOf(const struct statfs& facts)
{
    std::int32_t id = 0;
    static_assert(sizeof(facts.f_fsid) >= sizeof id);
    // f_fsid is { int __val[2]; }; its first word names the file system.
    __builtin_memcpy(&id, &facts.f_fsid, sizeof id);
    return FileSystemVolume{id, (facts.f_flags & ST_RDONLY) != 0};
}

} // namespace

std::optional<FileSystemVolume> FileSystemVolume::at(const std::string& path)
{
    struct statfs facts {};
    if (::statfs(path.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    return volumeOf(facts);
}

std::optional<FileSystemVolume> FileSystemVolume::of(int descriptor)
{
    struct statfs facts {};
    if (::fstatfs(descriptor, &facts) != 0) {
        return std::nullopt;
    }
    return volumeOf(facts);
}

std::set<std::int32_t> currentSystemFileSystems(const std::string& systemFolder)
{
    if (const auto volume = FileSystemVolume::at(systemFolder)) {
        return {volume->id};
    }
    return {};
}

} // namespace korvane
