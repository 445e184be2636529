/*
 * Restarts the running test program from a fresh folder under /run and stands in for it until the
 * copy ends. An environment variable naming that folder links the two processes: in the copy it
 * stops a second relaunch and tells companionExecutable where the companions lie. The original
 * process never returns from a relaunch; it ends with the copy's status or through giveUp.
 */
#include "testing/RootOwnedCopy.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

namespace fs = std::filesystem;

// Set in the copy's environment: the folder that holds it.
constexpr const char* copyFolderVariable = "KORVANE_TEST_ROOT_OWNED_COPY";

[[noreturn]] void giveUp(const std::string& what)
{
    std::fprintf(stderr, "Could not run this test program from a root-owned folder: %s\n",
                 what.c_str());
    // _Exit skips static destructors and exit handlers, which suits a call made while the program
    // is still being initialised.
    std::_Exit(70);
}

std::vector<std::string> ownArguments()
{
    // The arguments are read from /proc because main has not received them yet. Each ends with a
    // NUL, so "a", NUL, NUL gives "a" and an empty argument.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return arguments;
}

void copyExecutable(const fs::path& from, const fs::path& folder)
{
    // The file name is kept, as companionExecutable finds the copy by it.
    const fs::path to = folder / from.filename();
    std::error_code error;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) ||
        ::chmod(to.c_str(), 0755) != 0) {
        giveUp("copying " + from.string() + ": " + error.message());
    }
}

} // namespace

void relaunchFromRootOwnedCopy(const std::vector<std::string>& companions,
                               const std::function<bool(const std::string&)>& trusted)
{
    if (::geteuid() != 0 || std::getenv(copyFolderVariable) != nullptr) {
        return;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    bool allTrusted = trusted(self);
    for (const std::string& companion : companions) {
        allTrusted = allTrusted && trusted(companion);
    }
    if (allTrusted) {
        return;
    }

    char folderTemplate[] = "/run/korvane-tests-XXXXXX";
    // mkdtemp makes the folder with mode 0700; the chmod lets other accounts reach the executables
    // in it.
    if (::mkdtemp(folderTemplate) == nullptr || ::chmod(folderTemplate, 0755) != 0) {
        giveUp(std::string("making a folder under /run: ") + std::strerror(errno));
    }
    const fs::path folder = folderTemplate;
    copyExecutable(self, folder);
    for (const std::string& companion : companions) {
        copyExecutable(companion, folder);
    }
    const std::string copy = (folder / fs::path(self).filename()).string();
    // The first argument stays as the program was started, so it does not name the copy.
    std::vector<std::string> arguments = ownArguments();
    if (arguments.empty()) {
        arguments.push_back(copy);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must stay unchanged until execv.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // Buffered output is written now, since this process ends with _Exit, which need not flush it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        giveUp(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        // The copy ends with this process, should it be killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv(copyFolderVariable, folder.c_str(), 1);
        ::execv(copy.c_str(), argv.data());
        // Reached only when execv fails; the parent passes the 127 on.
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    // The folder may go only once the copy has ended, as the copy starts its companions from it.
    fs::remove_all(folder, ignored);
    // A copy killed by signal 9 gives 128 + 9 = 137.
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

std::string companionExecutable(const std::string& built)
{
    const char* folder = std::getenv(copyFolderVariable);
    if (folder == nullptr) {
        return built;
    }
    // With the variable set to /run/x, a companion built as /build/helper becomes /run/x/helper.
    // It must have been among the companions given to the relaunch.
    return (fs::path(folder) / fs::path(built).filename()).string();
}

} // namespace korvane::testing
