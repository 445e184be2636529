/*
 * Splits the search for an icon between two threads. itemIconName reads the disk on a worker and
 * returns plain names, and loadItemIcon posts them to the main thread, where they become a QIcon
 * and the receiver is checked.
 */
#include "history/ItemIcons.h"

#include "model/ModelTask.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>
#include <sys/stat.h>

namespace korvane::app {

std::string itemIconName(const std::string& path)
{
    struct stat status {};
    // lstat does not follow links, so a link whose target is gone still counts as present.
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    if (S_ISDIR(status.st_mode))
        return "inode-directory";
    static const QMimeDatabase types; // thread-safe
    const QMimeType type = types.mimeTypeForFile(QString::fromStdString(path));
    // loadItemIcon splits this at the newline: "video-mp4\nvideo-x-generic" tries the first name,
    // then the second. A folder's name has no newline and so no second choice.
    return type.iconName().toStdString() + "\n" + type.genericIconName().toStdString();
}

void loadItemIcon(QObject* context, std::string path, std::function<void(QIcon)> done)
{
    QPointer<QObject> receiver(context);
    detail::startOnWorkerPool([receiver, path = std::move(path), done = std::move(done)] {
        const std::string names = itemIconName(path);
        detail::postToMainThread([receiver, names, done] {
            if (!receiver)
                return;
            if (names.empty()) {
                done(QIcon());
                return;
            }
            const auto split = names.find('\n');
            const QString name = QString::fromStdString(names.substr(0, split));
            const QString generic = split == std::string::npos
                                        ? QString()
                                        : QString::fromStdString(names.substr(split + 1));
            QIcon icon = QIcon::fromTheme(name);
            if (icon.isNull() && !generic.isEmpty())
                icon = QIcon::fromTheme(generic);
            // A theme without the type's icon: the style's file or folder icon.
            if (icon.isNull())
                icon = QApplication::style()->standardIcon(
                    name == "inode-directory" ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
            done(icon);
        });
    });
}

} // namespace korvane::app
