#pragma once

// What the main window shows when the services could not start: what failed
// in plain words, the promise that nothing was changed, the technical
// details, and the ways out (try again, start with an empty history when the
// history is damaged, show that file, copy the details, Demo Mode, quit).
// The view never touches files itself: every action goes to its owner.

#include "services/StartupError.h"

#include <QWidget>
#include <expected>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace korvane::app {

class StartupFailureView : public QWidget {
public:
    struct Actions {
        std::function<void()> retry;
        // Moves the damaged history aside and starts again; the error's text
        // when the file could not be moved.
        std::function<std::expected<void, std::string>()> moveAside;
        // Shows the file in the file manager; `answered(false)` when the
        // desktop could not.
        std::function<void(const std::string& path, std::function<void(bool)> answered)> reveal;
        std::function<void()> openDemoMode;
        std::function<void()> quit;
        // Puts the text on the clipboard; the system clipboard when unset.
        std::function<void(const std::string&)> copy;
    };
    struct Facts {
        std::string home;                   // written as "~" in what is shown and copied
        std::optional<std::string> version; // "?" when missing
        std::optional<std::string> build;
        std::string systemName; // the operating system's name and version
    };

    StartupFailureView(Actions actions, Facts facts, QWidget* parent = nullptr);

    // The texts follow the error; the view's own state (a failed move aside,
    // "Copied") stays while the view does.
    void setError(const std::optional<StartupError>& error);

    // The actions, as the buttons run them.
    void copyDetails();
    // Asks first; runs the move when the person confirms.
    void confirmMoveAside();
    void moveAside();

    // The facts of this computer: $HOME, the program's version and the
    // system's name.
    static Facts liveFacts();

private:
    void refresh();

    Actions m_actions;
    Facts m_facts;
    std::optional<StartupError> m_error;
    std::optional<std::string> m_actionError;
    bool m_copied = false;

    QLabel* m_headline;
    QLabel* m_explanation;
    QLabel* m_details;
    QLabel* m_actionErrorLabel;
    QPushButton* m_moveAside;
    QPushButton* m_reveal;
    QPushButton* m_copy;
};

} // namespace korvane::app
