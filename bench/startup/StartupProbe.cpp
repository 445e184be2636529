// Linked beside the program's own main() into korvane-bench-startup: ends
// the program as soon as the Home page has painted a scan's figures (the
// free space with the used space beside it), so that the time from exec to
// exit is the time to the first useful Home page. The program itself is
// unchanged; the probe hooks in when the application object is made.

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

namespace {

class ExitAfterHomeFigures : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint ||
            watched->objectName() != QLatin1String("overview.freeSpaceText"))
            return false;
        // The used space stands beside the free space only once a scan's
        // (or a stored snapshot's) figures are there.
        const auto* label = qobject_cast<const QLabel*>(watched);
        if (label && label->text().contains(QLatin1String(" used"))) {
            m_seen = true;
            QTimer::singleShot(0, [] { std::_Exit(EXIT_SUCCESS); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(
        new ExitAfterHomeFigures);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
