/*
 * Keeps one JSON object in memory and mirrors it to a file. The typed readings all go through
 * value(), which puts launch arguments before stored values, and then convert what they get.
 * Changes go through write() first and reach memory only once the file is in place. One mutex
 * guards the values of an instance, another the shared standard instance.
 */
#include "services/UserDefaults.h"

#include "system/AppLog.h"
#include "system/AtomicWrite.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace korvane::app {

namespace {

std::string lowercased(std::string text)
{
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The whole text must be one number in range: "12abc", an empty text and an overflow give none.
// from_chars takes a minus but no plus, hence the stripping; "+-2" keeps its plus and is refused.
std::optional<std::int64_t> parsedInteger(std::string_view text)
{
    // A leading plus sign is a number like any other ("+2" is 2).
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> parsedReal(std::string_view text)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::string DefaultsError::description() const
{
    switch (kind) {
    case Kind::folder:
        return "The preferences folder could not be made: " + detail;
    case Kind::write:
        break;
    }
    return "The preferences could not be saved: " + detail;
}

// Construction succeeds whatever the file holds; without a usable object the values stay empty.
// `folder` is moved from first, so the path is built from m_folder, which must stay declared
// before m_filePath.
UserDefaults::UserDefaults(std::string folder, std::string domain, ArgumentDomain arguments)
    : m_folder(std::move(folder))
    , m_filePath(m_folder + "/" + domain + ".json")
    , m_arguments(std::move(arguments))
    , m_values(nlohmann::json::object())
{
    QFile file(QString::fromStdString(m_filePath));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is the normal first start and is not logged.
        if (file.exists()) {
            appLog().warning("Preferences {} unreadable: {}", privateText(m_filePath),
                             file.errorString().toStdString());
        }
        return;
    }
    const QByteArray bytes = file.readAll();
    nlohmann::json parsed =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                              /*allow_exceptions=*/false);
    // With exceptions off, malformed or empty text parses to a discarded value, which is no object
    // either, so this one test covers it along with arrays and plain values.
    if (!parsed.is_object()) {
        // Unusable: start from the defaults; the next change replaces the file.
        appLog().warning("Preferences {} are not a JSON object; ignored", privateText(m_filePath));
        return;
    }
    m_values = std::move(parsed);
}

std::string UserDefaults::liveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/Korvane";
}

namespace {

std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults; // guarded by standardMutex

} // namespace

std::optional<bool> UserDefaults::storedBool(std::string_view key) const
{
    // An argument's value is a string, so a key overridden at launch gives none here, even over a
    // stored Boolean.
    const auto stored = value(key);
    if (stored && stored->is_boolean()) {
        return stored->get<bool>();
    }
    return std::nullopt;
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    const std::lock_guard lock(standardMutex);
    if (!standardDefaults) {
        // The arguments are read only when the instance is made; one made before the application
        // object exists keeps an empty argument domain.
        const QStringList arguments =
            QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
        standardDefaults = std::make_shared<UserDefaults>(liveFolder(), std::string(standardDomain),
                                                          argumentDomain(arguments));
    }
    return standardDefaults;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults)
{
    const std::lock_guard lock(standardMutex);
    standardDefaults = std::move(defaults);
}

UserDefaults::ArgumentDomain UserDefaults::argumentDomain(const QStringList& arguments)
{
    ArgumentDomain domain;
    // Starts past the program's name and stops while a value can still follow. "app -Theme dark
    // --x -A -B" gives Theme = "dark" and A = "-B": the word after a key is its value even when it
    // begins with a dash.
    for (qsizetype index = 1; index + 1 < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.size() < 2 || !argument.startsWith(u'-') || argument.startsWith(u"--")) {
            continue;
        }
        domain[argument.mid(1).toStdString()] = arguments[index + 1].toStdString();
        ++index; // the value is no key
    }
    return domain;
}

std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const
{
    // m_arguments does not change after construction, so it is searched without the lock.
    if (auto argument = m_arguments.find(key); argument != m_arguments.end()) {
        return nlohmann::json(argument->second);
    }
    const std::lock_guard lock(m_mutex);
    auto stored = m_values.find(key);
    // A null that stands in the file reads like a missing key.
    if (stored == m_values.end() || stored->is_null()) {
        return std::nullopt;
    }
    return *stored;
}

