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
    , m_layout(new QVBoxLayout(this))
{
    setObjectName("applications.page");
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&tools, &StorageToolsModel::applicationsChanged, this, [this] { rebuild(); });
    for (auto signal :
         {&StorageToolsModel::applicationSearchChanged, &StorageToolsModel::sortOrderChanged}) {
        connect(&tools, signal, this, [this] { refreshResults(); });
    }
    for (auto signal : {&StorageToolsModel::focusedApplicationIDChanged,
                        &StorageToolsModel::uninstallFlowChanged}) {
        connect(&tools, signal, this, [this] { refreshDetails(); });
    }
    rebuild();
}

void ApplicationsPage::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        m_resultsColumn = nullptr;
        m_header = nullptr;
        m_tableArea = nullptr;
        m_detailsSlot = nullptr;
        m_search = nullptr;
        m_rows = nullptr;
        m_table = nullptr;
        m_bar = nullptr;
    }
    if (!m_tools.applications()) {
        QPushButton* measure =
            makeScanButton(m_tools, localized("Measure Applications", "Applications start button"),
                           "applications.measure", [this] { m_tools.measureApplications(false); },
                           true);
        m_content = makeExploreStartPage(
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
        m_content->setParent(this);
        m_layout->addWidget(m_content);
        return;
    }
    auto* column = new QWidget;
    m_resultsColumn = new QVBoxLayout(column);
    m_resultsColumn->setContentsMargins(24, 12, 24, 16);
    m_resultsColumn->setSpacing(12);
    m_resultsColumn->addWidget(
        new ExploreNotice(m_tools, StorageToolSection::applications, column));
    m_search = new QLineEdit(column);
    m_search->setObjectName("applications.search");
    m_search->setPlaceholderText(qt(localized("Search applications", "Search field prompt")));
    m_search->setAccessibleName(
        qt(localized("Search installed applications", "Search field label")));
    m_search->setFixedWidth(190);
    m_search->setText(qt(m_tools.applicationSearch()));
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_tools.setApplicationSearch(text.toStdString()); });
    m_rows = new ApplicationsTableModel(m_tools, column);
    m_table = new QTableView(column);
    m_table->setObjectName("applications.table");
    m_table->setAccessibleName(qt(localized("Installed applications", "Table label")));
    m_table->setModel(m_rows);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(
        static_cast<int>(roundHalfAway(24 * TextScale::shared().factor())));
    m_table->setFont(TextScale::font(13));
    m_table->setShowGrid(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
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
                if (current.isValid()) {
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
    m_bar = new SelectionBar(reviewUninstall(), "applications.uninstall", [this] {
        if (const auto focused = m_tools.focusedApplication()) {
            m_tools.beginUninstall(*focused);
        }
    });
    m_content = PinnedBar::selectionBar(column, m_bar, this);
    m_layout->addWidget(m_content);
    m_showsResults = true;
    refreshResults();
}

void ApplicationsPage::refreshResults()
{
    if (!m_resultsColumn || !m_tools.applications()) {
        return;
    }
    m_rows->reload();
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
    if (m_header) {
        m_resultsColumn->removeWidget(m_header);
        m_header->setParent(nullptr);
        // The search field lives on while the header is rebuilt.
        m_search->setParent(m_resultsColumn->parentWidget());
        delete m_header;
    }
    if (m_tableArea) {
        m_resultsColumn->removeWidget(m_tableArea);
        if (m_tableArea->findChild<QTableView*>() == m_table) {
            m_table->setParent(m_resultsColumn->parentWidget());
        }
        delete m_tableArea;
        m_tableArea = nullptr;
    }
    std::vector<ExploreHeaderNote> notes;
    if (const auto unmeasured = unmeasuredApplicationsText(result.unreadableCount)) {
        notes.push_back({*unmeasured,
                         localized("These apps couldn't be read or have no bundle identifier, so "
                                   "their size is unknown.",
                                   "Applications note"),
                         std::nullopt});
    }
    QPushButton* refresh = makeScanButton(m_tools, localized("Refresh", "Applications button"),
                                          "applications.refresh",
                                          [this] { m_tools.measureApplications(false); });
    m_header = makeExploreResultsHeader(applicationCountText(shown, total),
                                        applicationSizesNoteText(result.applications), std::nullopt,
                                        notes, {refresh});
    m_header->layout()->addWidget(m_search);
    m_resultsColumn->insertWidget(1, m_header);

    const std::string search = QString::fromStdString(m_tools.applicationSearch()).trimmed().toStdString();
    if (total == 0) {
        m_tableArea = makeExploreEmptyTable(noApplicationsText());
        // The card keeps its height as its least and grows to fit the
        // wrapped paragraphs at any text size; a centred label is otherwise
        // given the height of its unwrapped text.
        m_tableArea->setMaximumHeight(QWIDGETSIZE_MAX);
        if (auto* label = m_tableArea->findChild<QLabel*>()) {
            label->setMinimumHeight(label->heightForWidth(label->maximumWidth()));
        }
        m_table->hide();
    } else if (shown == 0) {
        m_tableArea = makeExploreEmptyTable(
            localized("No applications match “%@”.", "Applications search miss", {search}));
        m_table->hide();
    } else {
        m_table->show();
        m_tableArea = new CardTable(m_table, true);
        const int natural = naturalTableHeight(static_cast<int>(shown));
        m_tableArea->setMinimumHeight(std::min(natural, naturalTableHeight(0) + 130));
        m_tableArea->setMaximumHeight(natural);
        if (const auto& focused = m_tools.focusedApplicationID()) {
            const int row = m_rows->rowOf(*focused);
            if (row >= 0) {
                m_table->selectRow(row);
            }
        }
    }
    m_tableArea->setObjectName(m_tableArea->objectName().isEmpty() ? "applications.tableArea"
                                                                   : m_tableArea->objectName());
    m_resultsColumn->insertWidget(2, m_tableArea, shown > 0 ? 1 : 0);
    if (!m_detailsSlot) {
        m_detailsSlot = new QVBoxLayout;
        m_resultsColumn->addLayout(m_detailsSlot);
        m_resultsColumn->addStretch(0);
    }
    refreshDetails();
}

void ApplicationsPage::refreshDetails()
{
    if (!m_detailsSlot) {
        return;
    }
    while (QLayoutItem* item = m_detailsSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto focused = m_tools.focusedApplication();
    if (m_bar) {
        m_bar->setSummary(applicationSelectionText(focused));
        m_bar->setActionEnabled(focused && !focused->isSystemApplication &&
                                !m_tools.uninstallFlow());
    }
    if (m_rows->rowCount() == 0) {
        return;
    }
    if (!focused) {
        m_detailsSlot->addWidget(makeExploreDetailsHint(localized(
            "Click an app to see what its size is made of and when you last used it.",
            "Applications details hint")));
        return;
    }
    const std::string path = focused->path;
    std::vector<std::string> lines{applicationSizeBreakdownText(*focused),
                                   lastUsedText(focused->lastUsed)};
    if (const auto removal = packageRemovalText(*focused)) {
        lines.push_back(*removal);
    }
    m_detailsSlot->addWidget(makeExploreDetails(
        focused->name,
        focused->version ? std::optional<std::string>(localized(
                               "Version %@", "An app's version number", {*focused->version}))
                         : std::nullopt,
        path, lines, {},
        std::nullopt, showInFinderTitle(), [this, path] { m_tools.revealInFinder(path); }));
}

} // namespace korvane::app
