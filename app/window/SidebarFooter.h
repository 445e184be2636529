#pragma once

// The foot of the sidebar: how full the startup disk is and how much is free,
// the Privacy & Access and Settings buttons, and the Demo Mode badge. It does
// not scroll with the list above it.

#include "records/VolumeStats.h"
#include "window/FreeSpaceText.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QGridLayout;

namespace korvane::app {

class SidebarFooter : public QWidget {
public:
    explicit SidebarFooter(QWidget* parent = nullptr);

    // None hides the usage block; the buttons and the badge stay.
    void setVolume(const std::optional<VolumeStats>& volume, FreeSpaceStyle style);
    void setDemo(bool isDemo);

    std::function<void()> onPrivacyAccess;
    std::function<void()> onSettings;

    // Whether the volume's name and the free-space text share one line.
    bool diskLineSideBySide() const { return !m_stacked; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void arrangeDiskLine();
    void applyFonts();

    QWidget* m_usage;
    QGridLayout* m_diskLine;
    QLabel* m_name;
    QLabel* m_free;
    QProgressBar* m_bar;
    QLabel* m_demo;
    bool m_stacked = false;
};

} // namespace korvane::app
