/*
 * Builds the failure popup, places it centred under its anchor and reports which way on was
 * chosen. The constructor lays out the texts and two buttons; openBelow() then sizes, positions
 * and shows the popup. A click on either button closes it first and then calls the matching
 * callback, if one was set, and Return or Enter takes the same path by clicking the retry button.
 * Closing also deletes the object, so an instance serves one opening and must live on the heap.
 */
#include "window/ScanFailurePopover.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "support/Localized.h"
#include "window/SymbolTitle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

ScanFailurePopover::ScanFailurePopover(const std::string& message, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName("toolbar.scanFailure");
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(320);
    const Appearance a = currentAppearance();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(
        plainLabel(localized("The last scan didn't finish", "Scan failure popover title"), 13,
                   QFont::Bold, this));
    auto* reason = plainLabel(message, 12, std::nullopt, this);
    reason->setObjectName("toolbar.scanFailureMessage");
    reason->setWordWrap(true);
    reason->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextColor(reason, Palette::secondaryText(a));
    column->addWidget(reason);
    auto* note = plainLabel(localized("Earlier results are still shown. If this keeps happening, "
                                      "check Privacy & Access.",
                                      "Scan failure popover"),
                            10, std::nullopt, this);
    note->setWordWrap(true);
    setTextColor(note, Palette::secondaryText(a));
    column->addWidget(note);
    auto* row = new QHBoxLayout;
    auto* privacy = new QPushButton(
        buttonText(localized("Privacy & Access", "Scan failure popover button")), this);
    privacy->setObjectName("toolbar.failurePrivacyAccess");
    privacy->setAutoDefault(false);
    auto* retry = new QPushButton(buttonText(localized("Try Again", "Scan failure popover button")), this);
    retry->setObjectName("toolbar.retryScan");
    retry->setDefault(true);
    row->addWidget(privacy);
    row->addStretch(1);
    row->addWidget(retry);
    column->addLayout(row);
    connect(privacy, &QPushButton::clicked, this, [this] {
        // close() only schedules the deletion for the event loop, so the callback member can still
        // be read after it.
        close();
        if (onPrivacyAccess)
            onPrivacyAccess();
    });
    connect(retry, &QPushButton::clicked, this, [this] {
        close();
        if (onTryAgain)
            onTryAgain();
    });
    setAttribute(Qt::WA_DeleteOnClose);
}

void ScanFailurePopover::openBelow(QWidget* anchor)
{
    adjustSize();
    const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    // Centres the popup on the anchor: one 100 wide at global x 400 has its bottom centre at 450,
    // so a popup 320 wide starts at 450 - 160 = 290.
    move(bottom.x() - width() / 2, bottom.y() + 4);
    show();
    if (auto* retry = findChild<QPushButton*>("toolbar.retryScan"))
        retry->setFocus();
}

void ScanFailurePopover::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action: try again.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog acts on a default button, a QFrame does not, so the key is turned into a click
        // here.
        if (auto* retry = findChild<QPushButton*>("toolbar.retryScan"))
            retry->click();
        return;
    }
    // Passed on so that the base class can still close the popup on Escape.
    QFrame::keyPressEvent(event);
}

} // namespace korvane::app
