#include "tools/LargestFilesPage.h"

#include "components/Components.h"
#include "components/PinnedBar.h"
#include "components/CardTable.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/ExploreWidgets.h"
#include "tools/ToolIcons.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace korvane::app {

// --- Table model -------------------------------------------------------------------

LargestFilesTableModel::LargestFilesTableModel(StorageToolsModel& tools, QObject* parent)
    : QAbstractTableModel(parent)
    , m_tools(tools)
{
    reload();
    connect(&tools, &StorageToolsModel::largestFilesChanged, this, [this] { reload(); });
    connect(&tools, &StorageToolsModel::sortOrderChanged, this, [this] { reload(); });
    for (auto signal :
         {&StorageToolsModel::ticksChanged, &StorageToolsModel::largestFileRemovalFlowChanged}) {
        connect(&tools, signal, this, [this] {
            if (!m_files.empty()) {
                emit dataChanged(index(0, tick), index(rowCount() - 1, tick));
            }
        });
    }
}

void LargestFilesTableModel::reload()
{
    beginResetModel();
    m_files = m_tools.sortedLargestFiles();
    m_risks.clear();
    for (const LargestFileItem& file : m_files) {
        m_risks.push_back(m_tools.largestFileRisk(file));
    }
    m_now = SystemClock().now();
    endResetModel();
}

int LargestFilesTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

int LargestFilesTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

