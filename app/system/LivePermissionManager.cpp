#include "LivePermissionManager.h"

#include "BackgroundTask.h"
#include "DesktopNotifications.h"
#include "NotificationAuthorization.h"
#include "Preferences.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"
#include "support/Localized.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

// The login item's entry, named after the application's identifier.
constexpr std::string_view autostartName = "app.korvane.Korvane.desktop";
constexpr std::string_view loginItemArguments = "-KorvaneLaunchedAsLoginItem YES";
constexpr std::size_t desktopEntryLimit = 64 * 1024;

bool folderOpens(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const platform::UniqueFd folder(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    return static_cast<bool>(folder);
}

// Lists the folder's entries to the end, as a request for access would.
bool folderLists(const std::string& path)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        return false;
    }
    errno = 0;
    while (::readdir(folder) != nullptr) {
    }
    const bool listed = errno == 0;
    ::closedir(folder);
    return listed;
}

// One argument of an Exec line: quoted, with the characters the quoting
// reserves escaped and "%" (a field code) doubled.
std::string execArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    // The entry file's own escape of backslashes comes on top.
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// An Exec value without its field codes (%U, %f, ...; "%%" is a per cent
// sign and stays), which a login has nothing to fill in with.
std::string withoutFieldCodes(std::string_view exec)
{
    std::string kept;
    std::size_t start = 0;
    while (start < exec.size()) {
        const std::size_t end = std::min(exec.find(' ', start), exec.size());
        const std::string_view word = exec.substr(start, end - start);
        const bool fieldCode = word.size() == 2 && word[0] == '%' && word[1] != '%';
        if (!word.empty() && !fieldCode) {
            if (!kept.empty()) {
                kept += ' ';
            }
            kept += word;
        }
        start = end + 1;
    }
    return kept;
}

std::unexpected<OpenAtLoginError> failure(int error)
{
    return std::unexpected(OpenAtLoginError{error});
}

} // namespace

std::string OpenAtLoginError::description() const
{
    return localized("Korvane couldn't change whether it opens at login: %@", "Settings error",
                     {std::string(std::strerror(systemError))});
}

LivePermissionManager::Environment
LivePermissionManager::current(std::shared_ptr<Preferences> preferences,
                               std::shared_ptr<DesktopNotifications> notifications)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return Environment{
        .downloadsFolder =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString(),
        .autostartFile = (config + "/autostart/").toStdString() + std::string(autostartName),
        .executable = QCoreApplication::applicationFilePath().toStdString(),
        .installedEntry = KORVANE_INSTALLED_DESKTOP_ENTRY,
        .preferences = std::move(preferences),
        .notifications = std::move(notifications),
    };
}

LivePermissionManager::LivePermissionManager(Environment environment)
    : m_environment(std::move(environment))
{
}

std::string LivePermissionManager::autostartEntry(const std::string& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Korvane\n"
           "Exec=" +
           execArgument(executable) + " " + std::string(loginItemArguments) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> LivePermissionManager::autostartCopy(std::string_view installed)
{
    std::string copy;
    bool inMain = false;
    bool sawMain = false;
    bool sawExec = false;
    std::size_t start = 0;
    while (start < installed.size()) {
        std::size_t end = installed.find('\n', start);
        if (end == std::string_view::npos) {
            end = installed.size();
        }
        std::string_view line = installed.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with('[')) {
            inMain = false;
            // Not used when its first group is not the main one, or it has two.
            if (line == "[Desktop Entry]") {
                if (sawMain) {
                    return std::nullopt;
                }
                inMain = sawMain = true;
            } else if (!sawMain) {
                return std::nullopt;
            }
        } else if (inMain) {
            const std::size_t equals = line.find('=');
            std::string_view key = line.substr(0, equals);
            while (key.ends_with(' ')) {
                key.remove_suffix(1);
            }
            if (equals != std::string_view::npos && key == "Exec") {
                std::string_view value = line.substr(equals + 1);
                while (value.starts_with(' ')) {
                    value.remove_prefix(1);
                }
                const std::string exec = withoutFieldCodes(value);
                if (exec.empty() || sawExec) {
                    return std::nullopt;
                }
                sawExec = true;
                copy += "Exec=" + exec + " " + std::string(loginItemArguments) + "\n" +
                        "X-GNOME-Autostart-enabled=true\n";
                continue;
            }
            // D-Bus activation would start the program without the login
            // item's argument; the others would leave the login item off.
            if (equals != std::string_view::npos && (key == "DBusActivatable" || key == "Hidden" ||
                                                     key == "X-GNOME-Autostart-enabled")) {
                continue;
            }
        }
        copy += line;
        copy += '\n';
    }
    if (!sawExec) {
        return std::nullopt;
    }
    return copy;
}

