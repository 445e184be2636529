#pragma once

// Waiting on the main thread for something a test expects, while the event
// loop runs: queued results, timers and deferred deletions all go on.

#include "testing/Patience.h"

#include <QTest>
#include <utility>

namespace korvane::testing {

// Processes events until `done` holds; false when the patient deadline passed
// first. Main thread only.
template <class Condition> bool processUntil(Condition done)
{
    return QTest::qWaitFor(std::move(done), patienceMs);
}

} // namespace korvane::testing
