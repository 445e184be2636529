#include "tools/TrashPage.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/RecentTrashEntries.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/ExploreWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

namespace {

QLabel* secondary(const std::string& text, double size = 12)
{
    QLabel* label = plainLabel(text, size);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    label->setWordWrap(true);
    return label;
}

QLabel* trashTitle(const std::string& text, const std::string& identifier = {})
{
    QLabel* label = plainLabel(text, 15, QFont::DemiBold);
    label->setWordWrap(true);
    if (!identifier.empty()) {
        label->setObjectName(qt(identifier));
    }
    return label;
}

const OperationFailure* failureOf(const TrashLocationReport& location)
{
    if (const auto* denied = std::get_if<TrashLocationReport::AccessDenied>(&location.state)) {
        return &denied->failure;
    }
    if (const auto* failed = std::get_if<TrashLocationReport::Failed>(&location.state)) {
        return &failed->failure;
    }
    return nullptr;
}

QWidget* spinner()
{
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 8);
    return busy;
}

void openPrivacy(AppModel& model)
{
    model.openSystemSettings(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles",
        localized("Privacy & Security ▸ Full Disk Access",
                  "Path to a pane in macOS System Settings; use the names macOS shows"));
}

} // namespace

TrashPage::TrashPage(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("trash.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(1040, 24, this);
    m_column = page->content();
    outer->addWidget(page);
    StorageToolsModel& tools = model.storageTools();
    m_column->addWidget(new ExploreNotice(tools, StorageToolSection::trash));
    buildSummary(m_column);
    for (QWidget** slot : {&m_locationsSlot, &m_recentSlot}) {
        *slot = new QWidget;
        auto* layout = new QVBoxLayout(*slot);
        layout->setContentsMargins(0, 0, 0, 0);
        m_column->addWidget(*slot);
    }
    m_column->addStretch(1);

    const auto queue = [this] {
        // Several changes of one turn draw once.
        if (m_refreshQueued) {
            return;
        }
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            refresh();
        });
    };
    for (auto signal :
         {&StorageToolsModel::trashReportChanged, &StorageToolsModel::activeScanChanged}) {
        connect(&tools, signal, this, queue);
    }
    for (auto signal :
         {&AppModel::operationsChanged, &AppModel::receiptsChanged, &AppModel::permissionsChanged})
        connect(&model, signal, this, queue);
    refresh();
}

void TrashPage::refresh()
{
    refreshSummary();
    refreshLocations();
    refreshRecentMoves();
}

