/*
 * Finds the application's icon, building the bundled one first because fromTheme takes its
 * fallback ready made.
 */
#include "ApplicationIcon.h"

namespace korvane::app {

QIcon bundledApplicationIcon()
{
    return QIcon(QStringLiteral(":/korvane/icons/app.korvane.Korvane.svg"));
}

QIcon applicationIcon()
{
    return QIcon::fromTheme(QString::fromLatin1(applicationIconName), bundledApplicationIcon());
}

} // namespace korvane::app
