/*
 * Keeps a list of application entries in memory and mirrors it to a JSON file. The constructor
 * loads the file; afterwards each change edits the list and then goes through write(), which drops
 * expired entries and saves only when the text differs from what the file last held. Queries read
 * the list in memory and test the age at the time of the call, so an entry can stop being offered
 * without a write.
 */
#include "SearchItemStore.h"

#include "support/Json.h"
#include "system/AppLog.h"
#include "system/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace korvane::app {

namespace {

// Both sides of a comparison have to pass through this, or letters that differ in case would not
// match.
QString folded(const std::string& text)
{
    return QString::fromStdString(text).toCaseFolded();
}

// Different terms may be met by different texts, one by the title and another by a keyword. With
// no terms every entry matches, since all_of is true on an empty range.
bool matches(const SpotlightAppEntry& entry, const std::vector<std::string>& terms)
{
    const QString title = folded(entry.title);
    std::vector<QString> keywords;
    for (const auto& keyword : entry.keywords) {
        keywords.push_back(folded(keyword));
    }
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
        const QString wanted = folded(term);
        return title.contains(wanted) ||
               std::any_of(keywords.begin(), keywords.end(),
                           [&](const QString& keyword) { return keyword.contains(wanted); });
    });
}

// The keys must stay the same as those decode() reads, or stored entries are lost at the next
// start.
nlohmann::json encode(const SpotlightAppEntry& entry)
{
    return {{"id", entry.id},
            {"title", entry.title},
            {"description", entry.description},
            {"keywords", entry.keywords},
            {"appURL", entry.appURL},
            {"checkedAt", entry.checkedAt.secondsSince1970}};
}

// A missing key or a wrong type makes at() or get() throw, and then the whole entry is refused,
// not just the field.
std::optional<SpotlightAppEntry> decode(const nlohmann::json& json)
{
    try {
        SpotlightAppEntry entry;
        entry.id = json.at("id").get<std::string>();
        entry.title = json.at("title").get<std::string>();
        entry.description = json.at("description").get<std::string>();
        entry.keywords = json.at("keywords").get<std::vector<std::string>>();
        entry.appURL = json.at("appURL").get<std::string>();
        entry.checkedAt = Date{json.at("checkedAt").get<double>()};
        // isLive() compares this time with the clock; an infinite one would never expire.
        if (!std::isfinite(entry.checkedAt.secondsSince1970)) {
            return std::nullopt;
        }
        return entry;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

SearchItemStore::SearchItemStore(std::string file, std::function<double()> now)
    : m_file(std::move(file))
    , m_now(std::move(now))
{
    std::ifstream stream(m_file);
    if (!stream) {
        m_storedText = "[]"; // no file holds the same as an empty list
        return;
    }
    std::stringstream text;
    text << stream.rdbuf();
    // Kept even when the text below turns out unreadable or some entries are refused: the next
    // write() then sees a difference and replaces the file.
    m_storedText = text.str();
    // With exceptions off, bad text gives a discarded value, which is not an array.
    const auto json = nlohmann::json::parse(m_storedText, nullptr, false);
    if (!json.is_array()) {
        appLog().warning("Search items {} unreadable; starting empty", privateText(m_file));
        return;
    }
    for (const auto& element : json) {
        if (auto entry = decode(element)) {
            m_items.push_back(std::move(*entry));
        }
    }
}

std::string SearchItemStore::liveFile()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            "/Korvane/search-items.json")
        .toStdString();
}

// The limit is strict: an entry checked at 1000 is live until just before 2593000 and expired from
// that second on.
bool SearchItemStore::isLive(const SpotlightAppEntry& entry) const
{
    return entry.checkedAt.secondsSince1970 + lifetime > m_now();
}

void SearchItemStore::replace(std::vector<SpotlightAppEntry> entries)
{
    m_items = std::move(entries);
    write("replacing app sizes");
}

void SearchItemStore::removeAll()
{
    m_items.clear();
    write("removing app sizes");
}

void SearchItemStore::removeItem(const std::string& identifier)
{
    std::erase_if(m_items, [&](const SpotlightAppEntry& entry) { return entry.id == identifier; });
    write("removing an app");
}

std::vector<std::string> SearchItemStore::search(const std::vector<std::string>& terms) const
{
    std::vector<std::string> found;
    for (const auto& entry : m_items) {
        if (isLive(entry) && matches(entry, terms)) {
            found.push_back(entry.id);
        }
    }
    return found;
}

// Keeps the order of the given identifiers and looks each one up again, so one that expired or was
// removed since the earlier search falls out.
std::vector<std::string> SearchItemStore::refine(const std::vector<std::string>& identifiers,
                                                 const std::vector<std::string>& terms) const
{
    std::vector<std::string> found;
    for (const auto& identifier : identifiers) {
        const auto entry = item(identifier);
        if (entry && matches(*entry, terms)) {
            found.push_back(identifier);
        }
    }
    return found;
}

std::optional<SpotlightAppEntry> SearchItemStore::item(const std::string& identifier) const
{
    for (const auto& entry : m_items) {
        if (entry.id == identifier && isLive(entry)) {
            return entry;
        }
    }
    return std::nullopt;
}

void SearchItemStore::write(const char* label)
{
    // Done before the comparison below, so a call that changed nothing else still rewrites the
    // file when an entry has expired.
    std::erase_if(m_items, [this](const SpotlightAppEntry& entry) { return !isLive(entry); });
    nlohmann::json array = nlohmann::json::array();
    for (const auto& entry : m_items) {
        array.push_back(encode(entry));
    }
    // Names are file names: bytes that are not UTF-8 are replaced, never refused.
    const std::string text = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text == m_storedText) {
        return; // the file already holds this list (a start with the setting off, say)
    }
    const QString path = QString::fromStdString(m_file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (auto written = writeAtomically(path, QByteArray::fromStdString(text)); !written) {
        // The error text may name the file: only with debugging on.
        appLog().error("Search index: {} failed: {}", label,
                       privateText(written.error().toStdString()));
        return;
    }
    // Set only after success: a failed write leaves the old text here, so the next write() tries
    // again even with the same list.
    m_storedText = text;
}

} // namespace korvane::app
