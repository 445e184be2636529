#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a terse message when no display can be reached; say how to run
// the program instead.
bool hasDisplay()
{
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs(
            "Korvane needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY "
            "are empty).\nRun it from a desktop session, or under a virtual display: "
            "xvfb-run -a Korvane\n",
            stderr);
        return EXIT_FAILURE;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.resize(1000, 680);
    window.show();
    return QApplication::exec();
}
