#pragma once

// How long a test waits for something it expects to happen. The suite runs on
// machines busy with other builds, where a sanitized step that takes a tenth of
// a second when idle can take a minute; a wait that ends early only because
// its deadline passed fails a sound test. So every wait for an expected event
// has the same deadline of minutes, far above anything load produces, and a
// test that hangs is still stopped by the test runner's own timeout.
//
// Waits that expect nothing to happen (a timer that must not fire, a future
// that must not be ready) keep their own short periods: they prove an
// absence, and a longer one would only slow the suite.

#include <chrono>

namespace korvane::testing {

inline constexpr std::chrono::milliseconds patience = std::chrono::minutes(5);

// The same deadline in milliseconds, for Qt's waits that take an int.
inline constexpr int patienceMs = static_cast<int>(patience.count());

} // namespace korvane::testing
