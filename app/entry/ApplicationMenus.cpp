/*
 * Builds the menu bar once and then keeps its texts and enabled states in step with the controller
 * and the model. context() gathers the current state, menuItems() turns it into a list of items,
 * and refresh() copies that list onto the existing actions when the state differs from the one
 * last shown. A triggered action goes to run(), which works out the list afresh and acts only on
 * an enabled item. followModel() moves the signal connections whenever the controller's model
 * changes.
 */
#include "entry/ApplicationMenus.h"

#include "components/QtText.h"
#include "components/SheetHost.h"
#include "components/TextScale.h"
#include "entry/KorvaneApp.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "services/BundleInfo.h"
#include "support/Localized.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <array>

namespace korvane::app {

namespace {

// The order is a contract: a menu item's legalIndex points into this array, and the titles are
// collected in the same order. Index 1 is the privacy document in both, so a reordering here moves
// titles and documents together.
constexpr std::array<LegalDocument, 6> legalDocuments{
    LegalDocument::terms,    LegalDocument::privacy,     LegalDocument::refunds,
    LegalDocument::security, LegalDocument::legalNotice, LegalDocument::acknowledgements};

// Sections without a tool of their own fall under `other`, so a scan in any section can be
// described to the menus.
ExploreScanTool exploreTool(StorageToolSection section)
{
    switch (section) {
    case StorageToolSection::largestFiles:
        return ExploreScanTool::largestFiles;
    case StorageToolSection::duplicates:
        return ExploreScanTool::duplicates;
    case StorageToolSection::applications:
        return ExploreScanTool::applications;
    case StorageToolSection::trash:
        return ExploreScanTool::trash;
    default:
        return ExploreScanTool::other;
    }
}

// Gives the sidebar page for commands that merely open one. An empty result tells run() to look
// for the command in its own switch instead.
std::optional<SidebarEntry> entryOf(MenuCommand command)
{
    switch (command) {
    case MenuCommand::home:
        return SidebarEntry::today;
    case MenuCommand::whatChanged:
        return SidebarEntry::timeline;
    case MenuCommand::cleanUpPage:
        return SidebarEntry::plan;
    case MenuCommand::exploreStorage:
        return SidebarEntry::explore;
    case MenuCommand::duplicates:
        return SidebarEntry::duplicates;
    case MenuCommand::storageTrends:
        return SidebarEntry::trends;
    default:
        return std::nullopt;
    }
}

} // namespace

// The menu bar is the parent and so deletes this object with itself. The controller is only
// referred to and has to outlive it.
ApplicationMenus::ApplicationMenus(AppController& controller, Scenes scenes, QMenuBar& bar)
    : QObject(&bar)
    , m_controller(controller)
    , m_scenes(std::move(scenes))
{
    // The links and legal titles must be in place before build(), because build() calls context(),
    // which reads them, and the set of actions is fixed from that first list.
    const ProductLinks links = ProductLinks::read();
    m_supportLink = links.support;
    m_releaseNotesLink = links.releaseNotes;
    for (const LegalDocument document : legalDocuments)
        m_legalTitles.push_back(legalDocumentTitle(document));
    build(bar);
    // On either signal the model may be a different one, so the connections are moved first and
    // the items are then read from the new model.
    for (auto changed :
         {&AppController::generationChanged, &AppController::needsLegalAcceptanceChanged}) {
        connect(&controller, changed, this, [this] {
            followModel();
            refresh();
        });
    }
    connect(&controller, &AppController::textSizeChanged, this, [this] { refresh(); });
    // The signals report later changes only; this picks up a model that already exists. The
    // refresh() after it gives the new actions their first enabled state, which build() does not
    // set.
    followModel();
    refresh();
    // A key is matched against the shortcuts after the focused widget was
    // offered it: the enabling is brought up to date first.
    qApp->installEventFilter(this);
}

bool ApplicationMenus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride)
        refresh();
    return QObject::eventFilter(watched, event);
}

MenuContext ApplicationMenus::context() const
{
    MenuContext context;
    AppModel* model = m_controller.model();
    context.hasModel = model != nullptr;
    context.needsLegalAcceptance = m_controller.needsLegalAcceptance();
    // Without a model these fields keep their default values, and only hasModel tells the
    // difference.
    if (model) {
        context.isShowingModal = model->isShowingModal();
        context.isScanning = model->scanState().isScanning();
        context.isAutomaticScan = model->isAutomaticScan();
        context.hasAnyScan = model->hasAnyScan();
        if (const auto& scan = model->storageTools().activeScan()) {
            context.exploreScanTool = exploreTool(scan->tool);
            context.exploreScanPaused = scan->isPaused;
            context.hasActiveExploreScan = true;
        }
    }
    const int size = m_controller.textSize();
    // Size 0 is both the standard and the smallest. At 0 the text can grow but not shrink; at
    // largestTextSize it can shrink but not grow.
    context.canMakeTextBigger = size < AppController::largestTextSize;
    context.canMakeTextSmaller = size > 0;
    context.isStandardTextSize = size == 0;
    const UpdateController& updates = m_controller.updates();
    context.updateMode = updates.mode() == UpdateController::Mode::releasePage
                             ? UpdateMode::releasePage
                             : UpdateMode::unavailable;
    context.canCheckForUpdates = updates.canCheckForUpdates();
    // Read once, when the menus were built: the menus' items stay the same
    // for the whole run.
    context.legalDocumentTitles = m_legalTitles;
    context.hasSupportLink = m_supportLink.has_value();
    context.hasReleaseNotesLink = m_releaseNotesLink.has_value();
    return context;
}

