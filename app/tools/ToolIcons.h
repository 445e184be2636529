#pragma once

// The icons of the Explore tables, looked up once per kind and kept for the
// process: a file's type by its lower-cased extension, an application's own.

#include <QIcon>
#include <string>

namespace korvane::app {

QIcon fileTypeIcon(const std::string& path);
QIcon applicationIcon(const std::string& bundlePath, bool isDemo);

} // namespace korvane::app
