#pragma once

// Records the URLs Qt is asked to open, in place of the desktop: install it
// with QDesktopServices::setUrlHandler(scheme, &recorder, "open").

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace korvane::app::testing {

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QStringList urls;

public slots:
    void open(const QUrl& url);
};

} // namespace korvane::app::testing