void ApplicationMenus::build(QMenuBar& bar)
{
    QMenu* application = bar.addMenu(qt(localized("Korvane", "Application menu")));
    QMenu* file = bar.addMenu(qt(localized("File", "Menu")));
    QMenu* view = bar.addMenu(qt(localized("View", "Menu")));
    QMenu* storage = bar.addMenu(qt(localized("Storage", "Menu")));
    QMenu* help = bar.addMenu(qt(localized("Help", "Menu")));
    // The return after the switch serves a value outside the enumeration, which would otherwise
    // run off the end of the lambda.
    const auto menuOf = [&](MenuName name) {
        switch (name) {
        case MenuName::application:
            return application;
        case MenuName::view:
            return view;
        case MenuName::storage:
            return storage;
        case MenuName::file:
            return file;
        case MenuName::help:
            return help;
        }
        return help;
    };
    // Actions are made here and nowhere later. An item that menuItems() lists only under some
    // other state would have no action, and refresh() would pass over it, so changing states
    // belong in the enabled flag or the title.
    for (const MenuItem& item : menuItems(context())) {
        QMenu* menu = menuOf(item.menu);
        // A separator is added only below an existing item, so no menu begins with a line.
        if (item.separatorBefore && !menu->isEmpty())
            menu->addSeparator();
        QAction* action = menu->addAction(buttonText(item.title));
        if (!item.shortcut.empty())
            action->setShortcut(QKeySequence(qt(item.shortcut)));
        // Copied out because the list of items is gone after the loop, while the lambda lives as
        // long as the action.
        const MenuCommand command = item.command;
        const int legalIndex = item.legalIndex;
        connect(action, &QAction::triggered, this,
                [this, command, legalIndex] { run(command, legalIndex); });
        // The legal documents share one command, so the index is part of the key; with the command
        // alone each would overwrite the one before.
        m_actions[{command, legalIndex}] = action;
    }
    // The desktop gives no application menu of its own: Settings and Quit
    // stand in it, as users of other desktop applications expect.
    if (!application->isEmpty())
        application->addSeparator();
    m_settings = application->addAction(qt(localized("Settings…", "Menu item")));
    m_settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    // By default Qt guesses a role from an item's text and on macOS may move it to another menu;
    // NoRole keeps the item where it was added.
    m_settings->setMenuRole(QAction::NoRole);
    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_scenes.showSettings)
            m_scenes.showSettings();
    });
    application->addSeparator();
    m_quit = application->addAction(qt(localized("Quit Korvane", "Menu item")));
    // Ctrl+Q itself: the platform's standard Quit key is empty where the
    // desktop's theme follows another keyboard scheme.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::NoRole);
    // Quit quits from every window of the program (Settings, the Legal
    // window) and from every sheet, which carries it: its key works even
    // where a modal dialog blocks the menu bar.
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    SheetHost::carryActions({m_quit});
    connect(m_quit, &QAction::triggered, this, [] { QApplication::quit(); });
    // Opening a menu is a further moment to catch up, needed for state that has no signal
    // connected here, such as whether updates can be checked for.
    for (QMenu* menu : {application, file, view, storage, help})
        connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
}

