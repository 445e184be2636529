#include "tools/TrashPage.h"

#include "components/Components.h"
#include "components/QtText.h"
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
    for (auto signal : {&StorageToolsModel::trashReportChanged,
                        &StorageToolsModel::activeScanChanged}) {
        connect(&tools, signal, this, queue);
    }
    for (auto signal : {&AppModel::operationsChanged, &AppModel::receiptsChanged})
        connect(&model, signal, this, queue);
    refresh();
}

void TrashPage::refresh()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    StorageToolsModel& tools = m_model.storageTools();
    m_column->addWidget(new ExploreNotice(tools, StorageToolSection::trash));
    m_column->addWidget(makeSummary());
    const TrashPageState state = tools.trashPageState();
    const auto& report = tools.trashReport();
    if (report &&
        (state.kind == TrashPageState::Kind::available ||
         state.kind == TrashPageState::Kind::partiallyAvailable) &&
        (report->locations.size() > 1 || !report->unreadableLocations().empty())) {
        m_column->addWidget(makeLocations());
    }
    m_column->addWidget(makeRecentMoves());
    m_column->addStretch(1);
}

QWidget* TrashPage::makeSummary()
{
    using Kind = TrashPageState::Kind;
    StorageToolsModel& tools = m_model.storageTools();
    const TrashPageState state = tools.trashPageState();

    auto* summary = new QWidget;
    summary->setObjectName("trash.state");
    summary->setAccessibleDescription(qt(state.name()));
    summary->setProperty("trashState", qt(state.name()));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* left = new QWidget(summary);
    left->setObjectName("storageTools.status");
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto& report = tools.trashReport();
    switch (state.kind) {
    case Kind::notScanned:
        column->addWidget(trashTitle(localized("Not measured yet", "Trash page")));
        column->addWidget(secondary(localized("Choose Refresh to measure the Trash.", "Trash page")));
        break;
    case Kind::loading: {
        auto* loading = new QWidget(left);
        loading->setObjectName("trash.loading");
        loading->setMinimumHeight(44);
        auto* line = new QHBoxLayout(loading);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(spinner());
        line->addWidget(secondary(localized("Measuring the Trash…", "Trash page")), 1);
        column->addWidget(loading);
        break;
    }
    case Kind::available:
    case Kind::partiallyAvailable: {
        const bool partial = state.kind == Kind::partiallyAvailable;
        QLabel* size = plainLabel(ByteFormat::total(report->allocatedBytes(),
                                                    !partial && report->sizeIsComplete()));
        applyBigNumberStyle(size);
        size->setObjectName("trash.size");
        column->addWidget(size);
        QLabel* count = secondary(
            trashItemCountText(report->itemCount(), partial, report->sizeIsComplete()) + " · " +
            localized("Checked %@", "When Korvane last measured the Trash, e.g. Checked 2 "
                                    "minutes ago",
                      {relativeTimeText(report->scannedAt, SystemClock().now())}));
        count->setObjectName("trash.count");
        column->addWidget(count);
        column->addWidget(secondary(
            localized("The space comes back when you empty the Trash in Finder.", "Trash page")));
        break;
    }
    case Kind::accessDenied: {
        column->setSpacing(8);
        column->addWidget(trashTitle(
            "\U0001F512 " + localized("macOS limits access to the Trash", "Trash page"),
            "trash.accessDenied"));
        column->addWidget(secondary(
            localized("Korvane couldn't list what's in your Trash, so it can't tell whether the "
                      "Trash is empty. Turn on Full Disk Access for Korvane in System Settings › "
                      "Privacy & Security, then refresh. You can always open the Trash in Finder.",
                      "Trash page"),
            12));
        const auto unreadable = report->unreadableLocations();
        if (!unreadable.empty()) {
            if (const OperationFailure* failure = failureOf(unreadable.front())) {
                QLabel* detail = secondary(failure->technicalDetail(), 10);
                detail->setObjectName("trash.denied.diagnostic");
                detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
                column->addWidget(detail);
            }
        }
        auto* privacy =
            new QPushButton(buttonText(localized("Open Privacy & Security", "Trash page button")));
        privacy->setObjectName("trash.denied.privacy");
        connect(privacy, &QPushButton::clicked, this, [this] { openPrivacy(m_model); });
        column->addWidget(privacy, 0, Qt::AlignLeft);
        break;
    }
    case Kind::confirmedEmpty:
        column->addWidget(trashTitle(localized("The Trash is empty", "Trash page"), "trash.empty"));
        column->addWidget(secondary(localized(
            "Korvane looked in every Trash folder and found nothing waiting to be deleted.",
            "Trash page")));
        break;
    case Kind::failed: {
        auto* failed = new QWidget(left);
        failed->setObjectName("trash.failed");
        auto* lines = new QVBoxLayout(failed);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        QLabel* heading =
            trashTitle("\u26A0 " + localized("Korvane couldn't read the Trash", "Trash page"));
        setTextColor(heading, Palette::amberText(currentAppearance()));
        lines->addWidget(heading);
        QLabel* message = plainLabel(state.message, 12);
        message->setWordWrap(true);
        message->setObjectName("trash.failed.message");
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(message);
        column->addWidget(failed);
        break;
    }
    }
    row->addWidget(left, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (tools.isRemeasuringTrash()) {
        QWidget* busy = spinner();
        busy->setToolTip(qt(localized("Measuring the Trash", "Trash page spinner")));
        busy->setObjectName("trash.remeasuring");
        buttons->addWidget(busy);
    }
    const bool denied = state.kind == Kind::accessDenied;
    auto* refresh = new QPushButton(buttonText(localized("Refresh", "Trash page button")));
    refresh->setObjectName(denied ? "trash.denied.refresh" : "trash.refresh");
    refresh->setEnabled(!tools.activeScan());
    refresh->setToolTip(qt(tools.scanButtonHelp()));
    connect(refresh, &QPushButton::clicked, this, [this] { m_model.storageTools().measureTrash(); });
    buttons->addWidget(refresh);
    auto* open = new QPushButton(buttonText(localized("Open Trash in Finder", "Trash page button")));
    open->setObjectName(denied ? "trash.denied.open" : "trash.open");
    open->setDefault(true);
    open->setToolTip(qt(localized("Finder shows what's in the Trash and empties it. Korvane never "
                                  "empties the whole Trash.",
                                  "Trash page button help")));
    connect(open, &QPushButton::clicked, this, [this] { m_model.storageTools().openTrash(); });
    buttons->addWidget(open);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    return summary;
}

QWidget* TrashPage::makeLocations()
{
    const TrashScanReport& report = *m_model.storageTools().trashReport();
    auto* section = new GroupedSection(localized("Trash folders", "Trash page section"),
                                       std::nullopt, std::nullopt, std::nullopt);
    section->setObjectName("trash.locations");
    for (const TrashLocationReport& location : report.locations) {
        auto* row = new QWidget;
        row->setObjectName("trash.location");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto* names = new QVBoxLayout;
        names->addWidget(plainLabel(location.displayName(), 13, QFont::Medium));
        names->addWidget(secondary(m_model.storageTools().locationName(location.url)));
        line->addLayout(names, 1);
        if (const auto* readable = std::get_if<TrashLocationReport::Readable>(&location.state)) {
            line->addWidget(plainLabel(
                localizedPlural("%lld item", "%lld items", readable->itemCount, "Trash folder row") +
                " · " + ByteFormat::total(readable->allocatedBytes, readable->sizeIsComplete)));
        } else if (const OperationFailure* failure = failureOf(location)) {
            QLabel* problem = plainLabel(failure->localizedDescription + " (" +
                                         failure->technicalDetail() + ")", 12);
            problem->setWordWrap(true);
            setTextColor(problem, Palette::amberText(currentAppearance()));
            line->addWidget(problem, 1);
        }
        section->addRow(row);
    }
    if (!report.unreadableLocations().empty()) {
        // Whether Full Disk Access is on decides whether to offer it.
        const bool granted = m_model.permissions().fullDiskAccess == PermissionStatus::granted;
        const TrashAccessNote note = trashPartialAccessNote(granted);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        QLabel* text = secondary(
            localized("Some Trash folders are hidden from Korvane.", "Trash page note") + " " +
            note.text);
        text->setObjectName("trash.hiddenNote");
        line->addWidget(text, 1);
        if (note.offersFullDiskAccess) {
            auto* privacy =
                new QPushButton(buttonText(localized("Open Privacy & Security", "Trash page button")));
            privacy->setObjectName("trash.partial.privacy");
            connect(privacy, &QPushButton::clicked, this, [this] { openPrivacy(m_model); });
            line->addWidget(privacy);
        }
        section->addRow(row);
    }
    return section;
}

QWidget* TrashPage::makeRecentMoves()
{
    StorageToolsModel& tools = m_model.storageTools();
    const bool denied = tools.trashPageState().kind == TrashPageState::Kind::accessDenied;
    const std::vector<RecentTrashEntry> entries =
        RecentTrashEntries::shown(m_model.recentTrashEntries(), m_model.services().pathContext);
    auto* section =
        new GroupedSection(localized("Recently moved by Korvane", "Trash page section"),
                           std::nullopt, std::nullopt, std::nullopt);
    section->setObjectName("trash.recent");
    if (entries.empty()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        QLabel* none = secondary(
            localized("Nothing Korvane moved to the Trash in the last 30 days.", "Trash page"));
        none->setObjectName("trash.recent.empty");
        line->addWidget(none);
        section->addRow(row);
        return section;
    }
    const Date now = SystemClock().now();
    for (const RecentTrashEntry& entry : entries) {
        auto* row = new QWidget;
        row->setObjectName("trash.recent.entry");
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->addWidget(plainLabel(entry.title, 13, QFont::Medium), 1);
        head->addWidget(secondary(ByteFormat::string(entry.bytes) + " · " +
                                  relativeTimeText(entry.date, now)));
        column->addLayout(head);
        const std::size_t shown = std::min(entry.paths.size(), RecentTrashEntries::shownPathCount);
        for (std::size_t index = 0; index < shown; ++index) {
            const RecentTrashEntry::Path& path = entry.paths[index];
            std::string place = tools.locationName(path.originalPath);
            std::string where;
            if (path.trashPath) {
                where = trashItemPresenceText(tools.trashItemPresence(*path.trashPath), denied);
            } else {
                where = localized("Location not reported", "Trash page: a moved item");
            }
            QLabel* line = secondary(place + " — " + where);
            line->setObjectName("trash.recent.path");
            line->setToolTip(qt(path.originalPath));
            column->addWidget(line);
        }
        if (entry.paths.size() > shown) {
            column->addWidget(secondary(localized("%lld more", "Trash page: paths not listed",
                                                  {static_cast<std::int64_t>(
                                                      entry.paths.size() - shown)})));
        }
        if (entry.operationID) {
            const auto& operations = m_model.operations();
            const auto record =
                std::find_if(operations.begin(), operations.end(),
                             [&](const OperationRecord& r) { return r.id == *entry.operationID; });
            if (record != operations.end() && record->canPutBack()) {
                auto* putBack = new QPushButton(buttonText(localized("Put Back", "Trash page button")));
                putBack->setObjectName("trash.recent.putBack");
                const OperationRecord copy = *record;
                connect(putBack, &QPushButton::clicked, this, [this, copy] {
                    QPointer<AppModel> weak(&m_model);
                    ModelTask::start([weak, copy](std::stop_token) -> QCoro::Task<> {
                        if (weak) {
                            co_await weak->putBackOperation(copy);
                        }
                    });
                });
                column->addWidget(putBack, 0, Qt::AlignLeft);
            }
        }
        section->addRow(row);
    }
    return section;
}

} // namespace korvane::app
