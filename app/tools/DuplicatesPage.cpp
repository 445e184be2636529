#include "tools/DuplicatesPage.h"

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

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace korvane::app {

namespace {

enum Column { tickColumn, nameColumn, locationColumn, sizeColumn, modifiedColumn };
constexpr int pathRole = Qt::UserRole + 1;
constexpr int groupRole = Qt::UserRole + 2;

// The copies a set shows: all when expanded or under 6, else the first 4.
std::size_t shownCopies(const DuplicateGroup& group, bool expanded)
{
    return expanded || group.files.size() < 6 ? group.files.size() : 4;
}

} // namespace

DuplicateSetSummary DuplicateSetSummary::of(const DuplicateGroup& group,
                                            const StorageToolsModel& tools)
{
    DuplicateSetSummary summary;
    std::vector<const DuplicateFileItem*> ordinary;
    std::set<std::string> folders;
    for (const DuplicateFileItem& file : group.files) {
        if (!tools.duplicateRisk(file.url)) {
            ordinary.push_back(&file);
        }
        folders.insert(parentFolder(file.url));
    }
    summary.ordinaryCopies = static_cast<std::int64_t>(ordinary.size());
    if (ordinary.size() >= 2) {
        std::vector<std::int64_t> sizes;
        for (const DuplicateFileItem* file : ordinary) {
            sizes.push_back(file->allocatedBytes);
        }
        std::sort(sizes.begin(), sizes.end());
        sizes.pop_back();
        for (const std::int64_t size : sizes) {
            summary.freeableBytes += size;
        }
    }
    if (!ordinary.empty()) {
        summary.name = pathName(ordinary.front()->url);
    } else if (group.files.size() == 1) {
        summary.name = pathName(group.files.front().url);
    } else if (group.files.size() >= 2) {
        // The last two folders every copy shares.
        std::vector<std::vector<std::string>> paths;
        for (const DuplicateFileItem& file : group.files) {
            std::vector<std::string> pieces{"/"};
            for (const QString& piece :
                 QString::fromStdString(parentFolder(file.url)).split('/', Qt::SkipEmptyParts)) {
                pieces.push_back(piece.toStdString());
            }
            paths.push_back(std::move(pieces));
        }
        std::size_t shared = 0;
        while (std::all_of(paths.begin(), paths.end(), [&](const auto& pieces) {
            return shared < pieces.size() && pieces[shared] == paths.front()[shared];
        })) {
            ++shared;
        }
        const std::size_t first = shared > 2 ? shared - 2 : 0;
        for (std::size_t index = first; index < shared; ++index) {
            summary.name += (summary.name.empty() ? "" : " \u203A ") + paths.front()[index];
        }
    }
    summary.folders = static_cast<std::int64_t>(folders.size());
    summary.copies = static_cast<std::int64_t>(group.files.size());
    summary.repeatedBytes = korvane::repeatedBytes(group);
    summary.sharesSpace = group.mayShareFileContent();
    return summary;
}

std::string DuplicateSetSummary::copiesText() const
{
    const std::string copiesPart =
        folders == 1
            ? localizedPlural("%lld copy in one folder", "%lld copies in one folder", copies,
                              "Duplicates: a set whose copies are all in the same folder")
            : localizedPlural("%1$lld copy in %2$lld folders", "%1$lld copies in %2$lld folders",
                              copies,
                              "Duplicates: a set's copies and the folders they're in (two or "
                              "more)",
                              {folders});
    return copiesPart + " · " +
           localized("%@ repeated", "Duplicates: the size of a set's extra copies",
                     {ByteFormat::string(repeatedBytes)});
}

std::string DuplicateSetSummary::freeableText() const
{
    if (ordinaryCopies == 1) {
        return localized("Only one copy is yours, so it stays",
                         "Duplicates: one ordinary copy, the rest app data");
    }
    if (ordinaryCopies == 0) {
        return localized("App data: not offered for removal",
                         "Duplicates: a set made only of an app's own data");
    }
    return sharesSpace ? localized("Up to %@ back, less if copies share space",
                                   "Duplicates: space given back when copies may be clones",
                                   {ByteFormat::string(freeableBytes)})
                       : localized("About %@ back if you keep one",
                                   "Duplicates: the space that keeping one copy gives back",
                                   {ByteFormat::string(freeableBytes)});
}

DuplicatesPage::DuplicatesPage(StorageToolsModel& tools, std::function<void()> chooseFolder,
                               QWidget* parent)
    : QWidget(parent)
    , m_tools(tools)
    , m_chooseFolder(std::move(chooseFolder))
{
    setObjectName("duplicates.page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildStart();
    layout->addWidget(m_start);
    buildResults();
    layout->addWidget(m_results);
    connect(&tools, &StorageToolsModel::duplicatesChanged, this, [this] { refresh(); });
    for (auto signal :
         {&StorageToolsModel::ticksChanged, &StorageToolsModel::duplicateRemovalFlowChanged}) {
        connect(&tools, signal, this, [this] {
            refreshTicks();
            refreshSelectionBar();
        });
    }
    connect(&tools, &StorageToolsModel::focusChanged, this, [this] { refreshDetails(); });
    refresh();
}

void DuplicatesPage::buildStart()
{
    const std::string home = m_tools.homeFolder();
    QPushButton* scan =
        makeScanButton(m_tools, localized("Scan Home Folder", "Duplicates start button"),
                       "duplicates.scanHome", [this, home] { m_tools.findDuplicates({home}); },
                       true);
    m_start = makeExploreStartPage(
        m_tools, StorageToolSection::duplicates,
        localized("Find duplicate files", "Duplicates start page title"),
        {exploreScopeNote(),
         localized("Korvane compares file contents on this Mac to confirm copies are identical.",
                   "Duplicates start page")},
        ExploreStartFolder{localized("Your Home folder", "Explore start folder"), home,
                           std::nullopt},
        duplicatesReviewNote(), {scan, makeChooseFoldersButton(m_tools, "duplicates.chooseFolder", m_chooseFolder)});
    m_start->setParent(this);
}

void DuplicatesPage::buildResults()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(new ExploreNotice(m_tools, StorageToolSection::duplicates, column));
    QPushButton* rescan = makeScanButton(m_tools, localized("Rescan", "Explore button"),
                                         "duplicates.rescan", [this] { m_tools.rescanDuplicates(); });
    m_header = new ExploreResultsHeader({rescan, makeChooseFoldersButton(m_tools, "duplicates.chooseFolder", m_chooseFolder)}, column);
    layout->addWidget(m_header);
    m_empty = new ExploreEmptyTable(column);
    layout->addWidget(m_empty);

    m_table = new QTreeWidget;
    m_table->setObjectName("duplicates.table");
    m_table->setAccessibleName(qt(localized("Duplicate sets", "Table label")));
    m_table->setColumnCount(5);
    m_table->setHeaderLabels({QString(), qt(localized("Name", "Duplicates column")),
                              qt(localized("Location", "Duplicates column")),
                              qt(localized("Size", "Duplicates column")),
                              qt(localized("Modified", "Duplicates column"))});
    m_table->setRootIsDecorated(false);
    m_table->setItemsExpandable(false);
    m_table->setFont(TextScale::font(13));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    m_table->header()->resizeSection(tickColumn, 34);
    m_table->header()->resizeSection(locationColumn, 220);
    m_table->header()->resizeSection(sizeColumn, 80);
    m_table->header()->resizeSection(modifiedColumn, 104);
    m_table->installEventFilter(this);
    connect(m_table, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int itemColumn) {
        if (m_filling || itemColumn != tickColumn) {
            return;
        }
        if (const DuplicateFileItem* file =
                copyAt(item->data(tickColumn, pathRole).toString().toStdString())) {
            m_tools.setDuplicateSelected(*file, item->checkState(tickColumn) == Qt::Checked);
            // The model may refuse: the ticks follow it.
            refreshTicks();
        }
    });
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && !m_filling && !current->data(tickColumn, pathRole).isNull()) {
            m_tools.setFocusedDuplicateFileID(
                current->data(tickColumn, pathRole).toString().toStdString());
        }
    });
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!item->data(tickColumn, pathRole).isNull()) {
            m_tools.revealInFinder(item->data(tickColumn, pathRole).toString().toStdString());
        }
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QTreeWidgetItem* item = m_table->itemAt(point);
        if (!item || item->data(tickColumn, pathRole).isNull()) {
            return;
        }
        const std::string path = item->data(tickColumn, pathRole).toString().toStdString();
        const DuplicateFileItem* found = copyAt(path);
        if (!found) {
            return;
        }
        const DuplicateFileItem file = *found;
        const DuplicateGroup group = *setHolding(path);
        const bool ticked = m_tools.duplicateSelection().contains(path);
        QMenu menu(m_table);
        QAction* tick =
            menu.addAction(qt(ticked ? localized("Deselect", "Context menu: untick")
                                     : localized("Select for Removal", "Context menu: tick")));
        tick->setEnabled(!m_tools.duplicateRisk(path) && !m_tools.duplicateRemovalFlow());
        connect(tick, &QAction::triggered, this,
                [this, file, ticked] { m_tools.setDuplicateSelected(file, !ticked); });
        QAction* keep = menu.addAction(qt(localized("Keep One, Select the Rest", "Duplicates action")));
        keep->setEnabled(!m_tools.duplicateRemovalFlow());
        connect(keep, &QAction::triggered, this,
                [this, group] { m_tools.keepNewestSelectRest(group); });
        menu.addSeparator();
        connect(menu.addAction(qt(showInFinderTitle())), &QAction::triggered, this,
                [this, path] { m_tools.revealInFinder(path); });
        menu.exec(m_table->viewport()->mapToGlobal(point));
    });
    m_card = new CardTable(m_table, false, column);
    layout->addWidget(m_card, 1);
    m_details = new ExploreDetailsPane(column);
    layout->addWidget(m_details);
    layout->addStretch(0);
    m_bar = new SelectionBar(localized("Review…", "Button that opens a review of the ticked items "
                                                  "before anything is removed"),
                             "duplicates.reviewSelected", [this] { m_tools.beginDuplicateRemoval(); });
    m_results = PinnedBar::selectionBar(column, m_bar, this);
}

