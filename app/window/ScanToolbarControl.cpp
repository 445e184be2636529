/*
 * Creates the stop button, the scan button and the menu button once, and afterwards only switches
 * which of them are visible. Clicks and menu entries end in onStop or, through scan(), in onScan
 * with the kind of scan wanted; an unset callback makes them do nothing. The menu's entries are
 * widget actions that draw two lines of text, so they handle the mouse and the highlight
 * themselves. The control keeps no scan state besides the current choice, so its owner must call
 * setChoice() whenever that changes.
 */
#include "window/ScanToolbarControl.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "support/Localized.h"
#include "window/SymbolTitle.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace korvane::app {

namespace {

// A menu item with a title and a second, explanatory line.
class TwoLineItem : public QWidget {
public:
    // The action is only borrowed: it owns this widget as its default widget and so outlives it.
    TwoLineItem(const std::string& title, const std::string& detail, QWidgetAction* action)
        : m_action(action)
    {
        setObjectName("toolbar.scanMenuItem");
        setMouseTracking(true);
        // Hover makes Qt repaint the widget when the pointer enters or leaves, which paintEvent()
        // needs to draw and clear its highlight.
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 5, 14, 5);
        column->setSpacing(1);
        column->addWidget(plainLabel(title, 13, std::nullopt, this));
        auto* second = plainLabel(detail, 11, std::nullopt, this);
        setTextColor(second, Palette::secondaryText(currentAppearance()));
        column->addWidget(second);
        setAccessibleName(qt(title));
        setAccessibleDescription(qt(detail));
    }

protected:
    // The widget receives the click in place of the menu, so the action has to be triggered by
    // hand.
    void mouseReleaseEvent(QMouseEvent*) override { m_action->trigger(); }
    void paintEvent(QPaintEvent* event) override
    {
        // The highlight is painted before the child labels, which then draw over it.
        if (underMouse()) {
            QPainter painter(this);
            QColor highlight = palette().color(QPalette::Highlight);
            highlight.setAlphaF(0.18);
            painter.fillRect(rect(), highlight);
        }
        QWidget::paintEvent(event);
    }

private:
    QWidgetAction* m_action;
};

QWidgetAction* twoLineAction(QMenu* menu, const std::string& title, const std::string& detail)
{
    auto* action = new QWidgetAction(menu);
    // The visible texts come from the widget; this gives the action itself a title too.
    action->setText(qt(title));
    action->setDefaultWidget(new TwoLineItem(title, detail, action));
    // An action triggered from inside its widget doesn't close the menu, so the signal does it.
    // Slots run in the order they were connected, so the menu closes before the scan slots that
    // the constructor connects later.
    QObject::connect(action, &QAction::triggered, menu, &QMenu::close);
    menu->addAction(action);
    return action;
}

} // namespace

ScanToolbarControl::ScanToolbarControl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("toolbar.scanControl");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_stop = new QPushButton(
        qt(withSymbol("stop.circle", localized("Stop Scan", "Toolbar button"))), this);
    m_stop->setObjectName("toolbar.stopScan");
    m_stop->setToolTip(qt(localized("Stop the current scan (Ctrl+.)", "Toolbar button help")));
    m_stop->setAccessibleName(qt(localized("Stop Scan", "Toolbar button")));
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });
    row->addWidget(m_stop);

    m_scan = new QPushButton(
        qt(withSymbol("arrow.clockwise", localized("Scan Now", "Toolbar button"))), this);
    m_scan->setObjectName("toolbar.scan");
    m_scan->setToolTip(qt(localized("Scan now (Ctrl+R). Choose Scan Everything (Slower) to include "
                                    "slower locations.",
                                    "Toolbar button help")));
    m_scan->setAccessibleName(qt(localized("Scan Now", "Toolbar button")));
    // The same quick scan as the first menu entry; the full scan can only be reached through the
    // menu.
    connect(m_scan, &QPushButton::clicked, this, [this] { scan(ScanKind::quick); });
    row->addWidget(m_scan);

    m_more = new QToolButton(this);
    m_more->setObjectName("toolbar.scanMenu");
    const QString moreTitle = qt(localized("More Scan Options", "Toolbar menu button"));
    m_more->setText(qt(symbolGlyph("chevron.down")));
    m_more->setToolTip(moreTitle);
    m_more->setAccessibleName(moreTitle);
    // The button has no action of its own, so a press opens the menu at once. The style sheet
    // below hides Qt's own arrow, since the chevron already serves as one.
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    // Parented to the button because setMenu() doesn't take ownership.
    m_menu = new QMenu(m_more);
    m_menu->setObjectName("toolbar.scanMenu.menu");
    m_menu->setAccessibleName(moreTitle);
    auto* quick = twoLineAction(m_menu, localized("Scan Now", "Toolbar scan menu item"),
                                localized("Quick: checks the places Korvane knows",
                                          "Toolbar scan menu: what a quick scan does"));
    quick->setObjectName("toolbar.scanMenu.quick");
    connect(quick, &QAction::triggered, this, [this] { scan(ScanKind::quick); });
    auto* full = twoLineAction(
        m_menu, localized("Scan Everything (Slower)", "Toolbar scan menu item"),
        localized("Full: also measures every folder", "Toolbar scan menu: what a full scan does"));
    full->setObjectName("toolbar.scanMenu.full");
    connect(full, &QAction::triggered, this, [this] { scan(ScanKind::full); });
    m_more->setMenu(m_menu);
    row->addWidget(m_more);

    // m_choice already starts as nothing, but the buttons would still appear along with their
    // parent; this call is what hides them.
    setChoice(ScanToolbarChoice::nothing);
}

void ScanToolbarControl::scan(ScanKind kind)
{
    if (onScan)
        onScan(kind);
}

void ScanToolbarControl::setChoice(ScanToolbarChoice choice)
{
    m_choice = choice;
    // Stop never shows together with the other two, and for nothing all three are hidden. The
    // layout leaves no room for hidden widgets, so the row shrinks to what is visible.
    m_stop->setVisible(choice == ScanToolbarChoice::stopButton);
    m_scan->setVisible(choice == ScanToolbarChoice::scanControls);
    m_more->setVisible(choice == ScanToolbarChoice::scanControls);
}

} // namespace korvane::app
