#pragma once

// The companions the program gives its controller: the anonymous usage
// counts and the review prompt, both keeping their bookkeeping in the user
// defaults, and both silent in Demo Mode. The counts go to `destination`
// only (the controller's, which is the build's setting); without one,
// nothing leaves the computer.
//
// Main thread only; outlives the controller it serves.

#include "model/AppController.h"
#include "system/ReviewPrompt.h"
#include "system/UsageCounts.h"

#include <memory>

namespace korvane::app {

class Preferences;
class UserDefaults;

class ProgramCompanions {
public:
    ProgramCompanions(std::shared_ptr<UserDefaults> defaults, std::optional<QUrl> destination);
    ~ProgramCompanions();

    AppController::Companions companions();

    UsageCounts& usageCounts() { return *m_usageCounts; }
    ReviewPrompt& reviewPrompt() { return *m_reviewPrompt; }

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<Preferences> m_preferences;
    std::unique_ptr<UsageCounts> m_usageCounts;
    std::unique_ptr<ReviewPrompt> m_reviewPrompt;
};

} // namespace korvane::app