const DuplicateGroup* DuplicatesPage::setHolding(const std::string& path) const
{
    if (!m_tools.duplicates()) {
        return nullptr;
    }
    for (const DuplicateGroup& group : m_tools.duplicates()->groups) {
        for (const DuplicateFileItem& file : group.files) {
            if (file.url == path) {
                return &group;
            }
        }
    }
    return nullptr;
}

const DuplicateFileItem* DuplicatesPage::copyAt(const std::string& path) const
{
    if (const DuplicateGroup* group = setHolding(path)) {
        for (const DuplicateFileItem& file : group->files) {
            if (file.url == path) {
                return &file;
            }
        }
    }
    return nullptr;
}

void DuplicatesPage::refresh()
{
    const auto& found = m_tools.duplicates();
    m_start->setVisible(!found);
    m_results->setVisible(found.has_value());
    if (!found) {
        return;
    }
    const DuplicateScanResult& result = *found;
    const std::string home = m_tools.homeFolder();
    std::vector<ExploreHeaderNote> notes;
    if (const auto limit = duplicateSizeLimitText(result.minimumFileSize)) {
        notes.push_back({*limit,
                         localized("Small files are many and rarely worth removing, so the "
                                   "comparison starts at this size.",
                                   "Duplicates note help: why small files are not compared"),
                         std::string("duplicates.sizeLimit")});
    }
    if (const auto skipped = skippedFilesText(result.unreadableCount, result.cloudFilesSkipped)) {
        notes.push_back(
            {*skipped,
             localized("Some files or folders couldn't be opened, for example macOS's own speech "
                       "models; they were left out of the comparison. Cloud-only files were left "
                       "alone so nothing was downloaded.",
                       "Duplicates note"),
             std::nullopt});
    }
    if (std::any_of(result.groups.begin(), result.groups.end(),
                    [](const DuplicateGroup& group) { return group.mayShareFileContent(); })) {
        notes.push_back(
            {localized("Some copies share space on disk, so you may free less.", "Duplicates note"),
             localized("Hard links are counted once, and copies made as APFS clones may already "
                       "share their space, so the %@ of repeated content isn't guaranteed to come "
                       "back when you remove copies.",
                       "Duplicates note help",
                       {ByteFormat::string(result.repeatedContentBytes())}),
             std::string("duplicates.sharedSpace")});
    }
    std::string rootsHelp;
    for (const std::string& root : result.roots) {
        rootsHelp += (rootsHelp.empty() ? "" : "\n") + root;
    }
    m_header->set(duplicateSetCountText(static_cast<std::int64_t>(result.groups.size())),
                  placesAndFilesCheckedText(
                      searchedPlacesText(result.roots, home, m_tools.otherVolumes()),
                      result.filesScanned),
                  rootsHelp, notes);
    const bool empty = result.groups.empty();
    m_empty->setVisible(empty);
    m_card->setVisible(!empty);
    m_details->setVisible(!empty);
    if (empty) {
        m_empty->setText(noDuplicatesText(result.minimumFileSize));
    }
    fillTable();
    refreshSelectionBar();
    refreshDetails();
}

