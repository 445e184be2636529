#include "model/LocationName.h"

#include "support/Localized.h"
#include "tools/StorageFileSupport.h"

#include <QString>
#include <QStringList>

namespace korvane::app {

namespace {

constexpr std::string_view locationSeparator = " \u203A ";

std::vector<std::string> locationPieces(const std::string& path)
{
    std::vector<std::string> pieces;
    for (const QString& piece : QString::fromStdString(path).split('/', Qt::SkipEmptyParts)) {
        pieces.push_back(piece.toStdString());
    }
    return pieces;
}

bool isAtOrBelow(std::string_view path, std::string_view top)
{
    if (top == "/") {
        return true;
    }
    return path == top ||
           (path.starts_with(top) && path.size() > top.size() && path[top.size()] == '/');
}

} // namespace

std::string joinedWith(std::vector<std::string>::const_iterator begin,
                       std::vector<std::string>::const_iterator end, std::string_view between)
{
    std::string text;
    for (auto piece = begin; piece != end; ++piece) {
        if (piece != begin) {
            text += between;
        }
        text += *piece;
    }
    return text;
}

std::optional<std::string> volumeHolding(std::string_view path,
                                         const std::vector<std::string>& volumes)
{
    const std::string standardized = StorageFileSupport::standardizedPath(std::string(path));
    std::optional<std::string> holding;
    for (const std::string& volume : volumes) {
        const std::string top = StorageFileSupport::standardizedPath(volume);
        if (top == "/" || !isAtOrBelow(standardized, top)) {
            continue;
        }
        if (!holding || top.size() > holding->size()) {
            holding = top;
        }
    }
    return holding;
}

std::string exploreLocationName(const std::string& location, const std::string& home,
                                const std::vector<std::string>& volumes)
{
    const std::string path = StorageFileSupport::standardizedPath(location);
    const std::string homePath = StorageFileSupport::standardizedPath(home);
    if (path == homePath) {
        return localized("Home folder", "The person's home folder, as a location");
    }
    // A volume mounted inside the home is named as a volume.
    const std::optional<std::string> volume = volumeHolding(path, volumes);
    if (!volume && path.starts_with(homePath + "/")) {
        std::vector<std::string> pieces = locationPieces(path.substr(homePath.size() + 1));
        pieces.insert(pieces.begin(),
                      localizedWithKey("location.homeFolder", "Home",
                                       "The person's home folder, first part of a location such "
                                       "as Home › Movies (Finder's name for the home folder)"));
        return joinedWith(pieces.begin(), pieces.end(), locationSeparator);
    }
    if (volume) {
        std::vector<std::string> pieces = locationPieces(path.substr(volume->size()));
        const std::vector<std::string> top = locationPieces(*volume);
        pieces.insert(pieces.begin(), top.back());
        return joinedWith(pieces.begin(), pieces.end(), locationSeparator);
    }
    const std::vector<std::string> pieces = locationPieces(path);
    if (pieces.empty()) {
        return localized("Startup disk", "The top of the startup disk, as a location");
    }
    if (pieces.front() == "Volumes" && pieces.size() > 1) {
        return joinedWith(pieces.begin() + 1, pieces.end(), locationSeparator);
    }
    return joinedWith(pieces.begin(), pieces.end(), locationSeparator);
}

} // namespace korvane::app
