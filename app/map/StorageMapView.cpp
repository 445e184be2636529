/*
 * Builds the storage map screen and keeps it in step with a MapModel and the application model.
 * Clicks change only the MapModel; its change signal, like those of the application model, queues
 * one refresh, which reads the current level and hands it to the parts. A refresh picks one page
 * of the stacked area and uses a key of the level last shown to avoid refilling parts whose level
 * is the same. The header is updated in the same pass, but its layout also follows the width of
 * the screen. The widgets have to exist before the first refresh, which ends the constructor.
 */
#include "map/StorageMapView.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "map/MapBlocksView.h"
#include "map/MapCoverageBar.h"
#include "map/MapDetailRow.h"
#include "map/MapLegend.h"
#include "map/MapListView.h"
#include "map/MapModel.h"
#include "map/MapPresentation.h"
#include "map/MapSmallBlocks.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

// A centred symbol, title and description standing in for the blocks.
class MapEmptyState : public QWidget {
public:
    // The identifier is also the prefix of the labels' object names: "map.noScan" gives
    // "map.noScan.title" and "map.noScan.description". The stretches above and below the labels
    // keep them centred vertically.
    MapEmptyState(const std::string& identifier, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(qt(identifier));
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        m_symbol = plainLabel("", 28, std::nullopt, this);
        m_title = plainLabel("", 15, QFont::DemiBold, this);
        m_title->setObjectName(qt(identifier + ".title"));
        m_description = plainLabel("", 13, std::nullopt, this);
        m_description->setObjectName(qt(identifier + ".description"));
        m_description->setWordWrap(true);
        setTextColor(m_symbol, Palette::secondaryText(currentAppearance()));
        setTextColor(m_description, Palette::secondaryText(currentAppearance()));
        for (QLabel* label : {m_symbol, m_title, m_description}) {
            label->setAlignment(Qt::AlignHCenter);
            column->addWidget(label);
        }
        column->addStretch(1);
    }
    // Can be called again for each new state. `symbol` is a symbol's name, turned into its glyph
    // here, not text to show as it stands.
    void set(const std::string& symbol, const std::string& title,
             const std::optional<std::string>& description)
    {
        m_symbol->setText(qt(symbolGlyph(symbol)));
        m_title->setText(qt(title));
        // Without a description the label is hidden, so that it takes no room in the column, and
        // its text is emptied so that nothing of an earlier state stays in it.
        m_description->setVisible(description.has_value());
        m_description->setText(qt(description.value_or("")));
    }

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
};

// Two or more checkable buttons of which one is on.
class Segments : public QWidget {
public:
    // The group only enforces that one button is on at a time; the row layout places the buttons.
    // The group is a child of this widget and goes with it.
    Segments(const std::string& identifier, QWidget* parent)
        : QWidget(parent)
        , m_group(new QButtonGroup(this))
    {
        setObjectName(qt(identifier));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_group->setExclusive(true);
    }
    // Returns the button so that the caller can connect it. It starts unchecked: nothing is on
    // until refreshHeader() sets the choice from the model. The identifier is used whole, without
    // the prefix of the widget's own name.
    QPushButton* add(const std::string& identifier, const std::string& title)
    {
        auto* button = new QPushButton(buttonText(title), this);
        button->setObjectName(qt(identifier));
        button->setCheckable(true);
        m_group->addButton(button);
        layout()->addWidget(button);
        return button;
    }

private:
    QButtonGroup* m_group;
};