bool UserDefaults::boolValue(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored) {
        return false;
    }
    if (stored->is_boolean()) {
        return stored->get<bool>();
    }
    if (stored->is_number()) {
        return stored->get<double>() != 0;
    }
    if (stored->is_string()) {
        // "YES" and "True" match once lower-cased; "2" is true as a number, while "0.0", "no" and
        // other words come out false.
        const std::string text = lowercased(stored->get<std::string>());
        if (text == "yes" || text == "true") {
            return true;
        }
        return parsedReal(text).value_or(0) != 0;
    }
    return false;
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // Must come before the integer test, which is also true for unsigned numbers; a value above
    // INT64_MAX would otherwise come back wrapped.
    if (stored->is_number_unsigned()) {
        const auto number = stored->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (stored->is_number_integer()) {
        return stored->get<std::int64_t>();
    }
    if (stored->is_number_float()) {
        // Only a number the integer type holds is converted; 2^63 itself is
        // already out of range.
        const double real = stored->get<double>();
        if (!std::isfinite(real) || real < -9223372036854775808.0 ||
            real >= 9223372036854775808.0) {
            return std::nullopt;
        }
        // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(real);
    }
    if (stored->is_boolean()) {
        return stored->get<bool>() ? 1 : 0;
    }
    if (stored->is_string()) {
        // Unlike a stored real, the string "1.5" gives none, since the whole text must be an
        // integer.
        return parsedInteger(stored->get<std::string>());
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    if (stored->is_number()) {
        return stored->get<double>();
    }
    if (stored->is_boolean()) {
        return stored->get<bool>() ? 1.0 : 0.0;
    }
    if (stored->is_string()) {
        return parsedReal(stored->get<std::string>());
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    if (stored->is_string()) {
        return stored->get<std::string>();
    }
    if (stored->is_number()) {
        // The JSON text of the number: 3 gives "3" and 1.5 gives "1.5". Booleans, arrays and
        // objects give none.
        return stored->dump();
    }
    return std::nullopt;
}

std::expected<void, DefaultsError> UserDefaults::set(std::string_view key, nlohmann::json value)
{
    const std::lock_guard lock(m_mutex);
    // The change is made on a copy, so a failed write leaves m_values as it was. The lock is held
    // through the write; otherwise two callers could copy the same state and the later would drop
    // the earlier one's change.
    nlohmann::json changed = m_values;
    if (value.is_null()) {
        // Erasing an absent key does nothing, but the file is still rewritten.
        changed.erase(std::string(key));
    } else {
        changed[std::string(key)] = std::move(value);
    }
    if (auto written = write(changed); !written) {
        return written;
    }
    m_values = std::move(changed);
    return {};
}

std::expected<void, DefaultsError> UserDefaults::remove(std::string_view key)
{
    // The null pointer becomes a JSON null, which set() takes as removal.
    return set(key, nullptr);
}

// Leaves a file with an empty object rather than deleting it; launch arguments go on overriding.
std::expected<void, DefaultsError> UserDefaults::clear()
{
    const std::lock_guard lock(m_mutex);
    const nlohmann::json empty = nlohmann::json::object();
    if (auto written = write(empty); !written) {
        return written;
    }
    m_values = empty;
    return {};
}

std::expected<void, DefaultsError> UserDefaults::write(const nlohmann::json& values) const
{
    // The folder is the user's alone; its parents are made as usual.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // Saved at once, because the Qt calls below may change errno before the message is built.
        const int error = errno;
        // ENOENT means that a parent is missing. mkpath then makes the whole chain with default
        // permissions, so the last folder is narrowed to 0700 afterwards. A folder that already
        // existed keeps its mode.
        if (error != ENOENT || !QDir().mkpath(QString::fromStdString(m_folder))) {
            return std::unexpected(
                DefaultsError{DefaultsError::Kind::folder, std::strerror(error)});
        }
        ::chmod(m_folder.c_str(), 0700);
    }
    const std::string text = values.dump(2) + "\n";
    if (auto written = writeAtomically(QString::fromStdString(m_filePath),
                                       QByteArray::fromStdString(text),
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        !written) {
        return std::unexpected(
            DefaultsError{DefaultsError::Kind::write, written.error().toStdString()});
    }
    return {};
}

} // namespace korvane::app
