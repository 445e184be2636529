#include "tools/ApplicationsPage.h"

#include "components/CardTable.h"
#include "components/Components.h"
#include "components/PinnedBar.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/ExploreWidgets.h"
#include "tools/ToolIcons.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

std::string reviewUninstall()
{
    return localized("Review Uninstall…", "Opens the uninstall review of an application");
}

// What an empty measurement says: where it looked and what it lists there.
std::string noApplicationsText()
{
    return localized("No applications were found in the Applications folders.",
                     "Applications empty table") +
           "\n" + applicationPlacesText() + "\n" +
           localized("Korvane lists the self-contained apps (AppImage files) in these folders and "
                     "the apps that Flatpak, Snap and the system's package manager installed. It "
                     "never moves the files of those package managers' apps: each removes its own.",
                     "Applications empty table: what is listed");
}

} // namespace

// --- Table model -------------------------------------------------------------------

ApplicationsTableModel::ApplicationsTableModel(StorageToolsModel& tools, QObject* parent)
    : QAbstractTableModel(parent)
    , m_tools(tools)
{
    reload();
}

void ApplicationsTableModel::reload()
{
    beginResetModel();
    m_applications = m_tools.visibleApplications();
    m_now = SystemClock().now();
    endResetModel();
}

int ApplicationsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_applications.size());
}

int ApplicationsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

