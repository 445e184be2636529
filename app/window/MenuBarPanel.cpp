/*
 * Builds the tray popup's widgets, fills them from a MenuBarPresentation and keeps the window
 * beside the tray icon. build() makes the widgets without live data and refresh() fills them, so a
 * refresh() follows both in the constructor and after a text-size change. refresh() ends in
 * showSearchResults(), which fills the result rows and adjusts the size; when that resizes a
 * visible panel, resizeEvent() moves it through place(). The result rows depend on
 * m_actionsAllowed and on the search field's visibility, which refresh() settles first. Clicks act
 * on the model, looked up through m_source each time, or on m_source's callbacks.
 */
#include "window/MenuBarPanel.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/StorageBar.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "window/FreeSpaceText.h"
#include "window/RelativeTimeText.h"

#include <QApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

namespace {

// The panel shows at most this many groups (MenuBarPresentation's top three).
constexpr std::size_t groupRows = 3;

QLabel* secondary(const std::string& text, double size, QWidget* parent)
{
    auto* label = plainLabel(text, size, std::nullopt, parent);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

// Turns a widget into a clickable row. `content` may come without a parent, as both callers pass
// it: from here on it belongs to the button and is deleted with it.
QPushButton* rowButton(QWidget* content, const char* identifier, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    if (identifier)
        button->setObjectName(identifier);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    content->setParent(button);
    layout->addWidget(content);
    // A QPushButton works out its size hint from its own text and icon, not from a layout inside
    // it, so the height is set by hand: content 18 high gives 18 + 4 = 22, the 4 being the
    // layout's margins of 2 above and 2 below.
    button->setMinimumHeight(content->sizeHint().height() + 4);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

} // namespace

// The order matters: the timer exists before the first refresh(), which may start it, and the
// search field before the first build(), which puts it into the column.
MenuBarPanel::MenuBarPanel(Source source, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_source(std::move(source))
{
    setObjectName("menuBar.panel");
    setFrameShape(QFrame::StyledPanel);
    m_clock = new QTimer(this);
    m_clock->setSingleShot(true);
    // The timer fires once and refresh() starts it again for the next change. If it fires while
    // the panel is hidden it stays stopped, and the refresh in openAt() starts it again.
    connect(m_clock, &QTimer::timeout, this, [this] {
        if (isVisible())
            refresh();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    // The search field lives across rebuilds: its text is the panel's own state.
    m_search = new QLineEdit(this);
    m_search->setObjectName("menuBar.appSearch");
    m_search->setPlaceholderText(qt(localized("Find an app…", "Menu-bar panel search field")));
    m_search->setClearButtonEnabled(true);
    // textEdited comes from the user's edits only, so a setText() from code would not start a
    // measurement.
    connect(m_search, &QLineEdit::textEdited, this, [this] { queryEdited(); });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        build();
        refresh();
    });
    build();
    refresh();
}

// The left label takes all the stretch, which pushes the right one to the far end of the row. With
// a null `parent` the row has no owner until the caller gives it one, as build() does through
// rowButton().
MenuBarPanel::TwoSided MenuBarPanel::makeTwoSided(QWidget* parent, const char* identifier)
{
    TwoSided made;
    made.row = new QWidget(parent);
    if (identifier)
        made.row->setObjectName(identifier);
    auto* layout = new QHBoxLayout(made.row);
    layout->setContentsMargins(0, 0, 0, 0);
    made.left = plainLabel({}, 13, std::nullopt, made.row);
    layout->addWidget(made.left, 1);
    made.right = plainLabel({}, 13, std::nullopt, made.row);
    setTextColor(made.right, Palette::secondaryText(currentAppearance()));
    layout->addWidget(made.right);
    return made;
}

void MenuBarPanel::build()
{
    // The search field stays; everything else is made afresh.
    if (m_content) {
        // Adding the field to the column made it a child of m_content, so deleting the old content
        // would delete the field and its text too. It is moved out first and joins the new column
        // further down.
        m_search->setParent(this);
        // The deletion waits for the event loop, and until then the old content is still in the
        // outer layout; hidden, it takes up no room beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // The remembered result describes rows in the old m_results. If it were kept,
    // fillSearchResults() would find nothing changed and leave the new, empty container without
    // rows.
    m_shownResults.reset();
    const Appearance a = currentAppearance();
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout()->addWidget(m_content);

    m_demo = secondary(localized("Demo Mode · sample data", "Menu-bar panel in Demo Mode"), 10,
                       m_content);
    m_demo->setObjectName("menuBar.demo");
    column->addWidget(m_demo);

    m_message = plainLabel({}, 13, std::nullopt, m_content);
    m_message->setObjectName("menuBar.message");
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    m_header = new QWidget(m_content);
    m_header->setObjectName("menuBar.header");
    auto* headerColumn = new QVBoxLayout(m_header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(2);
    m_free = plainLabel({}, 13, std::nullopt, m_header);
    applyBigNumberStyle(m_free);
    headerColumn->addWidget(m_free);
    m_used = secondary({}, 13, m_header);
    headerColumn->addWidget(m_used);
    m_purgeable = secondary({}, 10, m_header);
    m_purgeable->setToolTip(qt(
        localized("Purgeable space is room macOS frees by itself when it needs it: local Time "
                  "Machine snapshots, iCloud files it can download again and some caches. System "
                  "Settings counts it as free, so it shows a bigger number.",
                  "Help for the purgeable-space line")));
    headerColumn->addWidget(m_purgeable);
    column->addWidget(m_header);

    m_bar = new StorageBar(m_content);
    m_bar->setObjectName("menuBar.storageBar");
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_bar);

    // These are plain pointers to labels the old content owns; dropping them here keeps refresh()
    // from writing to widgets that are about to be deleted.
    m_groups.clear();
    for (std::size_t i = 0; i < groupRows; ++i) {
        m_groups.push_back(makeTwoSided(m_content, "menuBar.group"));
        column->addWidget(m_groups.back().row);
    }

    // Made without a parent because rowButton() takes the row over just below. The struct keeps
    // the label pointers, so refresh() can change the amount inside the button.
    m_cleanUpLine = makeTwoSided(nullptr, nullptr);
    setTextColor(m_cleanUpLine.left, Palette::accentText(a));
    setTextColor(m_cleanUpLine.right, Palette::accentText(a));
    m_cleanUpLine.left->setText(qt(localized("Ready to clean up", "Menu-bar panel shortcut")));
    m_cleanUp = rowButton(m_cleanUpLine.row, "menuBar.cleanUp", m_content);
    m_cleanUp->setAccessibleDescription(qt(localized("Opens Clean Up", "Accessibility hint")));
    // The model is looked up at the click, not kept from build(), as there may be none. The main
    // window opens either way.
    connect(m_cleanUp, &QPushButton::clicked, this, [this] {
        if (AppModel* m = m_source.model ? m_source.model() : nullptr) {
            m->setSelection(SidebarItem::plan);
            m->setPath({});
        }
        openMain();
    });
    column->addWidget(m_cleanUp);

    m_status = secondary({}, 10, m_content);
    m_status->setObjectName("menuBar.status");
    column->addWidget(m_status);

    column->addWidget(m_search);
    m_results = new QWidget(m_content);
    m_results->setObjectName("menuBar.results");
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(12);
    column->addWidget(m_results);

    m_update = new QWidget(m_content);
    auto* updateRow = new QHBoxLayout(m_update);
    updateRow->setContentsMargins(0, 0, 0, 0);
    updateRow->setSpacing(8);
    m_updateText = plainLabel({}, 13, std::nullopt, m_update);
    m_updateText->setWordWrap(true);
    updateRow->addWidget(m_updateText, 1);
    auto* install =
        new QPushButton(buttonText(localized("Install…", "Menu-bar panel button")), m_update);
    install->setObjectName("menuBar.installUpdate");
    connect(install, &QPushButton::clicked, this, [this] {
        if (m_source.installUpdate)
            m_source.installUpdate();
        close();
    });
    updateRow->addWidget(install);
    column->addWidget(m_update);

    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QString("background: %1; border: none;").arg(Palette::cardBorder(a).name(QColor::HexArgb)));
    column->addWidget(divider);

    auto* footer = new QWidget(m_content);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    m_scan = new QPushButton(footer);
    m_scan->setObjectName("menuBar.scan");
    connect(m_scan, &QPushButton::clicked, this, [this] {
        AppModel* m = m_source.model ? m_source.model() : nullptr;
        if (!m)
            return;
        // The first scan is a baseline and later ones are quick: hasAnyScan() makes the choice.
        if (userScanRunning(*m))
            m->cancelScan();
        else
            m->startScan(m->hasAnyScan() ? ScanKind::quick : ScanKind::baseline);
        refresh(); // the panel stays open
    });
    footerRow->addWidget(m_scan);
    footerRow->addStretch(1);
    m_open =
        new QPushButton(buttonText(localized("Open Korvane", "Menu-bar panel button")), footer);
    m_open->setObjectName("menuBar.open");
    m_open->setDefault(true);
    connect(m_open, &QPushButton::clicked, this, [this] { openMain(); });
    footerRow->addWidget(m_open);
    column->addWidget(footer);

    m_quit =
        new QPushButton(buttonText(localized("Quit Korvane", "Menu-bar panel button")), m_content);
    m_quit->setObjectName("menuBar.quit");
    m_quit->setFlat(true);
    m_quit->setFont(TextScale::font(12));
    m_quit->setStyleSheet("text-align: left; padding: 0px;");
    setTextColor(m_quit, Palette::accentText(a));
    connect(m_quit, &QPushButton::clicked, this, [this] {
        if (m_source.quit)
            m_source.quit();
        else
            QApplication::quit();
    });
    column->addWidget(m_quit, 0, Qt::AlignLeft);
}

// A scan that started automatically does not count. While one runs, refresh() tells scanControl()
// that no user scan is running, and a click on the scan button does not cancel it.
bool MenuBarPanel::userScanRunning(const AppModel& model) const
{
    return model.scanState().isScanning() && !model.isAutomaticScan();
}

std::optional<HomePresentation::Storage> MenuBarPanel::storageOf(const AppModel& model)
{
    // The home page's storage without a selection: the same parts, System
    // Data breakdown and latest snapshot as Home shows.
    return model.homeStorage({});
}

// Gathers the state into locals first and then writes it to the widgets, showing as well as
// hiding, so a part from an earlier state does not linger. Without a model `ready` stays false,
// which hides the header, bar, groups, clean-up row and search, and the message stands in their
// place.
void MenuBarPanel::refresh()
{
    // The width is fixed by the text size alone, so the adjustSize() at the end changes only the
    // height as lines appear, wrap or go.
    setFixedWidth(menuBarPanelWidth(TextScale::shared().factor()));
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    // Read further down for the clean-up button and again by fillSearchResults(), so it must be
    // settled before both. Without a model it stays false.
    m_actionsAllowed = false;
    std::optional<MenuBarPresentation::ScanControl> control;
    using Kind = MenuBarPresentation::State::Kind;
    bool ready = false;
    bool demo = false;
    std::optional<std::string> message;
    MenuBarPresentation p;
    std::optional<HomePresentation::Storage> storage;

    if (!model) {
        message = localized("Korvane couldn't start. Open it to see why.",
                            "Menu-bar panel when the services failed to start");
    } else {
        MenuBarPresentation::Inputs in;
        in.needsLegalAcceptance = m_source.needsLegalAcceptance && m_source.needsLegalAcceptance();
        in.isDemo = model->services().isDemo;
        in.isLoaded = model->isLoaded();
        in.loadError = model->loadError();
        in.storage = storageOf(*model);
        in.volume = model->currentVolume();
        in.lastCheck = model->latestMeasurementDate();
        in.selectedCleanupBytes = model->selectedPlanBytes();
        storage = in.storage;
        const Date now = wallClockNow();
        const std::string stored = m_source.freeSpaceShows ? m_source.freeSpaceShows()
                                                           : std::string(defaultFreeSpaceShows);
        p = MenuBarPresentation::make(in, freeSpaceStyle(stored), now, TextLocale::current());
        control = MenuBarPresentation::scanControl(p.state, userScanRunning(*model));
        m_actionsAllowed = control->actionsAllowed;
        demo = p.isDemo;
        const auto& scan = model->scanState();
        // Unlike the scan button, this line covers automatic scans as well. A scan that has
        // reported no progress yet passes no fraction, not a fraction of 0.
        const auto statusLine = MenuBarPresentation::scanStatusLine(
            scan.isScanning(),
            scan.progress ? std::optional<double>(scan.progress->fractionCompleted) : std::nullopt);
        switch (p.state.kind) {
        case Kind::blocked:
            message = p.state.message;
            break;
        case Kind::loading:
            message = MenuBarPresentation::loadingText();
            break;
        case Kind::historyUnavailable:
            message = MenuBarPresentation::historyUnavailableText();
            break;
        case Kind::notScanned:
            message = statusLine.value_or(MenuBarPresentation::notScannedText());
            break;
        case Kind::ready:
            ready = true;
            break;
        }
        // A scan's line takes precedence over the time of the last check. Only the ready state
        // shows it here; before the first scan the same line has already gone into the message.
        const auto line = statusLine ? statusLine : p.checkedLine;
        m_status->setVisible(ready && line);
        m_status->setText(qt(line.value_or(std::string())));
        // "Checked … ago" is said again when it changes, as the toolbar says
        // it, while the panel is open.
        if (in.lastCheck)
            m_clock->start(millisecondsUntilAgoChanges(*in.lastCheck, now));
    }
    if (!model)
        m_status->hide();

    m_demo->setVisible(demo);
    m_message->setVisible(message.has_value());
    m_message->setText(qt(message.value_or(std::string())));

    m_header->setVisible(ready);
    m_free->setText(qt(p.freeLine.value_or("")));
    m_used->setText(qt(p.usedLine.value_or("")));
    m_purgeable->setVisible(p.purgeableLine.has_value());
    m_purgeable->setText(qt(p.purgeableLine.value_or("")));
    QString spoken = qt(p.freeLine.value_or("") + ". " + p.usedLine.value_or(""));
    if (p.purgeableLine)
        spoken += ". " + qt(*p.purgeableLine);
    m_header->setAccessibleName(spoken);

    m_bar->setVisible(ready && storage.has_value());
    if (ready && storage)
        m_bar->setStorage(*storage);

    // The rows are fixed in number and only shown or hidden: with two groups in topGroups the rows
    // 0 and 1 are filled and row 2 is hidden, its old texts left in place.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const bool shown = ready && i < p.topGroups.size();
        m_groups[i].row->setVisible(shown);
        if (!shown)
            continue;
        const auto& group = p.topGroups[i];
        m_groups[i].left->setText(qt(group.title));
        m_groups[i].right->setText(qt(group.shown));
        m_groups[i].row->setAccessibleName(qt(group.title + ", " + group.shown));
    }

    m_cleanUp->setVisible(ready && p.cleanUpShown.has_value());
    m_cleanUp->setEnabled(m_actionsAllowed);
    if (p.cleanUpShown)
        m_cleanUpLine.right->setText(qt(*p.cleanUpShown + "  " + symbolGlyph("chevron.right")));

    // Must come before showSearchResults(), which lists nothing while the field is hidden.
    m_search->setVisible(ready);
    if (!ready)
        m_results->hide();

    // Does not depend on `ready` or on a model, so an update can still be installed when the panel
    // shows only a message.
    const auto version = m_source.availableUpdate ? m_source.availableUpdate() : std::nullopt;
    m_update->setVisible(version.has_value());
    if (version)
        m_updateText->setText(
            qt(localized("Korvane %@ is available", "Menu-bar panel; the placeholder is a version",
                         {*version})));

    // While actions are not allowed the scan button disappears, whereas the clean-up row stays and
    // is only disabled.
    m_scan->setVisible(model && control && control->actionsAllowed);
    if (control)
        m_scan->setText(buttonText(control->title));
    showSearchResults();
}

// The first keystroke may start the measurement; the following ones find it as the active tool
// scan and do not start a second. An unset `applications` callback counts as not measured.
void MenuBarPanel::queryEdited()
{
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    if (model && m_search->isVisibleTo(this)) {
        StorageToolsModel& tools = model->storageTools();
        const bool measured = m_source.applications && m_source.applications().has_value();
        if (!measured && !tools.activeScan())
            tools.measureApplications(true);
    }
    showSearchResults();
}

// The size is adjusted even when the rows were kept or hidden, because refresh() may have shown or
// hidden other parts of the panel just before.
void MenuBarPanel::showSearchResults()
{
    fillSearchResults();
    adjustSize();
}

void MenuBarPanel::fillSearchResults()
{
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    // isVisibleTo() asks whether the field would show if the panel did. isVisible() would be false
    // in openAt(), which refreshes before show(), and the results of a query left in the field
    // would be missing. A query of spaces alone counts as empty.
    if (!model || !m_search->isVisibleTo(this) || m_search->text().trimmed().isEmpty()) {
        m_results->hide();
        return;
    }
    m_results->show();
    const auto apps = m_source.applications ? m_source.applications() : std::nullopt;
    const StorageToolsModel& tools = model->storageTools();
    const std::string query = m_search->text().toStdString();
    // Another tool's scan does not count as measuring; only one over the applications does.
    const bool measuring =
        tools.activeScan() && tools.activeScan()->tool == StorageToolSection::applications;
    auto result = MenuBarPresentation::searchMatches(query, apps, measuring);
    // The rows stay while what they show stays (a tool scan's progress).
    if (m_shownResults && m_shownResults->first == m_actionsAllowed &&
        m_shownResults->second == result)
        return;
    // The flag is remembered beside the result because it decides whether the row buttons are
    // enabled: the same matches with a changed flag need new rows.
    m_shownResults = std::make_pair(m_actionsAllowed, result);
    auto* layout = static_cast<QVBoxLayout*>(m_results->layout());
    clearLayout(layout);
    const auto note = [&](const std::string& text) {
        auto* label = secondary(text, 12, m_results);
        label->setObjectName("menuBar.searchMessage");
        layout->addWidget(label);
    };
    if (const auto* message = std::get_if<std::string>(&result.value)) {
        note(*message);
        return;
    }
    const auto& matches = std::get<std::vector<MenuBarPresentation::Match>>(result.value);
    if (matches.empty()) {
        note(localized("No measured app matches.", "Menu-bar panel search"));
        return;
    }
    QFileIconProvider icons;
    for (const auto& match : matches) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(content);
        // The match's id serves as a file path here, to find the icon, and as the key passed to
        // showApplication() below.
        icon->setPixmap(icons.icon(QFileInfo(qt(match.id))).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(plainLabel(match.name, 13, std::nullopt, content), 1);
        row->addWidget(secondary(match.shown, 13, content));
        content->setAccessibleName(qt(match.name + ", " + match.shown));
        auto* button = rowButton(content, "menuBar.appMatch", m_results);
        button->setEnabled(m_actionsAllowed);
        // Copied for the click handler, since `match` refers into the local `result`, which is
        // gone by the time the row is clicked.
        const std::string id = match.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (AppModel* m = m_source.model ? m_source.model() : nullptr)
                m->showApplication(id);
            openMain();
        });
        layout->addWidget(button);
    }
}