// Holds references to both models, which must outlive it. Its own fields beyond the widgets only
// remember what was last drawn, so that a refresh can tell what has to be redrawn.
class StorageMapScreen : public QWidget {
public:
    StorageMapScreen(AppModel& model, MapModel& map, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_map(map)
    {
        setObjectName(QStringLiteral("map.page"));
        // The screen's own minimum, so that the header's one-row width does
        // not become it: a narrower screen stacks the controls instead.
        setMinimumSize(360, 320);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        column->addLayout(makeHeader());

        m_noScan = new MapEmptyState("map.noScan", this);
        m_noScan->set("square.grid.2x2",
                      localized("No scan yet", "Storage map before the first scan"),
                      localized("The map shows what's using your disk once Korvane has scanned it.",
                                "Storage map before the first scan"));
        // This and the area below both have stretch 1, but refresh() shows just one of them at a
        // time, so the visible one gets the spare height.
        column->addWidget(m_noScan, 1);

        m_coverage = new MapCoverageBar(model, map, this);
        column->addWidget(m_coverage);

        m_area = new QStackedWidget(this);
        m_area->setObjectName(QStringLiteral("map.area"));
        m_measuring = new QWidget(m_area);
        m_measuring->setObjectName(QStringLiteral("map.measuring"));
        auto* measuringColumn = new QVBoxLayout(m_measuring);
        measuringColumn->addStretch(1);
        auto* progress = new QProgressBar(m_measuring);
        // An empty range (0 to 0) makes Qt show a busy indicator, as there is no known end to
        // count towards.
        progress->setRange(0, 0);
        progress->setMaximumWidth(200);
        measuringColumn->addWidget(progress, 0, Qt::AlignHCenter);
        m_measuringText = plainLabel("", 13, std::nullopt, m_measuring);
        m_measuringText->setObjectName(QStringLiteral("map.measuring.text"));
        setTextColor(m_measuringText, Palette::secondaryText(currentAppearance()));
        measuringColumn->addWidget(m_measuringText, 0, Qt::AlignHCenter);
        measuringColumn->addStretch(1);
        m_state = new MapEmptyState("map.state", m_area);
        m_blocks = new MapBlocksView(model, map, m_area);
        m_list = new MapListView(model, map, m_area);
        // A page must be in the stack before refresh() can make it the current one.
        for (QWidget* page : {m_measuring, static_cast<QWidget*>(m_state),
                              static_cast<QWidget*>(m_blocks), static_cast<QWidget*>(m_list)})
            m_area->addWidget(page);
        column->addWidget(m_area, 1);

        m_legend = new MapLegend(this);
        column->addWidget(m_legend);
        m_small = new MapSmallBlocks(map, this);
        column->addWidget(m_small);
        m_detail = new MapDetailRow(model, map, this);
        column->addWidget(m_detail);

        // The models' signals go through the queue rather than straight to refresh(), so a burst
        // of them, such as new snapshots together with new findings, costs one pass.
        auto schedule = [this] { scheduleRefresh(); };
        connect(&map, &MapModel::changed, this, schedule);
        connect(&model, &AppModel::snapshotsChanged, this, schedule);
        connect(&model, &AppModel::findingsChanged, this, schedule);
        connect(&model, &AppModel::foldersPendingChanged, this, schedule);
        connect(&model, &AppModel::pinnedFoldersChanged, this, schedule);
        connect(&model, &AppModel::planChanged, this, schedule);
        connect(&model.storageTools(), &StorageToolsModel::applicationsChanged, this, schedule);
        connect(&model.storageTools(), &StorageToolsModel::activeScanChanged, this, schedule);
        connect(&model.drives(), &DrivesModel::connectedDrivesChanged, this, schedule);
        // A new scan of this map's disk drops the measurements of the older one.
        auto newScan = [this] {
            // The reset happens at once, not in the queued pass, so the refresh that follows
            // already reads the map without the old measurements.
            m_map.resetMeasurementsIfNewSnapshot(m_model);
            scheduleRefresh();
        };
        connect(&model, &AppModel::latestScanChanged, this, newScan);
        connect(&model.drives(), &DrivesModel::scansChanged, this, newScan);
        connect(&TextScale::shared(), &TextScale::factorChanged, this, schedule);
        // The first pass runs directly, so the screen has its content before any signal arrives.
        // It uses the widgets without checking them and so has to stay last.
        refresh();
    }

    // Brings every part up to the map's state now.
    void refresh()
    {
        // Cleared before the work starts: a change signalled while this pass runs then queues
        // another pass instead of being lost.
        m_refreshQueued = false;
        refreshHeader();
        // A folder opened while its drive was away is measured once it is back.
        m_map.measureOpenedFolder(m_model);
        // Read after measureOpenedFolder(), so that this pass shows whatever that call has changed
        // in the map.
        const auto level = m_map.currentLevel(m_model);
        m_noScan->setVisible(!level);
        // The coverage bar and the row of small blocks are left out here because having a level is
        // not enough to show them.
        for (QWidget* part : {static_cast<QWidget*>(m_area), static_cast<QWidget*>(m_legend),
                              static_cast<QWidget*>(m_detail)})
            part->setVisible(level.has_value());
        if (!level) {
            m_coverage->hide();
            m_small->hide();
            // Forgetting the key makes the next level count as new, so the parts are filled again
            // even if it comes back under the same key.
            m_shownKey.reset();
            return;
        }
        // Only `shown` loses the hidden blocks. The coverage below is taken from the full level,
        // so switching to measured blocks only does not change its figures.
        const MapModel::Level shown = m_map.measuredOnly() ? level->withoutHidden() : *level;
        // The full and the filtered level share one level key but hold different blocks. The
        // suffix tells them apart: "k" becomes "k#m", and the switch alone makes the parts refill.
        const std::string key = m_map.levelKey(m_model) + (m_map.measuredOnly() ? "#m" : "");
        const auto coverage = level->map ? MapCoverage::of(level->map->coverage()) : std::nullopt;
        const bool needsAccess = level->map && hasUnreadableTopFolder(level->map->latest());
        // The bar describes a whole disk, so it goes away as soon as a block is opened (the trail
        // is no longer empty) and on a map with a drive ID. The test of `coverage` also guards the
        // dereference below.
        const bool showsCoverage = m_map.trail().empty() && !m_map.driveID() && coverage;
        m_coverage->setVisible(showsCoverage);
        if (showsCoverage)
            m_coverage->setCoverage(*coverage, needsAccess);
        // Looks at the blocks on show, so the legend does not explain an unmeasured block that the
        // filter has taken out.
        m_legend->setShowsUnmeasured(std::ranges::any_of(shown.blocks, [](const MapBlock& block) {
            return block.place.kind == MapBlock::Place::Kind::hidden && !block.isComplete;
        }));

        // The order is the precedence: a level with both a measuring text and blocks shows the
        // progress page, and blocks appear only when no text or read failure stands in for them.
        if (shown.measuring) {
            m_measuringText->setText(qt(*shown.measuring));
            m_area->setCurrentWidget(m_measuring);
        } else if (shown.couldNotRead) {
            m_state->set("lock", localized("Not measured yet", "A size Korvane hasn't measured yet"),
                         localized("Korvane can't read this folder yet. Desktop, Documents and "
                                   "Downloads need permission in Privacy & Access.",
                                   "Storage map: an opened folder Korvane couldn't read"));
            m_area->setCurrentWidget(m_state);
        } else if (shown.message) {
            m_state->set("app.dashed",
                         localized("Not measured yet", "A size Korvane hasn't measured yet"),
                         *shown.message);
            m_area->setCurrentWidget(m_state);
        } else if (!shown.blocks.empty()) {
            // Only the visible one of the two views is given the level. A switch between map and
            // list must therefore fill the other one even when the key is the same, as it may
            // still hold an earlier level.
            if (key != m_shownKey || m_showsList != m_map.showsList()) {
                if (m_map.showsList())
                    m_list->setLevel(shown);
                else
                    m_blocks->setLevel(shown);
            }
            m_area->setCurrentWidget(m_map.showsList() ? static_cast<QWidget*>(m_list)
                                                       : static_cast<QWidget*>(m_blocks));
        } else {
            m_state->set("square.dashed",
                         localized("Nothing to show here", "Storage map: an empty level"),
                         std::nullopt);
            m_area->setCurrentWidget(m_state);
        }
        // These two rows look the same beside the map and the list, so unlike the views above they
        // are not refilled when only that choice changes.
        if (key != m_shownKey) {
            m_small->setLevel(shown);
            m_detail->setLevel(shown);
        } else {
            // The actions depend on more than the level (pinned folders, the plan).
            m_detail->refresh();
        }
        // Stored last, because both comparisons above need the values of the previous pass.
        // Storing the key earlier would leave the small blocks and the detail row on the old
        // level.
        m_shownKey = key;
        m_showsList = m_map.showsList();
    }

protected:
    // The width decides whether the controls fit beside the breadcrumb, so each resize checks it
    // again.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrangeHeader();
    }

