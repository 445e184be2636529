/*
 * Orders the rows of two tables, applications and large files, by comparing them pair by pair.
 * Both sorts hand a list of comparators to one stable sort, and a comparator looks first at its
 * chosen field, then at fallbacks that ignore the chosen direction. Since those fallbacks end at
 * the path, a later comparator in the list is asked only about rows whose paths are the same too.
 * Name comparisons share one collator, cached behind a lock and replaced when the locale changes.
 */
#include "model/StorageToolsSorting.h"

#include "support/NaturalOrder.h"
#include "support/TextLocale.h"

#include <algorithm>
#include <mutex>

namespace korvane::app {

namespace {

// The file manager's order of names in the current locale; one collator per
// locale, kept.
NaturalOrder currentNames()
{
    // Guards the cached pair, which threads sorting at the same time would otherwise read and
    // replace together. The order is copied out while the lock is held, so a caller keeps its own
    // even if the cache changes afterwards.
    static std::mutex mutex;
    static std::optional<std::pair<TextLocale, NaturalOrder>> cached;
    const TextLocale locale = TextLocale::current();
    const std::lock_guard lock(mutex);
    // Only the latest locale's order is held: going from one locale to another and back builds it
    // twice more.
    if (!cached || cached->first != locale) {
        cached.emplace(locale, NaturalOrder(locale));
    }
    return cached->second;
}

// Flips a decided result for the reverse order. The callers pass it only what the field itself
// decided, never a fallback.
std::weak_ordering applying(SortOrder order, std::weak_ordering result)
{
    if (order == SortOrder::forward || result == std::weak_ordering::equivalent) {
        return result;
    }
    return result == std::weak_ordering::less ? std::weak_ordering::greater
                                              : std::weak_ordering::less;
}

std::weak_ordering plain(const std::string& left, const std::string& right)
{
    return left.compare(right) < 0   ? std::weak_ordering::less
           : left.compare(right) > 0 ? std::weak_ordering::greater
                                     : std::weak_ordering::equivalent;
}

// "/a/b.txt" gives "b.txt"; a path without a slash is returned whole.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/" rather than an empty string, and "a" gives an empty string.
std::string parentPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Undated rows after dated ones, in both orders (returned without the order).
std::optional<std::weak_ordering> datesFirst(const std::optional<Date>& left,
                                             const std::optional<Date>& right)
{
    if (!left && right) {
        return std::weak_ordering::greater;
    }
    if (left && !right) {
        return std::weak_ordering::less;
    }
    // Both are dated or both are undated. A caller that has already ruled out two undated rows may
    // therefore read both dates.
    return std::nullopt;
}

std::weak_ordering chronological(Date left, Date right)
{
    return left.secondsSince1970 < right.secondsSince1970   ? std::weak_ordering::less
           : left.secondsSince1970 > right.secondsSince1970 ? std::weak_ordering::greater
                                                            : std::weak_ordering::equivalent;
}

template <class T> std::weak_ordering numeric(T left, T right)
{
    return left < right ? std::weak_ordering::less
           : right < left ? std::weak_ordering::greater
                          : std::weak_ordering::equivalent;
}

} // namespace

std::weak_ordering ApplicationComparator::compare(const InstalledApplication& left,
                                                  const InstalledApplication& right) const
{
    const NaturalOrder names = currentNames();
    std::weak_ordering result = std::weak_ordering::equivalent;
    switch (field) {
    case Field::name:
        result = names.compare(left.name, right.name);
        break;
    case Field::size:
        result = numeric(left.totalBytes(), right.totalBytes());
        break;
    case Field::lastUsed:
        // Two undated rows skip this block and stay equivalent, so their names decide.
        if (left.lastUsed || right.lastUsed) {
            if (const auto undated = datesFirst(left.lastUsed, right.lastUsed)) {
                // Returned past applying(), which would otherwise bring undated rows to the top in
                // the reverse order.
                return *undated;
            }
            result = chronological(*left.lastUsed, *right.lastUsed);
        }
        break;
    }
    if (result != std::weak_ordering::equivalent) {
        return applying(order, result);
    }
    // Names break ties forwards even when the field is reversed: with the largest first, two
    // applications of equal size still list "Alpha" before "Beta".
    if (const auto byName = names.compare(left.name, right.name);
        byName != std::weak_ordering::equivalent) {
        return byName;
    }
    // A plain comparison of the characters separates paths of applications whose names the natural
    // order finds the same.
    return plain(left.path, right.path);
}

std::weak_ordering LargestFileComparator::compare(const LargestFileItem& left,
                                                  const LargestFileItem& right) const
{
    const NaturalOrder names = currentNames();
    std::weak_ordering result = std::weak_ordering::equivalent;
    switch (field) {
    case Field::name:
        result = names.compare(lastComponent(left.url), lastComponent(right.url));
        break;
    case Field::location:
        result = names.compare(parentPath(left.url), parentPath(right.url));
        // Within one folder the names run forwards in both orders, so this result too is returned
        // without the direction.
        if (result == std::weak_ordering::equivalent) {
            const auto byName = names.compare(lastComponent(left.url), lastComponent(right.url));
            if (byName != std::weak_ordering::equivalent) {
                return byName;
            }
        }
        break;
    case Field::size:
        result = numeric(left.allocatedBytes, right.allocatedBytes);
        break;
    case Field::modified:
        if (left.modified || right.modified) {
            if (const auto undated = datesFirst(left.modified, right.modified)) {
                return *undated;
            }
            result = chronological(*left.modified, *right.modified);
        }
        break;
    }
    if (result != std::weak_ordering::equivalent) {
        return applying(order, result);
    }
    // Names that differ only in letter case, or equal names in different folders, are told apart
    // here by the full path.
    return plain(left.url, right.url);
}

namespace {
template <class Item, class Comparator>
void sortBy(std::vector<Item>& items, const std::vector<Comparator>& order)
{
    // The lambda must be a strict ordering, so a full tie answers false both ways round; the
    // stable sort then leaves such rows in the order they came in. An empty comparator list
    // changes nothing.
    std::stable_sort(items.begin(), items.end(), [&order](const Item& a, const Item& b) {
        for (const Comparator& comparator : order) {
            const auto result = comparator.compare(a, b);
            if (result != std::weak_ordering::equivalent) {
                return result == std::weak_ordering::less;
            }
        }
        return false;
    });
}
} // namespace

void sortApplications(std::vector<InstalledApplication>& applications,
                      const std::vector<ApplicationComparator>& order)
{
    sortBy(applications, order);
}

void sortLargestFiles(std::vector<LargestFileItem>& files,
                      const std::vector<LargestFileComparator>& order)
{
    sortBy(files, order);
}

} // namespace korvane::app
