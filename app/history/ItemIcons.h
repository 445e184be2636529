#pragma once

// The desktop's icon of a file, found without blocking the main thread: the
// existence test and the content-type lookup run on a worker (a stale network
// mount may hang them); the icon theme is asked on the main thread.

#include <QIcon>
#include <QObject>
#include <functional>
#include <string>

namespace korvane::app {

// Calls `done` on the main thread with the icon of the file at `path` (its
// type's icon from the desktop's icon theme), or a null icon when nothing
// exists there. Nothing is called once `context` is gone.
void loadItemIcon(QObject* context, std::string path, std::function<void(QIcon)> done);

// The icon theme name for the file at `path` (worker-safe): its content
// type's icon name, "inode-directory" for a folder; empty when nothing is there.
std::string itemIconName(const std::string& path);

} // namespace korvane::app