void MenuBarPanel::openMain()
{
    if (m_source.openMainWindow)
        m_source.openMainWindow();
    close();
}

// An icon 24 by 24 at (1000, 0) has its centre at (1011, 11). In an area of 1440 by 875 starting
// at (0, 25), the centre is -14 from the top, 888 from the bottom, 1011 from the left and 428 from
// the right, so the top wins. A 300 by 400 panel then starts at (1011 - 150, 24) = (861, 24), and
// the clamp moves it down to (861, 25).
QPoint MenuBarPanel::placement(const QRect& icon, const QSize& size, const QRect& area)
{
    enum class Edge { top, bottom, left, right };
    const QPoint centre = icon.center();
    // How far the icon's centre lies inside each edge (negative: beyond it,
    // in a panel the free area leaves out).
    const int fromTop = centre.y() - area.top();
    const int fromBottom = area.bottom() - centre.y();
    const int fromLeft = centre.x() - area.left();
    const int fromRight = area.right() - centre.x();
    Edge edge = fromTop <= fromBottom ? Edge::top : Edge::bottom;
    const int vertical = std::min(fromTop, fromBottom);
    if (std::min(fromLeft, fromRight) < vertical)
        edge = fromLeft <= fromRight ? Edge::left : Edge::right;

    QPoint at;
    // QRect's bottom() and right() are the last row and column inside the rectangle. Hence the + 1
    // to start just past the icon, and none when the panel ends just before its top or left.
    switch (edge) {
    case Edge::top:
        at = QPoint(centre.x() - size.width() / 2, icon.bottom() + 1);
        break;
    case Edge::bottom:
        at = QPoint(centre.x() - size.width() / 2, icon.top() - size.height());
        break;
    case Edge::left:
        at = QPoint(icon.right() + 1, centre.y() - size.height() / 2);
        break;
    case Edge::right:
        at = QPoint(icon.left() - size.width(), centre.y() - size.height() / 2);
        break;
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. A panel 1600 wide in an area 1440 wide starting at 0 would get the limit -160;
    // the max makes it 0, so the left edge stays in view.
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return at;
}

void MenuBarPanel::place()
{
    // Size changes before the first opening have no icon to go by and leave the position alone.
    if (!m_icon)
        return;
    QRect area = QGuiApplication::primaryScreen()
                     ? QGuiApplication::primaryScreen()->availableGeometry()
                     : QRect(0, 0, 1920, 1080);
    // The primary screen serves only when the icon's centre lies on no screen.
    if (QScreen* screen = QGuiApplication::screenAt(m_icon->center()))
        area = screen->availableGeometry();
    // move() changes the position and not the size, so calling this from resizeEvent() does not
    // set off another resize.
    move(placement(*m_icon, frameGeometry().size(), area));
}

// `icon` is stored first, because a refresh() on a panel that is already open can resize it, and
// resizeEvent() then places it by m_icon.
void MenuBarPanel::openAt(const QRect& icon)
{
    m_icon = icon;
    refresh();
    // The size it will have on screen as far as it can be known now: its
    // layout settled before it is placed. Once shown it is placed again.
    ensurePolished();
    layout()->activate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

// A hidden panel is left where it is, since openAt() and showEvent() place it anyway.
void MenuBarPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (isVisible())
        place();
}

void MenuBarPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    place();
}

} // namespace korvane::app
