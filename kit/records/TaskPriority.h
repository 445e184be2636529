#pragma once

namespace korvane {

// The priority at which a scan's work runs. The application asks for
// background work for automatic checks and utility work for scans the user
// started.
enum class TaskPriority { background, utility };

} // namespace korvane