int LargestFilesTableModel::rowOf(const std::string& path) const
{
    for (std::size_t row = 0; row < m_files.size(); ++row) {
        if (m_files[row].url == path) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

QVariant LargestFilesTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const LargestFileItem& item = file(index.row());
    const auto& itemRisk = risk(index.row());
    switch (index.column()) {
    case tick:
        if (role == Qt::CheckStateRole) {
            return m_tools.selectedLargestFileIDs().contains(item.url) ? Qt::Checked
                                                                       : Qt::Unchecked;
        }
        if (role == Qt::ToolTipRole) {
            return qt(itemRisk ? riskTickHelpText(*itemRisk, m_tools.managedPlaceOwner(item.url))
                               : std::string());
        }
        if (role == Qt::AccessibleTextRole) {
            return qt(localized("Select %@ for removal", "Removal tick", {pathName(item.url)}));
        }
        break;
    case name:
        if (role == Qt::DisplayRole) {
            std::string text = pathName(item.url);
            if (itemRisk) {
                text += "   \u26A0 " + title(*itemRisk);
            }
            return qt(text);
        }
        if (role == Qt::ToolTipRole) {
            return qt(item.url);
        }
        if (role == Qt::DecorationRole) {
            return fileTypeIcon(item.url);
        }
        if (role == Qt::ForegroundRole && itemRisk) {
            return Palette::amberText(currentAppearance());
        }
        break;
    case location:
        if (role == Qt::DisplayRole) {
            return qt(m_tools.locationName(parentFolder(item.url)));
        }
        if (role == Qt::ToolTipRole) {
            return qt(parentFolder(item.url));
        }
        break;
    case size:
        if (role == Qt::DisplayRole) {
            return qt(ByteFormat::string(item.allocatedBytes));
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        break;
    case modified:
        if (role == Qt::DisplayRole) {
            return qt(relativeDayText(item.modified, m_now));
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant LargestFilesTableModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case name:
        return qt(localized("Name", "Largest Files column"));
    case location:
        return qt(localized("Location", "Largest Files column"));
    case size:
        return qt(localized("Size", "Largest Files column"));
    case modified:
        return qt(localized("Modified", "Largest Files column"));
    default:
        return {};
    }
}

Qt::ItemFlags LargestFilesTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == tick) {
        flags |= Qt::ItemIsUserCheckable;
        if (risk(index.row()) || m_tools.largestFileRemovalFlow()) {
            flags &= ~Qt::ItemIsEnabled;
        }
    }
    return flags;
}

bool LargestFilesTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != tick || role != Qt::CheckStateRole) {
        return false;
    }
    m_tools.setLargestFileSelected(file(index.row()),
                                   value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

std::optional<LargestFileComparator> LargestFilesTableModel::comparatorOf(int column)
{
    using Field = LargestFileComparator::Field;
    switch (column) {
    case name:
        return LargestFileComparator{Field::name, SortOrder::forward};
    case location:
        return LargestFileComparator{Field::location, SortOrder::forward};
    case size:
        return LargestFileComparator{Field::size, SortOrder::reverse};
    case modified:
        return LargestFileComparator{Field::modified, SortOrder::reverse};
    default:
        return std::nullopt;
    }
}

// --- Page --------------------------------------------------------------------------

LargestFilesPage::LargestFilesPage(StorageToolsModel& tools, std::function<void()> chooseFolder,
                                   QWidget* parent)
    : QWidget(parent)
    , m_tools(tools)
    , m_chooseFolder(std::move(chooseFolder))
{
    setObjectName("largest.page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildStart();
    layout->addWidget(m_start);
    buildResults();
    layout->addWidget(m_results);
    connect(&tools, &StorageToolsModel::largestFilesChanged, this, [this] { refresh(); });
    connect(&tools, &StorageToolsModel::focusChanged, this, [this] { refreshDetails(); });
    for (auto signal :
         {&StorageToolsModel::ticksChanged, &StorageToolsModel::largestFileRemovalFlowChanged}) {
        connect(&tools, signal, this, [this] {
            refreshSelectionBar();
            refreshDetails();
        });
    }
    refresh();
}

void LargestFilesPage::buildStart()
{
    const std::string home = m_tools.homeFolder();
    QPushButton* scan =
        makeScanButton(m_tools, localized("Scan Home Folder", "Largest Files start button"),
                       "largest.scanHome", [this, home] { m_tools.findLargestFiles({home}); },
                       true);
    m_start = makeExploreStartPage(
        m_tools, StorageToolSection::largestFiles,
        localized("Find your largest files", "Largest Files start page title"),
        {exploreScopeNote()},
        ExploreStartFolder{localized("Your Home folder", "Explore start folder"), home,
                           std::nullopt},
        largestFilesReviewNote(), {scan, makeChooseFoldersButton(m_tools, "largest.chooseFolder", m_chooseFolder)});
    m_start->setParent(this);
}

void LargestFilesPage::buildResults()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(new ExploreNotice(m_tools, StorageToolSection::largestFiles, column));
    QPushButton* rescan = makeScanButton(m_tools, localized("Rescan", "Explore button"),
                                         "largest.rescan", [this] { m_tools.rescanLargestFiles(); });
    m_header = new ExploreResultsHeader({rescan, makeChooseFoldersButton(m_tools, "largest.chooseFolder", m_chooseFolder)}, column);
    layout->addWidget(m_header);
    m_empty = new ExploreEmptyTable(column);
    layout->addWidget(m_empty);

    m_rows = new LargestFilesTableModel(m_tools, column);
    m_table = makeExploreTable(m_rows, "largest.table",
                               localized("Largest files", "Table label"));
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(LargestFilesTableModel::tick, QHeaderView::Fixed);
    header->resizeSection(LargestFilesTableModel::tick, 30);
    header->setSectionResizeMode(LargestFilesTableModel::name, QHeaderView::Stretch);
    header->resizeSection(LargestFilesTableModel::location, 220);
    header->resizeSection(LargestFilesTableModel::size, 80);
    header->resizeSection(LargestFilesTableModel::modified, 104);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    const auto showIndicator = [this] {
        const auto& order = m_tools.largestFileSortOrder();
        if (order.empty()) {
            return;
        }
        for (int section = 0; section < LargestFilesTableModel::columnCount_; ++section) {
            const auto comparator = LargestFilesTableModel::comparatorOf(section);
            if (comparator && comparator->field == order.front().field) {
                m_table->horizontalHeader()->setSortIndicator(
                    section, order.front().order == SortOrder::forward ? Qt::AscendingOrder
                                                                       : Qt::DescendingOrder);
            }
        }
    };
    showIndicator();
    connect(header, &QHeaderView::sectionClicked, this, [this, showIndicator](int section) {
        auto comparator = LargestFilesTableModel::comparatorOf(section);
        if (!comparator) {
            return;
        }
        std::vector<LargestFileComparator> order = m_tools.largestFileSortOrder();
        if (!order.empty() && order.front().field == comparator->field) {
            order.front().order =
                order.front().order == SortOrder::forward ? SortOrder::reverse : SortOrder::forward;
        } else {
            std::erase_if(order, [&](const LargestFileComparator& existing) {
                return existing.field == comparator->field;
            });
            order.insert(order.begin(), *comparator);
        }
        m_tools.setLargestFileSortOrder(std::move(order));
        showIndicator();
    });
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        // The focused file stays focused after a new order.
        if (const auto& focused = m_tools.focusedLargestFileID()) {
            const int row = m_rows->rowOf(*focused);
            if (row >= 0) {
                m_table->selectRow(row);
            }
        }
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    m_tools.setFocusedLargestFileID(m_rows->file(current.row()).url);
                }
            });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() != LargestFilesTableModel::tick) {
            m_tools.revealInFinder(m_rows->file(index.row()).url);
        }
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = m_table->indexAt(point);
        if (!index.isValid()) {
            return;
        }
        const LargestFileItem item = m_rows->file(index.row());
        const bool ticked = m_tools.selectedLargestFileIDs().contains(item.url);
        QMenu menu(m_table);
        QAction* tickAction =
            menu.addAction(qt(ticked ? localized("Deselect", "Context menu: untick")
                                     : localized("Select for Removal", "Context menu: tick")));
        tickAction->setEnabled(!m_rows->risk(index.row()) && !m_tools.largestFileRemovalFlow());
        connect(tickAction, &QAction::triggered, this,
                [this, item, ticked] { m_tools.setLargestFileSelected(item, !ticked); });
        menu.addSeparator();
        connect(menu.addAction(qt(showInFinderTitle())), &QAction::triggered, this,
                [this, item] { m_tools.revealInFinder(item.url); });
        menu.exec(m_table->viewport()->mapToGlobal(point));
    });
    m_table->installEventFilter(this);
    m_card = new CardTable(m_table, true, column);
    layout->addWidget(m_card, 1);
    m_details = new ExploreDetailsPane(column);
    layout->addWidget(m_details);
    layout->addStretch(0);

    m_bar = new SelectionBar(localized("Review…", "Button that opens a review of the ticked items "
                                                  "before anything is removed"),
                             "largest.reviewSelected", [this] { m_tools.beginLargestFileRemoval(); });
    m_results = PinnedBar::selectionBar(column, m_bar, this);
}

