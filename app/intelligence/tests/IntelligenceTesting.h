#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

namespace korvane::app::intelligence_test {

template <typename T = QWidget> T* find(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromUtf8(name));
}

// Lets queued events (deferred deletions, refreshes) run.
inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every label's text under `root`, joined by line feeds.
inline std::string allText(QWidget* root)
{
    std::string text;
    for (auto* label : root->findChildren<QLabel*>())
        text += label->text().toStdString() + "\n";
    return text;
}

} // namespace korvane::app::intelligence_test
