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
#include <QPushButton>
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
    , m_layout(new QVBoxLayout(this))
{
    setObjectName("duplicates.page");
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&tools, &StorageToolsModel::duplicatesChanged, this, [this] { rebuild(); });
    for (auto signal :
         {&StorageToolsModel::ticksChanged, &StorageToolsModel::duplicateRemovalFlowChanged}) {
        connect(&tools, signal, this, [this] {
            refreshTicks();
            refreshSelectionBar();
        });
    }
    connect(&tools, &StorageToolsModel::focusChanged, this, [this] {
        refreshDetails();
    });
    rebuild();
}

void DuplicatesPage::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        m_table = nullptr;
        m_detailsSlot = nullptr;
        m_bar = nullptr;
    }
    const std::string home = m_tools.homeFolder();
    const auto choose = [this] {
        return makeScanButton(m_tools, localized("Choose Folders…", "Explore button"),
                              "duplicates.chooseFolder", [this] {
                                  if (m_chooseFolder) {
                                      m_chooseFolder();
                                  }
                              });
    };
    if (!m_tools.duplicates()) {
        QPushButton* scan =
            makeScanButton(m_tools, localized("Scan Home Folder", "Duplicates start button"),
                           "duplicates.scanHome", [this, home] { m_tools.findDuplicates({home}); },
                           true);
        m_content = makeExploreStartPage(
            m_tools, StorageToolSection::duplicates,
            localized("Find duplicate files", "Duplicates start page title"),
            {exploreScopeNote(),
             localized("Korvane compares file contents on this Mac to confirm copies are "
                       "identical.",
                       "Duplicates start page")},
            ExploreStartFolder{localized("Your Home folder", "Explore start folder"), home,
                               std::nullopt},
            duplicatesReviewNote(), {scan, choose()});
        m_content->setParent(this);
        m_layout->addWidget(m_content);
        return;
    }
    const DuplicateScanResult& result = *m_tools.duplicates();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(new ExploreNotice(m_tools, StorageToolSection::duplicates, column));
    std::vector<ExploreHeaderNote> notes;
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
    QPushButton* rescan = makeScanButton(m_tools, localized("Rescan", "Explore button"),
                                         "duplicates.rescan", [this] { m_tools.rescanDuplicates(); });
    layout->addWidget(makeExploreResultsHeader(
        duplicateSetCountText(static_cast<std::int64_t>(result.groups.size())),
        placesAndFilesCheckedText(searchedPlacesText(result.roots, home, m_tools.otherVolumes()),
                                  result.filesScanned),
        rootsHelp, notes, {rescan, choose()}));
    if (result.groups.empty()) {
        layout->addWidget(makeExploreEmptyTable(
            localized("No duplicates were found in the folders you chose.",
                      "Duplicates empty table")));
    } else {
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
        connect(m_table, &QTreeWidget::itemChanged, this,
                [this](QTreeWidgetItem* item, int itemColumn) {
                    if (m_filling || itemColumn != tickColumn) {
                        return;
                    }
                    const std::string path = item->data(tickColumn, pathRole).toString().toStdString();
                    for (const DuplicateGroup& group : m_tools.duplicates()->groups) {
                        for (const DuplicateFileItem& file : group.files) {
                            if (file.url == path) {
                                m_tools.setDuplicateSelected(
                                    file, item->checkState(tickColumn) == Qt::Checked);
                                // The model may refuse: the ticks follow it.
                                refreshTicks();
                                return;
                            }
                        }
                    }
                });
        connect(m_table, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current) {
                    if (current && !current->data(tickColumn, pathRole).isNull()) {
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
            for (const DuplicateGroup& group : m_tools.duplicates()->groups) {
                for (const DuplicateFileItem& file : group.files) {
                    if (file.url != path) {
                        continue;
                    }
                    const bool ticked = m_tools.duplicateSelection().contains(path);
                    QMenu menu(m_table);
                    QAction* tick = menu.addAction(
                        qt(ticked ? localized("Deselect", "Context menu: untick")
                                  : localized("Select for Removal", "Context menu: tick")));
                    tick->setEnabled(!m_tools.duplicateRisk(path) &&
                                     !m_tools.duplicateRemovalFlow());
                    connect(tick, &QAction::triggered, this,
                            [this, file, ticked] { m_tools.setDuplicateSelected(file, !ticked); });
                    QAction* keep = menu.addAction(
                        qt(localized("Keep One, Select the Rest", "Duplicates action")));
                    keep->setEnabled(!m_tools.duplicateRemovalFlow());
                    connect(keep, &QAction::triggered, this,
                            [this, group] { m_tools.keepNewestSelectRest(group); });
                    menu.addSeparator();
                    connect(menu.addAction(qt(showInFinderTitle())), &QAction::triggered, this,
                            [this, path] { m_tools.revealInFinder(path); });
                    menu.exec(m_table->viewport()->mapToGlobal(point));
                    return;
                }
            }
        });
        fillTable();
        auto* card = new CardTable(m_table, false, column);
        layout->addWidget(card, 1);
        m_detailsSlot = new QVBoxLayout;
        layout->addLayout(m_detailsSlot);
    }
    layout->addStretch(0);
    m_bar = new SelectionBar(localized("Review…", "Button that opens a review of the ticked items "
                                                  "before anything is removed"),
                             "duplicates.reviewSelected", [this] { m_tools.beginDuplicateRemoval(); });
    m_content = PinnedBar::selectionBar(column, m_bar, this);
    m_layout->addWidget(m_content);
    refreshSelectionBar();
    refreshDetails();
}