void LargestFilesPage::refresh()
{
    const auto& found = m_tools.largestFiles();
    m_start->setVisible(!found);
    m_results->setVisible(found.has_value());
    if (!found) {
        return;
    }
    const LargestFilesResult& result = *found;
    std::vector<ExploreHeaderNote> notes;
    if (const auto unreadable = unreadableFilesText(result.unreadableCount)) {
        notes.push_back({*unreadable,
                         localized("These files or folders couldn't be read.", "Explore note"),
                         std::nullopt});
    }
    std::string rootsHelp;
    for (const std::string& root : result.roots) {
        rootsHelp += (rootsHelp.empty() ? "" : "\n") + root;
    }
    m_header->set(
        largestFileCountText(static_cast<std::int64_t>(result.files.size())),
        placesAndFilesCheckedText(
            searchedPlacesText(result.roots, m_tools.homeFolder(), m_tools.otherVolumes()),
            result.filesScanned),
        rootsHelp, notes);
    const bool empty = result.files.empty();
    m_empty->setVisible(empty);
    m_card->setVisible(!empty);
    m_details->setVisible(!empty);
    if (empty) {
        m_empty->setText(
            result.unreadableCount > 0
                ? localized("No large files were found in the folders Korvane could read. Choose "
                            "another folder, or give Korvane access in Privacy & Access.",
                            "Largest Files empty table")
                : localized("No large files were found in the folders you chose.",
                            "Largest Files empty table"));
    } else {
        const int natural = naturalTableHeight(static_cast<int>(result.files.size()));
        m_card->setMinimumHeight(std::min(natural, naturalTableHeight(0) + 130));
        m_card->setMaximumHeight(natural);
    }
    refreshSelectionBar();
    refreshDetails();
}

bool LargestFilesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const auto& focused = m_tools.focusedLargestFileID();
        const auto item = focused ? m_tools.largestFile(*focused) : std::nullopt;
        if (!item) {
            return false;
        }
        m_tools.setLargestFileSelected(*item, !m_tools.selectedLargestFileIDs().contains(item->url));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LargestFilesPage::refreshSelectionBar()
{
    const auto ticked = m_tools.selectedLargestFiles();
    m_bar->setSummary(selectionSummaryText(static_cast<std::int64_t>(ticked.size()),
                                           m_tools.selectedLargestFileBytes()));
    m_bar->setActionEnabled(!ticked.empty() && !m_tools.largestFileRemovalFlow());
}

void LargestFilesPage::refreshDetails()
{
    const std::optional<LargestFileItem> item =
        m_tools.focusedLargestFileID() ? m_tools.largestFile(*m_tools.focusedLargestFileID())
                                       : std::nullopt;
    if (!item) {
        m_details->showHint(
            localized("Click a file to see where it is and when it last changed. Check what a "
                      "file is before you remove it.",
                      "Largest Files details hint"));
        return;
    }
    const auto itemRisk = m_tools.largestFileRisk(*item);
    std::vector<std::string> notes;
    if (itemRisk) {
        notes.push_back(largestFileRiskText(*itemRisk, m_tools.managedPlaceOwner(item->url)));
    }
    if (item->mayShareFileContent) {
        notes.push_back(cloneSpaceNote());
    }
    const std::string path = item->url;
    m_details->showDetails(
        {pathName(path), std::nullopt, path,
         {modifiedText(item->modified) + " · " +
          onDiskSizeText(item->allocatedBytes, item->logicalBytes)},
         notes, itemRisk ? std::optional<std::string>(title(*itemRisk)) : std::nullopt,
         showInFinderTitle()},
        [this, path] { m_tools.revealInFinder(path); });
}

} // namespace korvane::app
