#pragma once

// The games pages. GamesView ("games.page"): the games found on this
// computer by launcher under a header with their total, the change over the
// period and a note; a measured game's line opens its page. GameView
// ("games.game"): one game's size over the last 30 days as a line chart, with
// its larger changes. Both redraw from the model when its snapshots, headline
// or plan change; neither keeps state of its own.
//
// Main thread.

#include "drives/GamesPresentation.h"

#include <QWidget>
#include <optional>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class GamesView : public QWidget {
public:
    explicit GamesView(AppModel& model, QWidget* parent = nullptr);
    const std::optional<GamesPresentation::Page>& page() const { return m_page; }

    // Appends the game's route to the navigation path.
    void openGame(const std::string& id);
    // Leaves for the Clean Up page with an empty navigation path.
    void reviewInCleanUp();

private:
    void refresh();

    AppModel& m_model;
    std::optional<GamesPresentation::Page> m_page;
    bool m_drawn = false;
    QVBoxLayout* m_content = nullptr;
};

class GameView : public QWidget {
public:
    GameView(AppModel& model, std::string gameID, QWidget* parent = nullptr);
    const std::optional<GamesPresentation::GamePage>& page() const { return m_page; }
    // "Games" when there is no page.
    std::string navigationTitle() const;

private:
    void refresh();

    AppModel& m_model;
    std::string m_gameID;
    std::optional<GamesPresentation::GamePage> m_page;
    bool m_drawn = false;
    QVBoxLayout* m_content = nullptr;
};

} // namespace korvane::app
