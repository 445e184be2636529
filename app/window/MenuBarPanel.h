#pragma once

// The small window under the tray icon: how full the startup disk is, the
// three largest storage groups, a shortcut to the selected clean-up, a search
// over the measured applications, an available update, and buttons to scan,
// open the main window and quit. Everything shown comes from
// MenuBarPresentation; the panel builds its widgets once (again only when the
// text size changes) and a refresh sets their texts and visibility in place,
// so a scan's progress makes no widget. The search's result rows follow the
// query and the measured applications.

#include "model/HomePresentation.h"
#include "records/InstalledApplication.h"
#include "window/MenuBarPresentation.h"

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class StorageBar;

class MenuBarPanel : public QFrame {
public:
    // What the panel reads and calls outside the model.
    struct Source {
        std::function<AppModel*()> model; // none while the services failed to start
        std::function<bool()> needsLegalAcceptance;
        std::function<std::optional<std::string>()> availableUpdate; // a version
        std::function<void()> installUpdate;
        std::function<void()> openMainWindow; // shows and activates the window "main"
        std::function<void()> quit;
        std::function<std::string()> freeSpaceShows; // the stored style
        // The measured applications; none before they were measured.
        std::function<std::optional<std::vector<InstalledApplication>>()> applications;
    };

    explicit MenuBarPanel(Source source, QWidget* parent = nullptr);

    // Shows the model as it is now, in the widgets already made.
    void refresh();
    // Shows the search's results again (the applications or their
    // measurement changed), without starting anything.
    void showSearchResults();
    // Pops up beside the tray icon at `icon` (its place on the screen), on
    // the side away from the screen edge the icon sits at, wholly on the
    // screen that holds the icon. The panel's size is known for certain only
    // once it is shown, and it changes while it is open (the model loads, a
    // search lists results): it is placed again at every change of its size.
    void openAt(const QRect& icon);
    // Where the panel of `size` goes for a tray icon at `icon` on a screen
    // whose free area is `area`: the edge of `area` nearest the icon's
    // centre (top or bottom before left or right on a tie) is the panel's
    // edge; below an icon at the top, above one at the bottom, right of one
    // at the left and left of one at the right, centred on the icon along
    // that edge; then moved wholly into `area` (its top-left corner inside
    // when it is larger).
    static QPoint placement(const QRect& icon, const QSize& size, const QRect& area);
    QLineEdit* searchField() const { return m_search; }

    // The startup disk's storage as the panel draws it: the home page's
    // storage without a selection.
    static std::optional<HomePresentation::Storage> storageOf(const AppModel& model);

private:
    struct TwoSided {
        QWidget* row = nullptr;
        QLabel* left = nullptr;
        QLabel* right = nullptr;
    };

    // Makes every widget (at the present text size).
    void build();
    TwoSided makeTwoSided(QWidget* parent, const char* identifier);
    // The user changed the query: measures the applications when they never
    // were and no tool scan runs, then shows the results.
    void queryEdited();
    void fillSearchResults();
    void openMain();
    bool userScanRunning(const AppModel& model) const;
    // Moves the open panel to its place for the icon it was opened at.
    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Source m_source;
    QWidget* m_content = nullptr;
    QLabel* m_demo = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_free = nullptr;
    QLabel* m_used = nullptr;
    QLabel* m_purgeable = nullptr;
    StorageBar* m_bar = nullptr;
    std::vector<TwoSided> m_groups;
    QPushButton* m_cleanUp = nullptr;
    TwoSided m_cleanUpLine;
    QLabel* m_status = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_results = nullptr;
    QWidget* m_update = nullptr;
    QLabel* m_updateText = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_quit = nullptr;
    // What the result rows show now, so a refresh that changes nothing in
    // them keeps them.
    std::optional<std::pair<bool, MenuBarPresentation::SearchResult>> m_shownResults;
    bool m_actionsAllowed = false;
    // The tray icon it was last opened at; none before the first opening.
    std::optional<QRect> m_icon;
    // Fires when "Checked … ago" next changes.
    QTimer* m_clock = nullptr;
};

} // namespace korvane::app