void DuplicatesPage::fillTable()
{
    m_filling = true;
    m_table->clear();
    const Date now = SystemClock().now();
    int number = 0;
    std::vector<int> rowsPerSet;
    for (const DuplicateGroup& group : m_tools.orderedDuplicateGroups()) {
        ++number;
        const DuplicateSetSummary summary = DuplicateSetSummary::of(group, m_tools);
        auto* header = new QTreeWidgetItem(m_table);
        header->setFirstColumnSpanned(false);
        header->setFlags(Qt::ItemIsEnabled);
        header->setData(tickColumn, groupRole, qt(group.id));
        std::string headline = localized("Set %lld", "Duplicates: a set's number", {number}) +
                               "   " + summary.name;
        if (summary.ordinaryCopies == 0) {
            headline += "   \U0001F512 " +
                        localized("App data", "Duplicates: a set inside an app's own data");
        }
        header->setText(nameColumn, qt(headline + "\n" + summary.copiesText() + " · " +
                                       summary.freeableText()));
        header->setToolTip(nameColumn, qt(summary.copiesText() + " · " + summary.freeableText()));
        header->setFont(nameColumn, TextScale::font(12, QFont::DemiBold));
        const bool expanded = m_tools.expandedDuplicateSets().contains(group.id);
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
        }
        header->setExpanded(true);
        if (group.files.size() >= 6 || summary.ordinaryCopies >= 2) {
            auto* buttons = new QWidget;
            auto* line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 0, 0, 0);
            line->addStretch(1);
            if (group.files.size() >= 6) {
                auto* all = new QPushButton(
                    qt(expanded ? localized("Show Fewer", "Duplicates: show only a set's first copies")
                                : localized("Show All %lld", "Duplicates: show every copy in a set",
                                            {static_cast<std::int64_t>(group.files.size())})));
                all->setObjectName("duplicates.showAll");
                const std::string id = group.id;
                connect(all, &QPushButton::clicked, this, [this, id, expanded] {
                    m_tools.setDuplicateSetExpanded(id, !expanded);
                    fillTable();
                });
                line->addWidget(all);
            }
            if (summary.ordinaryCopies >= 2) {
                auto* keep =
                    new QPushButton(buttonText(localized("Keep One, Select the Rest", "Duplicates action")));
                keep->setObjectName("duplicates.keepOne");
                keep->setToolTip(
                    qt(localized("Keeps the newest copy and selects the others", "Duplicates help")));
                keep->setEnabled(!m_tools.duplicateRemovalFlow());
                connect(keep, &QPushButton::clicked, this,
                        [this, group] { m_tools.keepNewestSelectRest(group); });
                line->addWidget(keep);
            }
            m_table->setItemWidget(header, locationColumn, buttons);
        }
    }
    m_filling = false;
    refreshTicks();
    if (QWidget* card = m_table->parentWidget()) {
        Q_UNUSED(card);
    }
    m_table->setMinimumHeight(std::min(naturalSectionedTableHeight(rowsPerSet),
                                       naturalTableHeight(0) + 130));
}

void DuplicatesPage::refreshTicks()
{
    if (!m_table) {
        return;
    }
    m_filling = true;
    const bool flowOpen = m_tools.duplicateRemovalFlow().has_value();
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
                         qt(localized("Select %@ for removal", "Removal tick",
                                      {pathName(path)})));
            // A copy with a risk, or any copy while a review is open, keeps its tick.
            if (risk || flowOpen) {
                row->setFlags(flags & ~Qt::ItemIsUserCheckable);
            }
            row->setToolTip(tickColumn, qt(risk ? explanation(*risk) : std::string()));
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
    if (!m_bar) {
        return;
    }
    const auto ticked = m_tools.selectedDuplicateFiles();
    m_bar->setSummary(selectionSummaryText(static_cast<std::int64_t>(ticked.size()),
                                           m_tools.selectedDuplicateBytes()));
    m_bar->setActionEnabled(!ticked.empty() && !m_tools.duplicateRemovalFlow());
}

void DuplicatesPage::refreshDetails()
{
    if (!m_detailsSlot) {
        return;
    }
    while (QLayoutItem* item = m_detailsSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto focused = m_tools.focusedDuplicateFile();
    if (!focused) {
        m_detailsSlot->addWidget(makeExploreDetailsHint(
            localized("Click a copy to see where it is. Tick the copies you don't need; one copy "
                      "of every set always stays.",
                      "Duplicates details hint")));
        return;
    }
    const DuplicateFileItem& file = focused->file;
    const auto risk = m_tools.duplicateRisk(file.url);
    std::vector<std::string> notes;
    if (risk) {
        notes.push_back(explanation(*risk));
    }
    if (focused->group.mayShareFileContent()) {
        notes.push_back(cloneSpaceNote());
    }
    const std::string path = file.url;
    m_detailsSlot->addWidget(makeExploreDetails(
        pathName(path), std::nullopt, path,
        {modifiedText(file.modified) + " · " + onDiskSizeText(file.allocatedBytes, file.logicalBytes),
         identicalCopiesText(static_cast<std::int64_t>(focused->group.files.size()) - 1,
                             focused->setNumber)},
        notes, risk ? std::optional<std::string>(title(*risk)) : std::nullopt, showInFinderTitle(),
        [this, path] { m_tools.revealInFinder(path); }));
}

} // namespace korvane::app
