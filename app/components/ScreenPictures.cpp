/*
 * Turns widgets or ready images into PNG files through `written`, while `waitFor` and `settle`
 * pump the event loop by hand so the screens can change between pictures.
 */
#include "components/ScreenPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace korvane::app {

bool ScreenPictures::waitFor(const std::function<bool()>& condition, int limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions queued, so without this, objects given to
        // deleteLater would live on through the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asked once more, since the last pass may have met the condition just as the time ran out.
    return condition();
}

FolderPictures::FolderPictures(std::string folder)
    : m_folder(std::move(folder))
{
}

std::expected<void, std::string> FolderPictures::take(QWidget& widget, const std::string& name)
{
    return written(widget.grab().toImage(), name);
}

std::expected<void, std::string> FolderPictures::takeImage(const QImage& image,
                                                           const std::string& name)
{
    return written(image, name);
}

void FolderPictures::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // With zero milliseconds no event is run at all.
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::expected<void, std::string> FolderPictures::written(const QImage& image,
                                                         const std::string& name) const
{
    const QString path =
        QDir(QString::fromStdString(m_folder)).filePath(QString::fromStdString(name + ".png"));
    // The folder must already exist, as saving creates none; a null image gives the same error as
    // a failed write.
    if (image.isNull() || !image.save(path))
        return std::unexpected("could not write " + path.toStdString());
    std::printf("%s\n", qPrintable(path));
    return {};
}

} // namespace korvane::app
