/*
 * Works out what the Folders page shows and speaks for each watched path, without a window. rows()
 * calls row() for each path; row() splits the path into components, derives name and place, gives
 * folders inside a Library data root an app label, and then looks for a size. Where the scan has
 * no size, accessNote() supplies the reason, or a text says that measuring is still to come. The
 * path itself stays the row's id and the key into the scan's sizes.
 */
#include "settings/FolderSettingsPresentation.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"

#include <QString>

namespace korvane::app::FolderSettingsPresentation {

namespace {
constexpr std::string_view separator = " \u203A ";

// Splits at slashes and drops empty pieces, so "Pictures//Work/" gives "Pictures" and "Work", and
// an empty path gives nothing. When no slash is left, end is clamped to the path's length, the
// last piece is taken and start moves past the end, which stops the loop.
std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Joins the half-open range from..to, so to must not exceed parts.size(). With "Pictures", "Work",
// "Old" and the range 0 to 2 the result is "Pictures › Work"; an empty range gives an empty
// string.
std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            text += separator;
        text += parts[i];
    }
    return text;
}

std::string inPlace(const std::string& where)
{
    return localized("In %@",
                     "Where a watched folder is; the value is a folder path such as "
                     "'Pictures › Work'",
                     {where});
}

// The Library's application data roots: a watched folder can lie only in
// Application Support (the pin rules refuse the rest of Library and hidden
// folders), but a stored list may name the others.
std::optional<std::string> libraryAppDataRoot(std::string_view path)
{
    const auto root = FolderSizes::libraryArea(path);
    if (root && root->starts_with("Library/"))
        return root;
    return std::nullopt;
}
} // namespace

std::optional<std::string> accessNote(const std::string& path,
                                      const std::optional<FolderSizes>& sizes)
{
    if (!sizes)
        return std::nullopt;
    for (const std::string& unreadable : sizes->unreadable) {
        // An unreadable folder covers itself and what lies below it. The slash test keeps
        // "Documents" from matching "Documents2", while "Documents/Tax" does match.
        if (path != unreadable &&
            !(path.starts_with(unreadable) && path.size() > unreadable.size() &&
              path[unreadable.size()] == '/'))
            continue;
        // The wording depends on the watched path alone, so it makes no difference which matching
        // entry is found first.
        const std::string top = FolderSizes::top(path);
        constexpr const char* comment = "Why a watched folder has no size";
        if (top == "Desktop" || top == "Documents")
            return localized("Needs Full Disk Access", comment);
        if (top == "Downloads")
            return localized("Needs access to your Downloads folder", comment);
        return localized("macOS doesn't let Korvane read it", comment);
    }
    return std::nullopt;
}

Row row(const std::string& path, const std::optional<FolderSizes>& sizes)
{
    Row row;
    row.id = path;
    const std::vector<std::string> c = components(path);
    const std::size_t n = c.size();
    // A path with no components is shown as it stands. One component, "Pictures", lies in the home
    // folder; "Pictures/Work/Old" is named "Old" and placed in "Pictures › Work".
    row.name = n == 0 ? path : c[n - 1];
    row.place = n <= 1 ? localized("In your home folder", "Where a watched folder is")
                       : inPlace(joined(c, 0, n - 1));

    if (const auto root = libraryAppDataRoot(path)) {
        const std::vector<std::string> rootParts = components(*root);
        const std::size_t r = rootParts.size(); // 2: "Library" and the root's own folder
        // A data root watched as a whole has no app folder below it, and c[r] would be out of
        // range, so it keeps the name and place set above.
        if (n > r) {
            const std::string& shelf = rootParts.back(); // "Containers"
            const std::string appFolder = *root + "/" + c[r];
            std::string label = c[r];
            // Labels are looked up by the app's folder, not the watched path, so a folder deep
            // inside still gets its app's label. Without one the folder's own name remains.
            if (sizes && sizes->labels)
                if (const auto found = sizes->labels->find(appFolder);
                    found != sizes->labels->end())
                    label = found->second;
            if (n == r + 1) {
                row.name = label;
                row.place = localized("In Library \u203A %@",
                                      "Where a watched folder is; Library is the macOS folder, "
                                      "the value a folder in it",
                                      {shelf});
            } else {
                // For "Library/Application Support/Foo/Cache/v1", r is 2 and the place becomes
                // "Application Support › Foo › Cache", with Foo replaced by its label if it has
                // one. "Library" is left out and the name stays "v1".
                std::vector<std::string> where{shelf, label};
                where.insert(where.end(), c.begin() + std::ptrdiff_t(r + 1), c.end() - 1);
                row.place = inPlace(joined(where, 0, where.size()));
            }
        }
    }

    // A measured size wins over an access note, even if the folder is also listed as unreadable.
    if (sizes)
        if (const auto found = sizes->bytes.find(path); found != sizes->bytes.end()) {
            row.size = ByteFormat::string(found->second);
            return row;
        }
    // Reached before the first scan, and also when the latest scan holds neither a size nor an
    // access problem for this folder.
    row.size =
        accessNote(path, sizes)
            .value_or(localized("Measured at the next scan", "A watched folder not measured yet"));
    return row;
}

std::vector<Row> rows(const std::vector<std::string>& paths,
                      const std::optional<FolderSizes>& sizes)
{
    std::vector<Row> list;
    list.reserve(paths.size());
    for (const std::string& path : paths)
        list.push_back(row(path, sizes));
    return list;
}

std::string Row::accessibilityLabel(std::string_view languageCode) const
{
    std::string where = place;
    if (TextLanguage::lowercasesCommonNouns(languageCode) && !where.empty()) {
        // Only the first character, whatever its length in UTF-8.
        const QString text = QString::fromStdString(where);
        // QString counts UTF-16 units, so a first character outside the basic plane takes two;
        // cutting after one would split the pair.
        const int first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        where = (text.left(first).toLower() + text.mid(first)).toStdString();
    }
    return localized("%@, %@, %@",
                     "VoiceOver: a watched folder's name, where it is ('in Pictures › Work') and "
                     "its size",
                     {name, where, size});
}

} // namespace korvane::app::FolderSettingsPresentation
