#include "components/ProminentButton.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>

namespace korvane::app {

void applyProminentButtonStyle(QPushButton& button)
{
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    // A disabled button keeps the shape and loses the fill, as the
    // platform's own prominent buttons do.
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                        " border-radius: 6px; padding: 5px 14px; font-weight: 600; }"
                                        "QPushButton:hover { background-color: %2; }"
                                        "QPushButton:pressed { background-color: %3; }"
                                        "QPushButton:disabled { background-color: %4; color: %5; }")
                             .arg(accent.name(), accent.lighter(110).name(), accent.darker(115).name(),
                                  QApplication::palette().color(QPalette::Button).name(),
                                  QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText).name()));
    button.setProperty("prominent", true);
}

} // namespace korvane::app
