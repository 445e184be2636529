#pragma once

// The System Data page: what the system counts as System Data, part by part,
// with the bar of its parts, what each part is and what can be done about it.
// Rebuilt from the model whenever the snapshots, the plan or the findings
// change. Selecting a part's line opens its page.
//
// Main thread.

#include "trends/SystemDataPresentation.h"

#include <QWidget>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace korvane::app {

class AppModel;

// The bar of the parts, 14 high, each part's width in proportion to its size.
class SystemDataBar : public QWidget {
public:
    explicit SystemDataBar(SystemDataPresentation::Page page, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SystemDataPresentation::Page m_page;
};

// The colour of a shade in the current appearance.
QColor systemDataColor(SystemDataPresentation::Shade shade);

// A part's line: its swatch (when `showsSwatch`), title, flag, size,
// explanation, detail and change (not its games link, which the page shows
// under it), and a chevron when selecting it opens the
// part's page.
QWidget* systemDataLineLabel(const SystemDataPresentation::Line& line,
                             std::optional<QColor> swatch, bool showsSwatch, bool opens);

// "Let Time Machine thin its snapshots?", not yet shown; deleted on close.
QMessageBox* makeThinConfirmation(QWidget* parent);

class SystemDataView : public QWidget {
public:
    explicit SystemDataView(AppModel& model, QWidget* parent = nullptr);

    // The page shown; none before the first scan.
    const std::optional<SystemDataPresentation::Page>& page() const { return m_page; }
    // "Let Time Machine Thin Them" confirmed.
    void thinSnapshots();

private:
    void refresh();

    AppModel& m_model;
    std::optional<SystemDataPresentation::Page> m_page;
    QVBoxLayout* m_content = nullptr;
};

} // namespace korvane::app
