#pragma once

// Carries a running clean-up's progress from the executor's thread to the
// main thread without flooding it. The executor reports every target; the
// relay only keeps the latest report, and the main thread takes it at most
// once per interval (about ten times a second), so a run of thousands of
// targets posts nothing per target and the screens redraw at most that often.
//
// Made and used on the main thread. The sink may be called from any thread,
// also after the relay is gone (its reports are then dropped).

#include "cleanup/CleanupExecuting.h"
#include "cleanup/CleanupProgress.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace korvane::app {

class CleanupProgressRelay {
public:
    static constexpr std::chrono::milliseconds defaultInterval{100};

    // `apply` receives each latest report on the main thread; the relay's
    // timer belongs to `context` and stops with it.
    CleanupProgressRelay(QObject* context, std::function<void(const CleanupProgress&)> apply,
                         std::chrono::milliseconds interval = defaultInterval);
    ~CleanupProgressRelay();
    CleanupProgressRelay(const CleanupProgressRelay&) = delete;
    CleanupProgressRelay& operator=(const CleanupProgressRelay&) = delete;

    // The sink to give the executor.
    CleanupExecuting::ProgressSink sink() const;

private:
    struct Latest;
    std::shared_ptr<Latest> m_latest;
    QPointer<QTimer> m_timer;
};

} // namespace korvane::app
