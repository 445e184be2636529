#include "tools/ToolIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <map>

namespace korvane::app {

QIcon fileTypeIcon(const std::string& path)
{
    static std::map<QString, QIcon> cache;
    const QString extension = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (const auto found = cache.find(extension); found != cache.end()) {
        return found->second;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        "file." + (extension.isEmpty() ? QStringLiteral("bin") : extension),
        QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    }
    cache.emplace(extension, icon);
    return icon;
}

QIcon applicationIcon(const std::string& bundlePath, bool isDemo)
{
    static std::map<std::string, QIcon> cache;
    const std::string key = isDemo ? std::string("generic") : bundlePath;
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    QIcon icon = QIcon::fromTheme("application-x-executable");
    if (icon.isNull()) {
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    }
    cache.emplace(key, icon);
    return icon;
}

} // namespace korvane::app