    // Refreshes directly rather than through the queue, so the screen does not come up with old
    // content. If a pass was queued already, its timer finds the flag cleared and does nothing.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        m_map.resetMeasurementsIfNewSnapshot(m_model);
        refresh();
    }

private:
    // Creates the header's widgets and returns their layout, which the caller adds to the column.
    // In one row, column 0 holds Back, 1 the breadcrumb and 3 the controls. It must run before
    // refreshHeader() and arrangeHeader(), which use these pointers unchecked.
    QLayout* makeHeader()
    {
        auto* header = new QGridLayout;
        m_header = header;
        header->setHorizontalSpacing(12);
        header->setVerticalSpacing(8);
        // Column 2 stays empty and takes the spare width, which pushes the controls to the right
        // edge.
        header->setColumnStretch(2, 1);
        m_back = new QPushButton(
            qt(symbolGlyph("chevron.left") + " " + localized("Back", "Storage map: one level up")),
            this);
        m_back->setObjectName(QStringLiteral("map.back"));
        m_back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
        connect(m_back, &QPushButton::clicked, this, [this] { m_map.goUp(); });
        header->addWidget(m_back, 0, 0);
        m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        // Escape goes up a level only while the focus is in this screen or a child of it, so other
        // parts of the window keep their own use of the key.
        m_escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_escape, &QShortcut::activated, this, [this] { m_map.goUp(); });

        m_breadcrumb = new QWidget(this);
        m_breadcrumb->setObjectName(QStringLiteral("map.breadcrumb"));
        m_breadcrumb->setAccessibleName(
            qt(localized("Where you are on the map", "Storage map: the breadcrumb, for VoiceOver")));
        auto* crumbs = new QHBoxLayout(m_breadcrumb);
        crumbs->setContentsMargins(0, 0, 0, 0);
        crumbs->setSpacing(4);
        header->addWidget(m_breadcrumb, 0, 1);

        m_controls = new QWidget(this);
        m_controls->setObjectName(QStringLiteral("map.controls"));
        auto* controls = new QHBoxLayout(m_controls);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(12);
        auto* periodLabel =
            plainLabel(localized("Compare with", "Storage map: the period picker's label"), 13,
                       std::nullopt, m_controls);
        controls->addWidget(periodLabel);
        auto* period = new Segments("map.period", m_controls);
        m_thisWeek = period->add("map.period.thisWeek",
                                 localized("This week", "Storage map period"));
        m_sinceLastScan = period->add("map.period.sinceLastScan",
                                      localized("Since last scan", "Storage map period"));
        // The buttons are connected by clicked, which setChecked() does not emit. refreshHeader()
        // can thus set them from the model without calling back into it.
        connect(m_thisWeek, &QPushButton::clicked, this,
                [this] { m_map.setPeriod(MapPeriod::thisWeek); });
        connect(m_sinceLastScan, &QPushButton::clicked, this,
                [this] { m_map.setPeriod(MapPeriod::sinceLastScan); });
        controls->addWidget(period);

        auto* showAs = new Segments("map.showAs", m_controls);
        showAs->setAccessibleName(qt(localized("Show as", "Storage map: map or list")));
        showAs->setToolTip(
            qt(localized("Show the same blocks as a list", "Storage map: map or list")));
        m_asMap = showAs->add("map.showAs.map",
                              symbolGlyph("square.grid.2x2") + " " +
                                  localized("Map", "Storage map: show blocks"));
        m_asList = showAs->add("map.showAs.list", symbolGlyph("list.bullet") + " " +
                                                      localized("List", "Storage map: show a list"));
        connect(m_asMap, &QPushButton::clicked, this, [this] { m_map.setShowsList(false); });
        connect(m_asList, &QPushButton::clicked, this, [this] { m_map.setShowsList(true); });
        controls->addWidget(showAs);
        header->addWidget(m_controls, 0, 3);
        return header;
    }

    // The controls stand beside the breadcrumb when both fit, else under it.
    void arrangeHeader()
    {
        // The 12s are the gaps and 48 the page's two side margins of 24. With Back hidden, a
        // breadcrumb of 200 and controls of 400 need 660: a width of 660 keeps one row, 659
        // stacks. A visible Back of 80 raises the need to 752.
        const int needed = (m_back->isVisible() ? m_back->sizeHint().width() + 12 : 0) +
                           m_breadcrumb->sizeHint().width() + 12 +
                           m_controls->sizeHint().width() + 48;
        const bool stacked = needed > width();
        // Moves the controls only when the answer changes, as this runs on every resize.
        if (stacked == m_stacked)
            return;
        m_stacked = stacked;
        // Takes the controls out of their old cell only; the widget and its buttons live on and
        // are placed again below.
        m_header->removeWidget(m_controls);
        if (stacked)
            m_header->addWidget(m_controls, 1, 1, 1, 3, Qt::AlignLeft);
        else
            m_header->addWidget(m_controls, 0, 3);
    }

    std::string rootTitle() const { return breadcrumbRootTitle(m_map.driveName(m_model)); }

    // Sets the buttons from the model on every pass, but rebuilds the breadcrumb only when the
    // opened blocks or the root's title differ from those last drawn.
    void refreshHeader()
    {
        const auto& trail = m_map.trail();
        m_back->setVisible(!trail.empty());
        m_back->setEnabled(!trail.empty());
        // At the top level there is nowhere to go up to, and a disabled shortcut leaves Escape to
        // others.
        m_escape->setEnabled(!trail.empty());
        // An exclusive group ignores unchecking the button that is on; it goes off when the other
        // is checked. Both are set, so the result is right whichever was on before.
        m_thisWeek->setChecked(m_map.period() == MapPeriod::thisWeek);
        m_sinceLastScan->setChecked(m_map.period() == MapPeriod::sinceLastScan);
        m_asMap->setChecked(!m_map.showsList());
        m_asList->setChecked(m_map.showsList());

        std::vector<std::string> ids;
        for (const MapBlock& block : trail)
            ids.push_back(block.id);
        const std::string root = rootTitle();
        // The count forces the first build: an empty trail and an empty root title would otherwise
        // match the fields' initial values and leave the breadcrumb blank.
        if (ids == m_crumbIDs && root == m_crumbRoot && m_breadcrumb->layout()->count() > 0)
            return;
        m_crumbIDs = ids;
        m_crumbRoot = root;
        QLayout* crumbs = m_breadcrumb->layout();
        // takeAt() hands over the layout item but not its widget, so each has to be disposed of
        // separately. The widgets go once control returns to the event loop.
        while (QLayoutItem* item = crumbs->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        // Position 0 is the root and position i + 1 is trail[i]. With A and B opened, the root is
        // a link to 0, A a link to 1, and B, where the user is, a bold label numbered 2.
        auto addPosition = [&](const std::string& title, std::size_t index, bool isLast) {
            if (isLast) {
                auto* label = plainLabel(title, 13, QFont::Bold, m_breadcrumb);
                label->setObjectName(qt("map.breadcrumb." + std::to_string(index)));
                crumbs->addWidget(label);
            } else {
                // The link outlives this call, so it captures the index by value.
                auto* link = new LinkButton(title, [this, index] { m_map.goBack(index); },
                                            m_breadcrumb);
                link->setObjectName(qt("map.breadcrumb." + std::to_string(index)));
                crumbs->addWidget(link);
            }
        };
        addPosition(root, 0, trail.empty());
        for (std::size_t i = 0; i < trail.size(); ++i) {
            auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, std::nullopt, m_breadcrumb);
            setTextColor(chevron, Palette::secondaryText(currentAppearance()));
            crumbs->addWidget(chevron);
            addPosition(trail[i].title, i + 1, i + 1 == trail.size());
        }
        // A new breadcrumb can be wider or narrower without any resize of the screen, so the fit
        // is checked here too.
        arrangeHeader();
    }

    void scheduleRefresh()
    {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        // A zero timer runs once control is back at the event loop, after the signals of the
        // current call. With this screen as its context it does not fire once the screen is
        // destroyed.
        QTimer::singleShot(0, this, [this] {
            // A direct refresh() may have done the work in the meantime and cleared the flag; the
            // pass is then skipped.
            if (m_refreshQueued)
                refresh();
        });
    }

    AppModel& m_model;
    MapModel& m_map;
    QPushButton* m_back = nullptr;
    QShortcut* m_escape = nullptr;
    QWidget* m_breadcrumb = nullptr;
    QGridLayout* m_header = nullptr;
    QWidget* m_controls = nullptr;
    // Must match where the controls stand: false is the one-row cell that makeHeader() puts them
    // in.
    bool m_stacked = false;
    QPushButton* m_thisWeek = nullptr;
    QPushButton* m_sinceLastScan = nullptr;
    QPushButton* m_asMap = nullptr;
    QPushButton* m_asList = nullptr;
    MapEmptyState* m_noScan = nullptr;
    MapCoverageBar* m_coverage = nullptr;
    QStackedWidget* m_area = nullptr;
    QWidget* m_measuring = nullptr;
    QLabel* m_measuringText = nullptr;
    MapEmptyState* m_state = nullptr;
    MapBlocksView* m_blocks = nullptr;
    MapListView* m_list = nullptr;
    MapLegend* m_legend = nullptr;
    MapSmallBlocks* m_small = nullptr;
    MapDetailRow* m_detail = nullptr;
    std::vector<std::string> m_crumbIDs;
    std::string m_crumbRoot;
    // The key of the level last shown, empty when there was none. An empty value differs from
    // every key, so the first level is always filled in.
    std::optional<std::string> m_shownKey;
    // Whether the last pass that had a level was for the list; compared with the model to notice a
    // switch.
    bool m_showsList = false;
    bool m_refreshQueued = false;
};

} // namespace

// The parent owns the returned screen; without a parent the caller does. `model` has to outlive
// it.
QWidget* makeStorageMapView(AppModel& model, QWidget* parent)
{
    return new StorageMapScreen(model, startupDiskMap(model), parent);
}

// As above, and `map` too must outlive the screen, which keeps a reference to it and not a copy.
QWidget* makeStorageMapView(AppModel& model, MapModel& map, QWidget* parent)
{
    return new StorageMapScreen(model, map, parent);
}

} // namespace korvane::app