void TrashPage::buildSummary(QVBoxLayout* pageColumn)
{
    m_summary = new QWidget;
    m_summary->setObjectName("trash.state");
    auto* row = new QHBoxLayout(m_summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* left = new QWidget(m_summary);
    left->setObjectName("storageTools.status");
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto block = [left, column](const char* name, int spacing) {
        auto* widget = new QWidget(left);
        if (name) {
            widget->setObjectName(name);
        }
        auto* lines = new QVBoxLayout(widget);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(spacing);
        column->addWidget(widget);
        return std::pair{widget, lines};
    };

    {
        auto [widget, lines] = block(nullptr, 4);
        m_notScanned = widget;
        lines->addWidget(trashTitle(localized("Not measured yet", "Trash page")));
        lines->addWidget(
            secondary(localized("Choose Refresh to measure the Trash.", "Trash page")));
    }
    {
        m_loading = new QWidget(left);
        m_loading->setObjectName("trash.loading");
        m_loading->setMinimumHeight(44);
        auto* line = new QHBoxLayout(m_loading);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(spinner());
        line->addWidget(secondary(localized("Measuring the Trash…", "Trash page")), 1);
        column->addWidget(m_loading);
    }
    {
        auto [widget, lines] = block(nullptr, 4);
        m_available = widget;
        m_size = plainLabel({});
        applyBigNumberStyle(m_size);
        m_size->setObjectName("trash.size");
        lines->addWidget(m_size);
        m_count = secondary({});
        m_count->setObjectName("trash.count");
        lines->addWidget(m_count);
        lines->addWidget(secondary(
            localized("The space comes back when you empty the Trash in Finder.", "Trash page")));
    }
    {
        auto [widget, lines] = block(nullptr, 8);
        m_denied = widget;
        lines->addWidget(
            trashTitle("\U0001F512 " + localized("macOS limits access to the Trash", "Trash page"),
                       "trash.accessDenied"));
        lines->addWidget(secondary(
            localized("Korvane couldn't list what's in your Trash, so it can't tell whether the "
                      "Trash is empty. Turn on Full Disk Access for Korvane in System Settings › "
                      "Privacy & Security, then refresh. You can always open the Trash in Finder.",
                      "Trash page"),
            12));
        // The system's error behind the refusal, for whoever helps: closed
        // until asked for, and it stays as the user left it while the page
        // follows the model.
        m_deniedDiagnostic = secondary({}, 10);
        m_deniedDiagnostic->setObjectName("trash.denied.diagnostic.detail");
        m_deniedDiagnostic->setFont(monospacedFont(m_deniedDiagnostic->font()));
        m_deniedDiagnostic->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_deniedDisclosure = new SmoothDisclosure(
            plainLabel(localized("Diagnostic details",
                                 "Trash: the system error behind access being denied"),
                       12),
            m_deniedDiagnostic, widget);
        m_deniedDisclosure->setObjectName("trash.denied.diagnostic");
        lines->addWidget(m_deniedDisclosure);
        auto* privacy =
            new QPushButton(buttonText(localized("Open Privacy & Security", "Trash page button")));
        privacy->setObjectName("trash.denied.privacy");
        connect(privacy, &QPushButton::clicked, this, [this] { openPrivacy(m_model); });
        lines->addWidget(privacy, 0, Qt::AlignLeft);
    }
    {
        auto [widget, lines] = block(nullptr, 4);
        m_empty = widget;
        lines->addWidget(trashTitle(localized("The Trash is empty", "Trash page"), "trash.empty"));
        lines->addWidget(secondary(localized(
            "Korvane looked in every Trash folder and found nothing waiting to be deleted.",
            "Trash page")));
    }
    {
        auto [widget, lines] = block("trash.failed", 8);
        m_failed = widget;
        QLabel* heading =
            trashTitle("\u26A0 " + localized("Korvane couldn't read the Trash", "Trash page"));
        setTextColor(heading, Palette::amberText(currentAppearance()));
        lines->addWidget(heading);
        m_failedMessage = plainLabel({}, 12);
        m_failedMessage->setWordWrap(true);
        m_failedMessage->setObjectName("trash.failed.message");
        m_failedMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(m_failedMessage);
        lines->addWidget(secondary(localized(
            "This is not the same as an empty Trash. Open the Trash in Finder to see what's there.",
            "Trash page: under why the Trash couldn't be read")));
    }
    row->addWidget(left, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_remeasuring = spinner();
    m_remeasuring->setToolTip(qt(localized("Measuring the Trash", "Trash page spinner")));
    m_remeasuring->setObjectName("trash.remeasuring");
    buttons->addWidget(m_remeasuring);
    m_refresh = new QPushButton(buttonText(localized("Refresh", "Trash page button")));
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { m_model.storageTools().measureTrash(); });
    buttons->addWidget(m_refresh);
    m_open = new QPushButton(buttonText(localized("Open Trash in Finder", "Trash page button")));
    m_open->setDefault(true);
    m_open->setToolTip(qt(localized("Finder shows what's in the Trash and empties it. Korvane "
                                    "never empties the whole Trash.",
                                    "Trash page button help")));
    connect(m_open, &QPushButton::clicked, this, [this] { m_model.storageTools().openTrash(); });
    buttons->addWidget(m_open);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    pageColumn->addWidget(m_summary);
}

void TrashPage::refreshSummary()
{
    using Kind = TrashPageState::Kind;
    StorageToolsModel& tools = m_model.storageTools();
    const TrashPageState state = tools.trashPageState();
    const auto& report = tools.trashReport();
    m_summary->setAccessibleDescription(qt(state.name()));
    m_summary->setProperty("trashState", qt(state.name()));
    const bool partial = state.kind == Kind::partiallyAvailable;
    const bool shows = state.kind == Kind::available || partial;
    m_notScanned->setVisible(state.kind == Kind::notScanned);
    m_loading->setVisible(state.kind == Kind::loading);
    m_available->setVisible(shows);
    m_denied->setVisible(state.kind == Kind::accessDenied);
    m_empty->setVisible(state.kind == Kind::confirmedEmpty);
    m_failed->setVisible(state.kind == Kind::failed);
    if (shows && report) {
        m_size->setText(
            qt(ByteFormat::total(report->allocatedBytes(), !partial && report->sizeIsComplete())));
        m_count->setText(
            qt(trashItemCountText(report->itemCount(), partial, report->sizeIsComplete()) + " · " +
               localized("Checked %@",
                         "When Korvane last measured the Trash, e.g. Checked 2 minutes ago",
                         {relativeTimeText(report->scannedAt, SystemClock().now())})));
    }
    std::string diagnostic;
    if (state.kind == Kind::accessDenied && report) {
        const auto unreadable = report->unreadableLocations();
        if (!unreadable.empty()) {
            if (const OperationFailure* failure = failureOf(unreadable.front())) {
                diagnostic = failure->technicalDetail();
            }
        }
    }
    m_deniedDiagnostic->setText(qt(diagnostic));
    m_deniedDisclosure->setVisible(!diagnostic.empty());
    m_failedMessage->setText(qt(state.kind == Kind::failed ? state.message : std::string()));

    m_remeasuring->setVisible(tools.isRemeasuringTrash());
    const bool denied = state.kind == Kind::accessDenied;
    m_refresh->setObjectName(denied ? "trash.denied.refresh" : "trash.refresh");
    m_refresh->setEnabled(!tools.activeScan());
    m_refresh->setToolTip(qt(tools.scanButtonHelp()));
    m_open->setObjectName(denied ? "trash.denied.open" : "trash.open");
}

void TrashPage::refreshLocations()
{
    using Kind = TrashPageState::Kind;
    StorageToolsModel& tools = m_model.storageTools();
    const TrashPageState state = tools.trashPageState();
    const auto& report = tools.trashReport();
    std::optional<Locations> wanted;
    if (report && (state.kind == Kind::available || state.kind == Kind::partiallyAvailable) &&
        (report->locations.size() > 1 || !report->unreadableLocations().empty())) {
        Locations locations;
        for (const TrashLocationReport& location : report->locations) {
            LocationRow row{
                location.displayName(), tools.locationName(location.url), {}, {}, false};
            if (const auto* readable =
                    std::get_if<TrashLocationReport::Readable>(&location.state)) {
                row.readable = true;
                row.figures = localizedPlural("%lld item", "%lld items", readable->itemCount,
                                              "Trash folder row") +
                              " · " +
                              ByteFormat::total(readable->allocatedBytes, readable->sizeIsComplete);
            } else if (const OperationFailure* failure = failureOf(location)) {
                row.problem =
                    failure->localizedDescription + " (" + failure->technicalDetail() + ")";
            }
            locations.rows.push_back(std::move(row));
        }
        if (!report->unreadableLocations().empty()) {
            // Whether Full Disk Access is on decides whether to offer it.
            const bool granted = m_model.permissions().fullDiskAccess == PermissionStatus::granted;
            const TrashAccessNote note = trashPartialAccessNote(granted);
            locations.hiddenNote =
                localized("Some Trash folders are hidden from Korvane.", "Trash page note") + " " +
                note.text;
            locations.offersFullDiskAccess = note.offersFullDiskAccess;
        }
        wanted = std::move(locations);
    }
    if (wanted == m_shownLocations) {
        return;
    }
    m_shownLocations = wanted;
    delete m_locations;
    m_locations = nullptr;
    m_locationsSlot->setVisible(wanted.has_value());
    if (!wanted) {
        return;
    }
    m_locations = new GroupedSection(localized("Trash folders", "Trash page section"), std::nullopt,
                                     std::nullopt, std::nullopt, nullptr, m_locationsSlot);
    m_locations->setObjectName("trash.locations");
    for (const LocationRow& location : wanted->rows) {
        auto* row = new QWidget;
        row->setObjectName("trash.location");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(12);
        const Appearance appearance = currentAppearance();
        QLabel* icon =
            location.readable
                ? symbolLabel("checkmark.circle", Palette::secondaryText(appearance), 13, 22)
                : symbolLabel("exclamationmark.circle", Palette::amberText(appearance), 13, 22);
        icon->setObjectName("trash.location.symbol");
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        names->addWidget(plainLabel(location.name, 13, QFont::Medium));
        names->addWidget(secondary(location.place));
        line->addLayout(names, 1);
        if (!location.figures.empty()) {
            line->addWidget(plainLabel(location.figures));
        } else if (!location.problem.empty()) {
            QLabel* problem = plainLabel(location.problem, 12);
            problem->setWordWrap(true);
            setTextColor(problem, Palette::amberText(currentAppearance()));
            line->addWidget(problem, 1);
        }
        m_locations->addRow(row);
    }
    if (wanted->hiddenNote) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        QLabel* text = secondary(*wanted->hiddenNote);
        text->setObjectName("trash.hiddenNote");
        line->addWidget(text, 1);
        if (wanted->offersFullDiskAccess) {
            auto* privacy = new QPushButton(
                buttonText(localized("Open Privacy & Security", "Trash page button")));
            privacy->setObjectName("trash.partial.privacy");
            connect(privacy, &QPushButton::clicked, this, [this] { openPrivacy(m_model); });
            line->addWidget(privacy);
        }
        m_locations->addRow(row);
    }
    m_locationsSlot->layout()->addWidget(m_locations);
}