PermissionStatus LivePermissionManager::downloadsStatus() const
{
    if (!m_environment.preferences->boolValue(downloadsRequestedKey).value_or(false)) {
        return PermissionStatus::notRequested;
    }
    return folderOpens(m_environment.downloadsFolder) ? PermissionStatus::granted
                                                      : PermissionStatus::denied;
}

PermissionStatus LivePermissionManager::openAtLoginStatus() const
{
    const auto entry = platform::readTextFile(m_environment.autostartFile, desktopEntryLimit);
    // An entry switched off by the desktop's own settings does not count.
    if (!entry || entry->find("\nHidden=true") != std::string::npos) {
        return PermissionStatus::notGranted;
    }
    return PermissionStatus::granted;
}

QCoro::Task<bool> LivePermissionManager::serverPresent()
{
    // Not a short-circuit expression: g++ 12 evaluates the co_await operand
    // of && even when the left side is false.
    const auto notifications = m_environment.notifications;
    if (!notifications) {
        co_return false;
    }
    co_return co_await notifications->isServerPresent();
}

QCoro::Task<PermissionState> LivePermissionManager::currentState()
{
    const auto preferences = m_environment.preferences;
    PermissionState state;
    state.downloadsAccess = downloadsStatus();
    const bool present = co_await serverPresent();
    // No grant to read on this system: folders the user may not read show
    // as access denied where they are met.
    state.fullDiskAccess = PermissionStatus::granted;
    state.appDataEnabled = preferences->boolValue(appDataEnabledKey).value_or(false);
    state.notifications = NotificationAuthorization::status(*preferences, present);
    state.notificationServiceAnswers = present;
    state.openAtLogin = openAtLoginStatus();
    co_return state;
}

QCoro::Task<PermissionStatus> LivePermissionManager::requestDownloadsAccess()
{
    m_environment.preferences->setValue(downloadsRequestedKey, true);
    auto list = [folder = m_environment.downloadsFolder] { return folderLists(folder); };
    auto listed = runInBackground(std::move(list));
    co_await listed;
    co_return listed.result() ? PermissionStatus::granted : PermissionStatus::denied;
}

QCoro::Task<PermissionStatus> LivePermissionManager::requestNotificationAuthorization()
{
    const auto preferences = m_environment.preferences;
    const bool present = co_await serverPresent();
    co_return NotificationAuthorization::request(*preferences, present);
}

std::expected<void, OpenAtLoginError> LivePermissionManager::setOpensAtLogin(bool on)
{
    namespace fs = std::filesystem;
    const fs::path entry = m_environment.autostartFile;
    if (!on) {
        if (::unlink(entry.c_str()) != 0 && errno != ENOENT) {
            return failure(errno);
        }
        return {};
    }
    // A copy of the installed entry, so the desktop shows one application;
    // without one, an entry that starts this program.
    std::optional<std::string> text;
    if (!m_environment.installedEntry.empty()) {
        const auto installed =
            platform::readTextFile(m_environment.installedEntry, desktopEntryLimit);
        if (installed) {
            text = autostartCopy(*installed);
        }
    }
    if (!text) {
        if (m_environment.executable.find('\n') != std::string::npos ||
            m_environment.executable.find('\r') != std::string::npos) {
            return failure(EINVAL);
        }
        text = autostartEntry(m_environment.executable);
    }
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    if (error) {
        return failure(error.value());
    }
    // Written beside it and renamed over it, so a crash leaves the old entry
    // or the new one, never half of one.
    const fs::path temporary = entry.string() + ".new";
    ::unlink(temporary.c_str());
    platform::UniqueFd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) {
        return failure(errno);
    }
    if (!platform::writeAll(file.get(), *text) || ::fsync(file.get()) != 0) {
        const int written = errno;
        ::unlink(temporary.c_str());
        return failure(written);
    }
    file = {};
    if (::rename(temporary.c_str(), entry.c_str()) != 0) {
        const int renamed = errno;
        ::unlink(temporary.c_str());
        return failure(renamed);
    }
    return {};
}

} // namespace korvane::app
