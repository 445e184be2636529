#pragma once

// The sidebar column: the product header, the six main places, the drives
// the user follows, and the footer pinned below. Picking a row asks the model
// to navigate (onPick); the highlight is read back from the model
// (setSelectionTag), so menu commands, buttons on pages and the sidebar stay
// in step.

#include "records/Drive.h"
#include "window/SidebarPresentation.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace korvane::app {

class SidebarFooter;

class SidebarView : public QWidget {
public:
    struct DriveRow {
        std::string id;
        std::string name;
        Drive::Kind kind = Drive::Kind::external;
        bool connected = false;
        bool operator==(const DriveRow&) const = default;
    };

    explicit SidebarView(QWidget* parent = nullptr);

    // Highlights the row of `tag` (none: no row; the current row stays,
    // unhighlighted, so that a click on it picks it). Never calls onPick.
    void setSelectionTag(const std::optional<std::string>& tag);
    std::optional<std::string> selectionTag() const;
    // The followed drives, in order; no Drives section when empty.
    void setDrives(const std::vector<DriveRow>& drives);

    SidebarFooter* footer() const { return m_footer; }
    QListWidget* list() const { return m_list; }

    // The person picked a row (mouse or keyboard).
    std::function<void(const SidebarPick&)> onPick;

private:
    void rebuild();
    void applyFonts();

    QListWidget* m_list;
    SidebarFooter* m_footer;
    std::vector<DriveRow> m_drives;
    std::optional<std::string> m_tag;
    bool m_updating = false;
};

} // namespace korvane::app
