#pragma once

// The application's log categories. Every message goes to the system's log
// (the journal, or standard error without one) through support/Log.h; paths
// and names go in only through privateText().
//
//   "app"          start-up of the services and the model, reconciliation,
//                  the helper switch, the search index, the storage tools
//   "scan"         scans and their completion
//   "cleanup"      the clean-up flow
//   "persistence"  loading and saving the history, the damaged-history move
//   "helper"       the privileged helper: installing it and talking to it

#include "support/Log.h"

namespace korvane::app {

const Logger& appLog();
const Logger& scanLog();
const Logger& cleanupLog();
const Logger& persistenceLog();
const Logger& helperLog();

} // namespace korvane::app