void TrashPage::refreshRecentMoves()
{
    StorageToolsModel& tools = m_model.storageTools();
    const bool denied = tools.trashPageState().kind == TrashPageState::Kind::accessDenied;
    const std::vector<RecentTrashEntry> entries =
        RecentTrashEntries::shown(m_model.recentTrashEntries(), m_model.services().pathContext);
    const Date now = SystemClock().now();
    std::vector<RecentRow> wanted;
    for (const RecentTrashEntry& entry : entries) {
        RecentRow row;
        // A removal's record (an uninstall, a removal of files) or a
        // clean-up's receipt.
        row.symbol = entry.operationID ? "xmark.app" : "checkmark.circle";
        row.title = entry.title;
        row.historyID = entry.id;
        row.figures = ByteFormat::string(entry.bytes) + " · " + relativeTimeText(entry.date, now);
        const std::size_t shown = std::min(entry.paths.size(), RecentTrashEntries::shownPathCount);
        for (std::size_t index = 0; index < shown; ++index) {
            const RecentTrashEntry::Path& path = entry.paths[index];
            PathLine line;
            line.hasTrashPath = path.trashPath.has_value();
            line.presence =
                path.trashPath
                    ? trashItemPresenceText(tools.trashItemPresence(*path.trashPath), denied)
                    : localized("Location not reported", "Trash page: a moved item");
            line.fullPath = path.trashPath.value_or(path.originalPath);
            line.location = tools.locationName(line.fullPath);
            row.paths.push_back(std::move(line));
        }
        if (entry.paths.size() > shown) {
            row.more = localized("and %lld more", "Trash page: paths not listed",
                                 {static_cast<std::int64_t>(entry.paths.size() - shown)});
        }
        if (entry.operationID) {
            const auto& operations = m_model.operations();
            const auto record =
                std::find_if(operations.begin(), operations.end(),
                             [&](const OperationRecord& r) { return r.id == *entry.operationID; });
            if (record != operations.end() && record->canPutBack()) {
                row.putBackID = *entry.operationID;
            }
        }
        wanted.push_back(std::move(row));
    }
    if (m_shownRecent == wanted) {
        return;
    }
    m_shownRecent = wanted;
    delete m_recent;
    m_recent = new GroupedSection(localized("Recently moved by Korvane", "Trash page section"),
                                  std::nullopt, std::nullopt, std::nullopt, nullptr, m_recentSlot);
    m_recent->setObjectName("trash.recent");
    m_recentSlot->layout()->addWidget(m_recent);
    if (wanted.empty()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        QLabel* none = secondary(
            localized("Nothing Korvane moved to the Trash in the last 30 days.", "Trash page"));
        none->setObjectName("trash.recent.empty");
        line->addWidget(none);
        m_recent->addRow(row);
        return;
    }
    const Appearance appearance = currentAppearance();
    for (const RecentRow& entry : wanted) {
        auto* row = new QWidget;
        row->setObjectName("trash.recent.entry");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 9, 16, 9);
        line->setSpacing(12);
        QLabel* icon = symbolLabel(entry.symbol, Palette::accentText(appearance), 15, 22);
        icon->setObjectName("trash.recent.symbol");
        line->addWidget(icon, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        QLabel* title = plainLabel(entry.title, 13, QFont::Medium);
        title->setWordWrap(true);
        column->addWidget(title);
        // The size and the time stay on one line: wrapped, the row cut
        // their second line off.
        QLabel* figures = secondary(entry.figures);
        figures->setWordWrap(false);
        figures->setObjectName("trash.recent.figures");
        column->addWidget(figures);
        for (const PathLine& path : entry.paths) {
            auto* where = new QHBoxLayout;
            where->setSpacing(4);
            QLabel* presence = plainLabel(path.presence, 10);
            presence->setObjectName("trash.recent.presence");
            setTextColor(presence, path.hasTrashPath ? Palette::secondaryText(appearance)
                                                     : Palette::amberText(appearance));
            where->addWidget(presence);
            QLabel* dot = secondary("·", 10);
            dot->setWordWrap(false);
            where->addWidget(dot);
            QLabel* location = secondary(path.location, 10);
            location->setObjectName("trash.recent.path");
            location->setWordWrap(false);
            location->setTextInteractionFlags(Qt::TextSelectableByMouse);
            location->setToolTip(qt(path.fullPath));
            where->addWidget(location, 1);
            column->addLayout(where);
        }
        if (entry.more) {
            QLabel* more = secondary(*entry.more, 10);
            more->setObjectName("trash.recent.more");
            column->addWidget(more);
        }
        line->addLayout(column, 1);
        line->addSpacing(8);

        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(4);
        if (entry.putBackID) {
            auto* putBack = new QPushButton(buttonText(localized("Put Back", "Trash page button")));
            putBack->setObjectName("trash.recent.putBack");
            connect(putBack, &QPushButton::clicked, this, [this, id = *entry.putBackID] {
                const auto& operations = m_model.operations();
                const auto record =
                    std::find_if(operations.begin(), operations.end(),
                                 [&](const OperationRecord& r) { return r.id == id; });
                if (record == operations.end()) {
                    return;
                }
                QPointer<AppModel> weak(&m_model);
                ModelTask::start([weak, copy = *record](std::stop_token) -> QCoro::Task<> {
                    if (weak) {
                        co_await weak->putBackOperation(copy);
                    }
                });
            });
            buttons->addWidget(putBack, 0, Qt::AlignRight);
        }
        // Every move's record, receipt or not, is in Cleanup History, which
        // opens on that very record.
        auto* details = new QPushButton(buttonText(localized("Details", "Trash page button")));
        details->setObjectName("trash.recent.details");
        connect(details, &QPushButton::clicked, this, [this, id = entry.historyID] {
            m_model.showActivity(ActivityTab::cleanups);
            m_model.setHistorySelection(id);
        });
        buttons->addWidget(details, 0, Qt::AlignRight);
        buttons->addStretch(1);
        line->addLayout(buttons);
        m_recent->addRow(row);
    }
}

} // namespace korvane::app