int ApplicationsTableModel::rowOf(const std::string& path) const
{
    for (std::size_t row = 0; row < m_applications.size(); ++row) {
        if (m_applications[row].path == path) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

QVariant ApplicationsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const InstalledApplication& app = application(index.row());
    switch (index.column()) {
    case name:
        if (role == Qt::DisplayRole) {
            if (const auto tag = packageTagText(app)) {
                return qt(app.name + "   " + *tag);
            }
            return qt(app.isSystemApplication
                          ? app.name + "   " + localized("Part of macOS", "Applications tag")
                          : app.name);
        }
        if (role == Qt::ToolTipRole) {
            return qt(app.bundleIdentifier);
        }
        if (role == Qt::DecorationRole) {
            return applicationIcon(app.path, m_tools.isDemo());
        }
        break;
    case size:
        if (role == Qt::DisplayRole) {
            return qt(ByteFormat::string(app.totalBytes()));
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        break;
    case lastUsed:
        if (role == Qt::DisplayRole) {
            return qt(relativeDayText(app.lastUsed, m_now));
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant ApplicationsTableModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case name:
        return qt(localized("Name", "Applications column"));
    case size:
        return qt(localized("Size", "Applications column"));
    case lastUsed:
        return qt(localized("Last used", "Applications column"));
    default:
        return {};
    }
}

ApplicationComparator ApplicationsTableModel::comparatorOf(int column)
{
    using Field = ApplicationComparator::Field;
    switch (column) {
    case name:
        return {Field::name, SortOrder::forward};
    case lastUsed:
        return {Field::lastUsed, SortOrder::reverse};
    default:
        return {Field::size, SortOrder::reverse};
    }
}

// --- Page --------------------------------------------------------------------------

ApplicationsPage::ApplicationsPage(StorageToolsModel& tools, QWidget* parent)
    : QWidget(parent)
    , m_tools(tools)
{
    setObjectName("applications.page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QPushButton* measure =
        makeScanButton(m_tools, localized("Measure Applications", "Applications start button"),
                       "applications.measure", [this] { m_tools.measureApplications(false); },
                       true);
    m_start = makeExploreStartPage(
        m_tools, StorageToolSection::applications,
        localized("See each app’s storage use", "Applications start page title"),
        {localized("Korvane measures each app, with the data and caches kept in folders named "
                   "after it.",
                   "Applications start page")},
        ExploreStartFolder{localized("Applications folders", "Explore start folder"),
                           applicationPlacesText(),
                           localized("AppImage files in the Applications folder of your Home "
                                     "folder and in /Applications, including those inside "
                                     "folders up to three levels down; the apps Flatpak "
                                     "installed for you and for the system; snaps; and the "
                                     "apps of the system's packages that the desktop's menus "
                                     "show",
                                     "Where Korvane looks for apps on Linux")},
        applicationsReviewNote(), {measure});
    m_start->setParent(this);
    layout->addWidget(m_start);
    buildResults();
    layout->addWidget(m_results);

    connect(&tools, &StorageToolsModel::applicationsChanged, this, [this] { refresh(); });
    for (auto signal :
         {&StorageToolsModel::applicationSearchChanged, &StorageToolsModel::sortOrderChanged}) {
        connect(&tools, signal, this, [this] { refreshResults(); });
    }
    for (auto signal : {&StorageToolsModel::focusedApplicationIDChanged,
                        &StorageToolsModel::uninstallFlowChanged}) {
        connect(&tools, signal, this, [this] { refreshDetails(); });
    }
    refresh();
}

void ApplicationsPage::buildResults()
{
    auto* column = new QWidget;
    auto* results = new QVBoxLayout(column);
    results->setContentsMargins(24, 12, 24, 16);
    results->setSpacing(12);
    results->addWidget(new ExploreNotice(m_tools, StorageToolSection::applications, column));
    m_search = new QLineEdit(column);
    m_search->setObjectName("applications.search");
    m_search->setPlaceholderText(qt(localized("Search applications", "Search field prompt")));
    m_search->setAccessibleName(
        qt(localized("Search installed applications", "Search field label")));
    m_search->setFixedWidth(190);
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_tools.setApplicationSearch(text.toStdString()); });
    QPushButton* refresh = makeScanButton(m_tools, localized("Refresh", "Applications button"),
                                          "applications.refresh",
                                          [this] { m_tools.measureApplications(false); });
    m_header = new ExploreResultsHeader({refresh, m_search}, column);
    results->addWidget(m_header);

    m_rows = new ApplicationsTableModel(m_tools, column);
    m_table = makeExploreTable(m_rows, "applications.table",
                               localized("Installed applications", "Table label"), column);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(ApplicationsTableModel::name, QHeaderView::Stretch);
    header->resizeSection(ApplicationsTableModel::size, 90);
    header->resizeSection(ApplicationsTableModel::lastUsed, 120);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const ApplicationComparator comparator = ApplicationsTableModel::comparatorOf(section);
        std::vector<ApplicationComparator> order = m_tools.applicationSortOrder();
        if (!order.empty() && order.front().field == comparator.field) {
            order.front().order =
                order.front().order == SortOrder::forward ? SortOrder::reverse : SortOrder::forward;
        } else {
            std::erase_if(order, [&](const ApplicationComparator& existing) {
                return existing.field == comparator.field;
            });
            order.insert(order.begin(), comparator);
        }
        m_tools.setApplicationSortOrder(std::move(order));
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !m_reloading) {
                    m_tools.setFocusedApplicationID(m_rows->application(current.row()).path);
                }
            });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            m_tools.revealInFinder(m_rows->application(index.row()).path);
        }
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = m_table->indexAt(point);
        if (!index.isValid()) {
            return;
        }
        const InstalledApplication app = m_rows->application(index.row());
        QMenu menu(m_table);
        QAction* review = menu.addAction(qt(reviewUninstall()));
        review->setEnabled(!app.isSystemApplication && !m_tools.uninstallFlow());
        connect(review, &QAction::triggered, this, [this, app] { m_tools.beginUninstall(app); });
        menu.addSeparator();
        connect(menu.addAction(qt(showInFinderTitle())), &QAction::triggered, this,
                [this, app] { m_tools.revealInFinder(app.path); });
        menu.exec(m_table->viewport()->mapToGlobal(point));
    });
    m_tableArea = new CardTable(m_table, true, column);
    m_tableArea->setObjectName("applications.tableArea");
    results->addWidget(m_tableArea, 1);
    m_empty = new ExploreEmptyTable(column);
    results->addWidget(m_empty);
    m_details = new ExploreDetailsPane(column);
    results->addWidget(m_details);
    results->addStretch(0);
    m_bar = new SelectionBar(reviewUninstall(), "applications.uninstall", [this] {
        if (const auto focused = m_tools.focusedApplication()) {
            m_tools.beginUninstall(*focused);
        }
    });
    m_results = PinnedBar::selectionBar(column, m_bar, this);
}

