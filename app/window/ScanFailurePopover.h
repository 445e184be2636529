#pragma once

// The popup under the toolbar's "Scan failed" button: why the scan stopped,
// a reassurance, and the ways on (Privacy & Access, Try Again).

#include <QFrame>
#include <functional>
#include <string>

namespace korvane::app {

class ScanFailurePopover : public QFrame {
public:
    ScanFailurePopover(const std::string& message, QWidget* parent = nullptr);

    std::function<void()> onPrivacyAccess;
    std::function<void()> onTryAgain;

    // Opens below `anchor`, its arrow edge at the anchor's bottom.
    void openBelow(QWidget* anchor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvane::app