QWidget* DuplicatesPage::makeSetHeader(const DuplicateGroup& group, int number,
                                       const DuplicateSetSummary& summary, bool expanded)
{
    auto* header = new QWidget;
    header->setObjectName("duplicates.setHeader");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    QLabel* set = plainLabel(localized("Set %lld", "Duplicates: a set's number", {number}), 13,
                             QFont::Bold, header);
    first->addWidget(set);
    QLabel* name = plainLabel(summary.name, 13, std::nullopt, header);
    name->setObjectName("duplicates.setName");
    name->setToolTip(qt(summary.name));
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(name, 1);
    if (summary.ordinaryCopies == 0) {
        first->addWidget(new Tag("\U0001F512 " + localized("App data", "Duplicates: a set inside "
                                                                       "an app's own data"),
                                 Palette::secondaryText(currentAppearance()), header));
    }
    QLabel* copies = secondaryLabel(summary.copiesText(), 12);
    copies->setWordWrap(false);
    first->addWidget(copies);
    texts->addLayout(first);
    // The set's line is as wide as its text: cut short, it lost the space
    // given back ("About 50 MB ba…").
    QLabel* freeable = secondaryLabel(summary.freeableText(), 12);
    freeable->setWordWrap(false);
    freeable->setObjectName("duplicates.setFreeable");
    texts->addWidget(freeable);
    row->addLayout(texts, 1);
    header->setToolTip(qt(summary.copiesText() + " · " + summary.freeableText()));
    if (group.files.size() >= 6) {
        auto* all = new QPushButton(
            qt(expanded ? localized("Show Fewer", "Duplicates: show only a set's first copies")
                        : localized("Show All %lld", "Duplicates: show every copy in a set",
                                    {static_cast<std::int64_t>(group.files.size())})),
            header);
        all->setObjectName("duplicates.showAll");
        connect(all, &QPushButton::clicked, this, [this, id = group.id, expanded] {
            m_tools.setDuplicateSetExpanded(id, !expanded);
            fillTable();
        });
        row->addWidget(all, 0, Qt::AlignVCenter);
    }
    if (summary.ordinaryCopies >= 2) {
        auto* keep = new QPushButton(
            buttonText(localized("Keep One, Select the Rest", "Duplicates action")), header);
        keep->setObjectName("duplicates.keepOne");
        keep->setToolTip(
            qt(localized("Keeps the newest copy and selects the others", "Duplicates help")));
        connect(keep, &QPushButton::clicked, this,
                [this, group] { m_tools.keepNewestSelectRest(group); });
        row->addWidget(keep, 0, Qt::AlignVCenter);
        m_keepButtons.push_back(keep);
    }
    return header;
}

