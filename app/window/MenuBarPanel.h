#pragma once

// The small window under the tray icon: how full the startup disk is, the
// three largest storage groups, a shortcut to the selected clean-up, a search
// over the measured applications, an available update, and buttons to scan,
// open the main window and quit. Everything shown comes from
// MenuBarPresentation, rebuilt on every refresh; the panel only lays it out
// and carries out the actions.

#include "model/HomePresentation.h"
#include "records/InstalledApplication.h"
#include "window/MenuBarPresentation.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace korvane::app {

class AppModel;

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

    // Builds the content again from the model.
    void refresh();
    // Shows the search's results again (the applications or their
    // measurement changed), without starting anything.
    void showSearchResults();
    // Pops up with its top edge at `anchor` (the tray icon's bottom), kept on screen.
    void openAt(const QPoint& anchor);
    QLineEdit* searchField() const { return m_search; }

    // The startup disk's storage as the panel draws it: the home page's
    // storage without a selection.
    static std::optional<HomePresentation::Storage> storageOf(const AppModel& model);

private:
    void rebuild();
    // The user changed the query: measures the applications when they never
    // were and no tool scan runs, then shows the results.
    void queryEdited();
    void fillSearchResults();
    void openMain();
    bool userScanRunning(const AppModel& model) const;

    Source m_source;
    QWidget* m_content;
    QVBoxLayout* m_layout;
    QLineEdit* m_search;
    QWidget* m_results;
    bool m_actionsAllowed = false;
};

} // namespace korvane::app