void ApplicationMenus::followModel()
{
    AppModel* model = m_controller.model();
    // The same model with live connections needs nothing. Connecting again would make each signal
    // refresh the menus twice.
    if (model == m_followedModel && !m_modelConnections.empty())
        return;
    // Connections to the former model are cut before the new ones are made, so its signals no
    // longer reach the menus.
    for (const auto& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_followedModel = model;
    if (!model)
        return;
    // Each connection is remembered as it is made, so that the next change of model can undo
    // exactly these. `auto` lets the model and its storage tools both serve as senders.
    const auto refreshOn = [this](auto* sender, auto signal) {
        m_modelConnections.push_back(connect(sender, signal, this, [this] { refresh(); }));
    };
    // What the items read: the scan (not its progress), whether a scan ran,
    // the modal state, and the Explore scan and its pause.
    for (auto signal : {&AppModel::scanStateChanged, &AppModel::isAutomaticScanChanged,
                        &AppModel::latestScanChanged, &AppModel::snapshotsChanged,
                        &AppModel::isShowingModalChanged})
        refreshOn(model, signal);
    refreshOn(&model->storageTools(), &StorageToolsModel::activeScanChanged);
}

void ApplicationMenus::refresh()
{
    MenuContext now = context();
    // This runs on every shortcut key and menu opening, so an unchanged state ends here without
    // touching an action. Before the first call nothing is stored, the comparison fails and all
    // items are set.
    if (m_shownContext == now)
        return;
    m_shownContext = std::move(now);
    for (const MenuItem& item : menuItems(*m_shownContext)) {
        const auto found = m_actions.find({item.command, item.legalIndex});
        // An item without an action, or whose action has since been deleted, is skipped.
        if (found == m_actions.end() || !found->second)
            continue;
        found->second->setEnabled(item.enabled);
        found->second->setText(buttonText(item.title));
    }
}

// Looks up the action made for this pair in build(); a pair that has none gives null, so callers
// must test the result.
QAction* ApplicationMenus::action(MenuCommand command, int legalIndex) const
{
    const auto found = m_actions.find({command, legalIndex});
    return found == m_actions.end() ? nullptr : found->second.data();
}

bool ApplicationMenus::run(MenuCommand command, int legalIndex)
{
    // The list is computed anew rather than trusting the action's enabled state, which may lag
    // behind. It is kept in a named vector because `item` points into it.
    const std::vector<MenuItem> items = menuItems(context());
    const MenuItem* item = nullptr;
    for (const MenuItem& candidate : items)
        if (candidate.command == command && candidate.legalIndex == legalIndex)
            item = &candidate;
    // False means nothing was done: the command is not in the list, its legal index does not
    // match, or it is disabled at this moment.
    if (item == nullptr || !item->enabled)
        return false;

    // This can be null. The commands that use it rely on the enabled test above, so menuItems()
    // has to keep them disabled while hasModel is false.
    AppModel* model = m_controller.model();
    if (const auto entry = entryOf(command)) {
        model->select(*entry);
        return true;
    }
    switch (command) {
    case MenuCommand::checkForUpdates:
        m_controller.updates().checkForUpdates();
        break;
    case MenuCommand::makeTextBigger:
        m_controller.increaseTextSize();
        break;
    case MenuCommand::makeTextSmaller:
        // One step down, for example from 2 to 1; context() reports canMakeTextSmaller only above
        // 0.
        m_controller.setTextSize(m_controller.textSize() - 1);
        break;
    case MenuCommand::actualSize:
        m_controller.setTextSize(0);
        break;
    case MenuCommand::scanNow:
        model->startScan(model->scanNowKind());
        break;
    case MenuCommand::scanEverything:
        model->startScan(ScanKind::full);
        break;
    case MenuCommand::stopScan:
        model->cancelScan();
        break;
    case MenuCommand::pauseOrResumeScan:
        // One command serves both directions, so the pause flag is read now and not taken from the
        // title last shown: a paused scan resumes, otherwise a pause is requested.
        if (model->storageTools().activeScan() && model->storageTools().activeScan()->isPaused)
            model->storageTools().resumeScan();
        else
            model->storageTools().pauseScan();
        break;
    case MenuCommand::cleanUp:
        model->cleanUpCommand();
        break;
    case MenuCommand::openTrash:
        model->openTrash();
        break;
    case MenuCommand::cleanupHistory:
        model->showActivity(ActivityTab::cleanups);
        break;
    case MenuCommand::exportDiagnosticReport:
        model->requestDiagnosticExport();
        break;
    case MenuCommand::howKorvaneWorks:
        model->openPrivacyAccess();
        break;
    case MenuCommand::legalDocument:
        // With six documents, indexes 0 to 5 pass; -1 and 6 are turned away before the cast to an
        // unsigned type.
        if (legalIndex < 0 || legalIndex >= static_cast<int>(legalDocuments.size()))
            return false;
        // The selection is set before the window is shown, so that it is already in place when the
        // window comes up.
        m_controller.setLegalSelection(legalDocuments[static_cast<std::size_t>(legalIndex)]);
        if (m_scenes.showLegal)
            m_scenes.showLegal();
        break;
    case MenuCommand::support:
    case MenuCommand::releaseNotes: {
        const auto& link = command == MenuCommand::support ? m_supportLink : m_releaseNotesLink;
        // If the link or the handler is missing no page opens, yet the command still counts as run
        // and the result is true.
        if (link && m_scenes.openWebPage)
            m_scenes.openWebPage(*link);
        break;
    }
    // A command with neither a page nor a case of its own is reported as not run, so a new command
    // needs an entry in entryOf() or in this switch.
    default:
        return false;
    }
    return true;
}

} // namespace korvane::app
