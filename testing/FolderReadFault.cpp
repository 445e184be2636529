#include "testing/FolderReadFault.h"

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace korvane::testing {

namespace {

struct Fault {
    std::mutex mutex;
    bool active = false;   // guarded by mutex
    dev_t device = 0;      // guarded by mutex
    ino_t inode = 0;       // guarded by mutex
    int entriesBefore = 0; // guarded by mutex
    int read = 0;          // entries of the folder read so far; guarded by mutex
};

Fault& fault()
{
    static Fault instance;
    return instance;
}

// True when this call on `folder` is to fail.
bool failsNow(DIR* folder)
{
    Fault& state = fault();
    std::lock_guard lock(state.mutex);
    if (!state.active) {
        return false;
    }
    struct stat status {};
    if (::fstat(::dirfd(folder), &status) != 0 || status.st_dev != state.device ||
        status.st_ino != state.inode) {
        return false;
    }
    return state.read++ >= state.entriesBefore;
}

// The next entry from the C library's `name` (readdir or readdir64), or
// none with EIO when the fault says so.
template <class Entry> Entry* readOrFail(DIR* folder, const char* name)
{
    using Read = Entry*(DIR*);
    static Read* const real = reinterpret_cast<Read*>(::dlsym(RTLD_NEXT, name));
    if (failsNow(folder)) {
        errno = EIO;
        return nullptr;
    }
    return real(folder);
}

} // namespace

FolderReadFault::FolderReadFault(const std::string& folder, int entriesBefore)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw std::runtime_error("FolderReadFault: no folder at " + folder);
    }
    Fault& state = fault();
    std::lock_guard lock(state.mutex);
    state.active = true;
    state.device = status.st_dev;
    state.inode = status.st_ino;
    state.entriesBefore = entriesBefore;
    state.read = 0;
}

FolderReadFault::~FolderReadFault()
{
    Fault& state = fault();
    std::lock_guard lock(state.mutex);
    state.active = false;
}

} // namespace korvane::testing

extern "C" {

dirent* readdir(DIR* folder)
{
    return korvane::testing::readOrFail<dirent>(folder, "readdir");
}

dirent64* readdir64(DIR* folder)
{
    return korvane::testing::readOrFail<dirent64>(folder, "readdir64");
}

} // extern "C"
