#pragma once

// The one way the application writes a whole file it replaces: the user's
// saves (a report, a guide as PDF), its preferences and its search index.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <expected>
#include <optional>

namespace korvane::app {

// Writes `bytes` to `path` through a temporary file beside it that replaces
// the file only once complete and on the disk: a failure leaves the earlier
// file, or none, and no partial one, nor the temporary file. `permissions`,
// when given, are the new file's (set before anything is written);
// otherwise a new file gets the usual ones. The folder must exist. The
// error's text (which may name the path) when it cannot.
std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& bytes,
                                             std::optional<QFileDevice::Permissions> permissions =
                                                 std::nullopt);

} // namespace korvane::app