void DuplicatesPage::fillTable()
{
    m_filling = true;
    // The scroll position stays where it was when a set opens or closes.
    const int scrolled = m_table->verticalScrollBar()->value();
    m_table->clear();
    m_keepButtons.clear();
    const Date now = SystemClock().now();
    int number = 0;
    std::vector<int> rowsPerSet;
    QTreeWidgetItem* focusedRow = nullptr;
    for (const DuplicateGroup& group : m_tools.orderedDuplicateGroups()) {
        ++number;
        const DuplicateSetSummary summary = DuplicateSetSummary::of(group, m_tools);
        auto* header = new QTreeWidgetItem(m_table);
        header->setFlags(Qt::ItemIsEnabled);
        header->setData(tickColumn, groupRole, qt(group.id));
        header->setFirstColumnSpanned(true);
        const bool expanded = m_tools.expandedDuplicateSets().contains(group.id);
        QWidget* headerWidget = makeSetHeader(group, number, summary, expanded);
        header->setSizeHint(tickColumn, QSize(-1, headerWidget->sizeHint().height()));
        m_table->setItemWidget(header, tickColumn, headerWidget);
        const std::size_t shown = shownCopies(group, expanded);
        rowsPerSet.push_back(static_cast<int>(shown));
        for (std::size_t index = 0; index < shown; ++index) {
            const DuplicateFileItem& file = group.files[index];
            auto* row = new QTreeWidgetItem(header);
            row->setData(tickColumn, pathRole, qt(file.url));
            row->setText(nameColumn, qt(pathName(file.url)));
            row->setIcon(nameColumn, fileTypeIcon(file.url));
            row->setToolTip(nameColumn, qt(file.url));
            row->setText(locationColumn, qt(m_tools.locationName(parentFolder(file.url))));
            row->setToolTip(locationColumn, qt(parentFolder(file.url)));
            row->setText(sizeColumn, qt(ByteFormat::string(file.allocatedBytes)));
            row->setTextAlignment(sizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            row->setText(modifiedColumn, qt(relativeDayText(file.modified, now)));
            if (m_tools.focusedDuplicateFileID() == file.url) {
                focusedRow = row;
            }
        }
        header->setExpanded(true);
    }
    if (focusedRow) {
        m_table->setCurrentItem(focusedRow);
    }
    m_filling = false;
    refreshTicks();
    m_table->setMinimumHeight(std::min(naturalSectionedTableHeight(rowsPerSet),
                                       naturalTableHeight(0) + 130));
    m_table->verticalScrollBar()->setValue(scrolled);
}

void DuplicatesPage::refreshTicks()
{
    m_filling = true;
    const bool flowOpen = m_tools.duplicateRemovalFlow().has_value();
    for (QPushButton* keep : m_keepButtons) {
        keep->setEnabled(!flowOpen);
    }
    for (int top = 0; top < m_table->topLevelItemCount(); ++top) {
        QTreeWidgetItem* header = m_table->topLevelItem(top);
        for (int child = 0; child < header->childCount(); ++child) {
            QTreeWidgetItem* row = header->child(child);
            const std::string path = row->data(tickColumn, pathRole).toString().toStdString();
            const auto risk = m_tools.duplicateRisk(path);
            row->setCheckState(tickColumn, m_tools.duplicateSelection().contains(path)
                                               ? Qt::Checked
                                               : Qt::Unchecked);
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
            row->setFlags(flags);
            row->setData(tickColumn, Qt::AccessibleTextRole,
                         qt(localized("Select %@ for removal", "Removal tick", {pathName(path)})));
            // A copy with a risk, or any copy while a review is open, keeps its tick.
            if (risk || flowOpen) {
                row->setFlags(flags & ~Qt::ItemIsUserCheckable);
            }
            row->setToolTip(tickColumn,
                            qt(risk ? riskTickHelpText(*risk, m_tools.managedPlaceOwner(path))
                                    : std::string()));
            std::string nameText = pathName(path);
            if (risk) {
                nameText += "   \u26A0 " + title(*risk);
                row->setForeground(nameColumn, Palette::amberText(currentAppearance()));
            } else if (m_tools.isKeptDuplicateCopy(
                           DuplicateFileItem{path, 0, 0, std::nullopt, false})) {
                nameText += "   \u2713 " + localized("Stays", "Duplicates: the copy that is kept "
                                                               "when the others are removed");
                row->setForeground(nameColumn, Palette::accentText(currentAppearance()));
            } else {
                row->setForeground(nameColumn, QBrush());
            }
            row->setText(nameColumn, qt(nameText));
        }
    }
    m_filling = false;
}

bool DuplicatesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const auto focused = m_tools.focusedDuplicateFile();
        if (!focused) {
            return false;
        }
        m_tools.setDuplicateSelected(focused->file,
                                     !m_tools.duplicateSelection().contains(focused->file.url));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DuplicatesPage::refreshSelectionBar()
{
    const auto ticked = m_tools.selectedDuplicateFiles();
    m_bar->setSummary(selectionSummaryText(static_cast<std::int64_t>(ticked.size()),
                                           m_tools.selectedDuplicateBytes()));
    m_bar->setActionEnabled(!ticked.empty() && !m_tools.duplicateRemovalFlow());
}

void DuplicatesPage::refreshDetails()
{
    const auto focused = m_tools.focusedDuplicateFile();
    if (!focused) {
        m_details->showHint(
            localized("Click a copy to see where it is. Tick the copies you don't need; one copy "
                      "of every set always stays.",
                      "Duplicates details hint"));
        return;
    }
    const DuplicateFileItem& file = focused->file;
    const auto risk = m_tools.duplicateRisk(file.url);
    std::vector<std::string> notes;
    if (risk) {
        notes.push_back(duplicateRiskText(*risk, m_tools.managedPlaceOwner(file.url)));
    }
    if (focused->group.mayShareFileContent()) {
        notes.push_back(cloneSpaceNote());
    }
    const std::string path = file.url;
    m_details->showDetails(
        {pathName(path), std::nullopt, path,
         {modifiedText(file.modified) + " · " + onDiskSizeText(file.allocatedBytes, file.logicalBytes),
          identicalCopiesText(static_cast<std::int64_t>(focused->group.files.size()) - 1,
                              focused->setNumber)},
         notes, risk ? std::optional<std::string>(title(*risk)) : std::nullopt,
         showInFinderTitle()},
        [this, path] { m_tools.revealInFinder(path); });
}

} // namespace korvane::app
