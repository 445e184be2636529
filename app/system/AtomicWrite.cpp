/*
 * Opens a QSaveFile, sets the permissions if given, writes the bytes and commits; whichever step
 * fails first ends the call with that step's error text.
 */
#include "system/AtomicWrite.h"

#include <QSaveFile>

namespace korvane::app {

std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& bytes,
                                             std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::unexpected(file.errorString());
    }
    if (permissions && !file.setPermissions(*permissions)) {
        // Read before cancelWriting(), which puts its own text in place of this error.
        const QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected(error);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected(error);
    }
    if (!file.commit()) {
        return std::unexpected(file.errorString());
    }
    return {};
}

} // namespace korvane::app