void ApplicationsPage::refresh()
{
    const bool measured = m_tools.applications().has_value();
    m_start->setVisible(!measured);
    m_results->setVisible(measured);
    refreshResults();
}

void ApplicationsPage::refreshResults()
{
    if (!m_tools.applications()) {
        return;
    }
    // The rows are read again; the focused application stays selected and
    // the search field, its text and its focus are left alone.
    m_reloading = true;
    m_rows->reload();
    if (const auto& focused = m_tools.focusedApplicationID()) {
        const int row = m_rows->rowOf(*focused);
        if (row >= 0) {
            m_table->selectRow(row);
        }
    }
    m_reloading = false;
    if (m_search->text().toStdString() != m_tools.applicationSearch()) {
        m_search->setText(qt(m_tools.applicationSearch()));
    }
    if (const auto& order = m_tools.applicationSortOrder(); !order.empty()) {
        for (int column = 0; column < ApplicationsTableModel::columnCount_; ++column) {
            if (ApplicationsTableModel::comparatorOf(column).field == order.front().field) {
                m_table->horizontalHeader()->setSortIndicator(
                    column, order.front().order == SortOrder::forward ? Qt::AscendingOrder
                                                                      : Qt::DescendingOrder);
            }
        }
    }
    const auto& result = *m_tools.applications();
    const auto total = static_cast<std::int64_t>(result.applications.size());
    const auto shown = static_cast<std::int64_t>(m_rows->rowCount());
    std::vector<ExploreHeaderNote> notes;
    if (const auto unmeasured = unmeasuredApplicationsText(result.unreadableCount)) {
        notes.push_back({*unmeasured,
                         localized("These apps couldn't be read or have no bundle identifier, so "
                                   "their size is unknown.",
                                   "Applications note"),
                         std::nullopt});
    }
    m_header->set(applicationCountText(shown, total),
                  applicationSizesNoteText(result.applications),
                  std::nullopt, notes);

    const std::string search =
        QString::fromStdString(m_tools.applicationSearch()).trimmed().toStdString();
    m_tableArea->setVisible(shown > 0);
    m_empty->setVisible(shown == 0);
    if (total == 0) {
        m_empty->setText(noApplicationsText());
    } else if (shown == 0) {
        m_empty->setText(
            localized("No applications match “%@”.", "Applications search miss", {search}));
    } else {
        const int natural = naturalTableHeight(static_cast<int>(shown));
        m_tableArea->setMinimumHeight(std::min(natural, naturalTableHeight(0) + 130));
        m_tableArea->setMaximumHeight(natural);
    }
    refreshDetails();
}

void ApplicationsPage::refreshDetails()
{
    const auto focused = m_tools.focusedApplication();
    m_bar->setSummary(applicationSelectionText(focused));
    m_bar->setActionEnabled(focused && !focused->isSystemApplication && !m_tools.uninstallFlow());
    m_details->setVisible(m_rows->rowCount() > 0);
    if (!focused) {
        m_details->showHint(localized(
            "Click an app to see what its size is made of and when you last used it.",
            "Applications details hint"));
        return;
    }
    const std::string path = focused->path;
    std::vector<std::string> lines{applicationSizeBreakdownText(*focused),
                                   lastUsedText(focused->lastUsed)};
    if (const auto removal = packageRemovalText(*focused)) {
        lines.push_back(*removal);
    }
    m_details->showDetails(
        {focused->name,
         focused->version ? std::optional<std::string>(localized(
                                "Version %@", "An app's version number", {*focused->version}))
                          : std::nullopt,
         path,
         lines,
         {},
         std::nullopt,
         showInFinderTitle()},
        [this, path] { m_tools.revealInFinder(path); });
}

} // namespace korvane::app
