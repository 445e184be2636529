#include "testing/TestAccount.h"

#include "platform/ProcessToolRunner.h"
#include "testing/Patience.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view accountPrefix = "korvane-test-";
constexpr std::string_view folderPrefix = "/tmp/korvane-test-account-";

// Runs one of the system's account tools, /usr/sbin/<tool>, with `arguments`
// as they are. The tools refuse at once while another program holds the
// account files' lock, so such a refusal is tried again for a while.
std::expected<void, std::string> runAccountTool(const std::string& tool,
                                                const std::vector<std::string>& arguments)
{
    const platform::ProcessToolRunner runner;
    const platform::ToolInvocation invocation{"/usr/sbin/" + tool, arguments, {}};
    for (int attempt = 0;; ++attempt) {
        const auto output = runner.run(invocation, korvane::testing::patience);
        if (!output) {
            return std::unexpected(invocation.description() + ": " + output.error().description());
        }
        if (output->succeeded()) {
            return {};
        }
        const bool locked = output->standardError.find("lock") != std::string::npos;
        if (!locked || attempt == 100) {
            return std::unexpected(invocation.description() + " failed (" +
                                   std::to_string(output->exitCode) +
                                   "): " + output->standardError);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void warnOnFailure(const std::expected<void, std::string>& outcome)
{
    if (!outcome) {
        std::cerr << "test account: " << outcome.error() << '\n';
    }
}

// Held while this process makes or removes test accounts, so that test
// processes running side by side never remove the same leftovers at once
// (each would report the other's removal as its own failure). A lock file
// under /run, which only root may write and which goes with the next boot.
class AccountMakingLock {
public:
    AccountMakingLock()
        : m_fd(::open("/run/korvane-test-accounts.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                      0600))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~AccountMakingLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    AccountMakingLock(const AccountMakingLock&) = delete;
    AccountMakingLock& operator=(const AccountMakingLock&) = delete;

private:
    int m_fd;
};

bool groupExists(const std::string& name)
{
    return ::getgrnam(name.c_str()) != nullptr;
}

// The process that made a test account, read from its name; none for a name
// of another form.
std::optional<pid_t> makerOf(std::string_view name)
{
    if (!name.starts_with(accountPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(accountPrefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end == name.data() || end == name.data() + name.size() ||
        *end != '-' || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool makerIsGone(std::string_view name)
{
    const auto pid = makerOf(name);
    return pid && ::kill(*pid, 0) != 0 && errno == ESRCH;
}

// The root-owned folder that holds a test account's home, when `home` is one
// of ours.
std::optional<std::string> folderOfHome(const std::string& home)
{
    const fs::path folder = fs::path(home).parent_path();
    if (!folder.string().starts_with(folderPrefix) ||
        folder.string().find('/', folderPrefix.size()) != std::string::npos ||
        fs::path(home).filename() != "home") {
        return std::nullopt;
    }
    return folder.string();
}

// Removes the accounts, groups and folders left by test processes that died
// before they could remove them themselves.
void removeLeftovers()
{
    std::vector<std::pair<std::string, std::string>> accounts; // name, home
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_name && makerIsGone(entry->pw_name)) {
            accounts.emplace_back(entry->pw_name, entry->pw_dir ? entry->pw_dir : "");
        }
    }
    ::endpwent();
    for (const auto& [name, home] : accounts) {
        warnOnFailure(runAccountTool("userdel", {name}));
        if (const auto folder = folderOfHome(home)) {
            std::error_code ignored;
            fs::remove_all(*folder, ignored);
        }
    }
    // Their own groups (when userdel kept them) and their second groups; a
    // group whose account is still there (its maker ended while we looked) is
    // left for its account's removal.
    std::vector<std::string> groups;
    ::setgrent();
    while (const group* entry = ::getgrent()) {
        if (entry->gr_name && makerIsGone(entry->gr_name) &&
            ::getpwnam(entry->gr_name) == nullptr) {
            groups.emplace_back(entry->gr_name);
        }
    }
    ::endgrent();
    for (const std::string& name : groups) {
        warnOnFailure(runAccountTool("groupdel", {name}));
    }
}

} // namespace

std::expected<std::unique_ptr<TestAccount>, std::string> TestAccount::make(bool secondaryGroup)
{
    if (::geteuid() != 0) {
        return std::unexpected("only root can make an account");
    }
    const AccountMakingLock lock;
    removeLeftovers();

    static std::atomic<int> made{0};
    std::unique_ptr<TestAccount> result(new TestAccount);
    result->m_maker = ::getpid();
    // A dead process with this one's number may have left its accounts where
    // the clean-up above could not remove them.
    std::string name;
    do {
        name = std::string(accountPrefix) + std::to_string(result->m_maker) + "-" +
               std::to_string(made++);
    } while (::getpwnam(name.c_str()) != nullptr || groupExists(name) ||
             groupExists(name + "-extra"));

    std::string folder = std::string(folderPrefix) + "XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        return std::unexpected("cannot make a folder under /tmp: " +
                               std::error_code(errno, std::generic_category()).message());
    }
    result->m_folder = folder;
    const std::string home = folder + "/home";
    // The account reaches its home through the folder.
    if (::chmod(folder.c_str(), 0755) != 0 || ::mkdir(home.c_str(), 0755) != 0) {
        return std::unexpected("cannot make the home folder " + home);
    }

    if (auto added =
            runAccountTool("useradd", {"--system", "--home-dir", home, "--no-create-home",
                                       "--shell", "/usr/sbin/nologin", "--user-group", name});
        !added) {
        return std::unexpected(added.error());
    }
    result->m_name = name;
    const passwd* account = ::getpwnam(name.c_str());
    if (account == nullptr) {
        return std::unexpected("useradd made no account " + name);
    }
    result->m_account.uid = account->pw_uid;
    result->m_account.gid = account->pw_gid;
    result->m_account.home = home;
    const group* own = ::getgrgid(account->pw_gid);
    if (own == nullptr) {
        return std::unexpected("useradd made no group for " + name);
    }
    result->m_account.group = own->gr_name;
    if (::chown(home.c_str(), result->m_account.uid, result->m_account.gid) != 0) {
        return std::unexpected("cannot give " + home + " to " + name);
    }

    if (secondaryGroup) {
        const std::string extra = name + "-extra";
        if (auto added = runAccountTool("groupadd", {"--system", extra}); !added) {
            return std::unexpected(added.error());
        }
        result->m_secondaryGroup = extra;
        if (auto joined = runAccountTool("usermod", {"--append", "--groups", extra, name});
            !joined) {
            return std::unexpected(joined.error());
        }
    }
    return result;
}

TestAccount::~TestAccount()
{
    if (::getpid() != m_maker) {
        return;
    }
    const AccountMakingLock lock;
    if (m_secondaryGroup) {
        warnOnFailure(runAccountTool("groupdel", {*m_secondaryGroup}));
    }
    if (!m_name.empty()) {
        warnOnFailure(runAccountTool("userdel", {m_name}));
        // userdel keeps the group when the system is not set up for a group
        // per user.
        if (groupExists(m_name)) {
            warnOnFailure(runAccountTool("groupdel", {m_name}));
        }
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

bool accountMakingForced()
{
    const char* value = std::getenv("KORVANE_TEST_MAKE_ACCOUNT");
    return value != nullptr && std::string_view(value) == "1";
}

std::expected<SpareAccount, std::string> accountForThisRun()
{
    // Destroyed, and so removed, when the process exits.
    static const auto made = TestAccount::make(false);
    if (!made) {
        return std::unexpected(made.error());
    }
    return (*made)->account();
}

} // namespace korvane::testing
