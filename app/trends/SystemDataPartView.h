#pragma once

// The page of one System Data part: its line, its size over the last 30 days
// and its significant changes. Rebuilt from the model when the history, the
// plan or the findings change; an id that names no part, or a part with
// nothing to show, gives the empty state.
//
// Main thread.

#include "trends/SystemDataPresentation.h"

#include <QWidget>
#include <optional>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class SystemDataPartView : public QWidget {
public:
    SystemDataPartView(AppModel& model, std::string partID, QWidget* parent = nullptr);

    // The page shown; none for the empty state.
    const std::optional<SystemDataPresentation::PartPage>& page() const { return m_page; }

private:
    void refresh();

    AppModel& m_model;
    std::string m_partID;
    std::optional<SystemDataPresentation::PartPage> m_page;
    QVBoxLayout* m_content = nullptr;
};

} // namespace korvane::app
