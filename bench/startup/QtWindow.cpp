// The smallest Qt Widgets program that opens one window: a label in a
// window, shown, ended as soon as it has painted. What the start-up
// benchmark compares Korvane's first painted Home page with.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

namespace {

class ExitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == "window.label" &&
            !m_seen) {
            m_seen = true;
            // After this paint has been delivered.
            QTimer::singleShot(0, [] { std::_Exit(EXIT_SUCCESS); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ExitAfterFirstPaint probe;
    application.installEventFilter(&probe);
    QLabel label(QStringLiteral("One window"));
    label.setObjectName(QStringLiteral("window.label"));
    label.resize(1200, 800);
    label.show();
    return QApplication::exec();
}
