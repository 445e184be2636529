// korvane-screenshots: pictures of the program's screens, for reviewing them.
// Runs offscreen with preferences in a temporary folder (never the user's),
// and writes PNGs into the folder given:
//
//   korvane-screenshots OUTPUT_FOLDER
//
// The screens are those of the screen tour (entry/ScreenTour.h): Demo Mode's
// scenarios, the start-up failure window and the live program on a small
// fixture home.

#include "components/ComponentRules.h"
#include "components/ScreenPictures.h"
#include "components/Theme.h"
#include "entry/ScreenTour.h"
#include "model/ModelTask.h"
#include "support/LinuxWording.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

using namespace korvane;
using namespace korvane::app;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    (void)installLinuxWording(); // pictures show what the program shows
    QApplication::setApplicationName("Korvane");
    setAppearanceOverride(Appearance::light);
    setReduceMotionOverride(true);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "korvane-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    FolderPictures pictures(folder.toStdString());
    ScreenTour tour(pictures);
    tour.demo();
    tour.startupFailure();
    tour.live();
    drainWorkerJobs(std::chrono::seconds(10));
    int failures = 0;
    for (const std::string& failure : tour.failures()) {
        std::fprintf(stderr, "korvane-screenshots: %s\n", failure.c_str());
        ++failures;
    }
    // A symbol name without a glyph drew a bullet where an icon belongs.
    for (const std::string& name : symbolNamesWithoutGlyph()) {
        std::fprintf(stderr, "korvane-screenshots: no glyph for the symbol \"%s\"\n", name.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
