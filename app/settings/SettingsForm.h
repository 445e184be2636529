#pragma once

// The grouped form every settings tab is: titled sections of rows on rounded
// surfaces in a scrolling column. A tab shows plain values: it rebuilds its
// rows from a new state, never reading the model itself.

#include "components/Components.h"
#include "components/QtText.h"

#include <QScrollArea>
#include <functional>

class QCheckBox;
class QVBoxLayout;

namespace korvane::app {

class SettingsForm : public QScrollArea {
public:
    explicit SettingsForm(QWidget* parent = nullptr);

protected:
    // Throws the rows away and builds them again with `build`, after the
    // event that asked for it has been handled (a control may be the sender).
    // The focused control (found again by its identifier) and the scroll
    // position survive.
    void rebuild(std::function<void(QVBoxLayout*)> build);
    // Builds at once: for the first state and for tests.
    void rebuildNow(std::function<void(QVBoxLayout*)> build);
    // rebuildNow when `now`, else rebuild.
    void present(std::function<void(QVBoxLayout*)> build, bool now);

private:
    QWidget* m_content = nullptr;
    std::function<void(QVBoxLayout*)> m_pending;
};

// A help text under the control it explains: 10 pt scaled, secondary colour,
// wrapping onto as many lines as it needs.
QLabel* helpText(const std::string& text);
// A row of a title and a trailing control, as a grouped section's row.
QWidget* controlRow(const std::string& title, QWidget* control, const std::string& identifier = {});
// A row with a control alone (a switch whose title is its own).
QWidget* singleRow(QWidget* control);
// A grouped section without header extras.
GroupedSection* section(const std::optional<std::string>& title,
                        const std::optional<std::string>& footer = std::nullopt);
// A check box used as a switch, with its identifier.
QCheckBox* switchControl(const std::string& title, bool on, const std::string& identifier,
                         std::function<void(bool)> changed);

} // namespace korvane::app
