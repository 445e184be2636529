#pragma once

// Runs one asynchronous main-thread job at a time. A request while idle starts
// the job at once; any number of requests while it runs make it run exactly
// once more afterwards. The model's Trash outcome refresh is one such runner.
//
// The job must hold whatever it works on weakly (a TaskGuard): the runner may
// outlive it, and a run already started finishes even when the runner is
// destroyed. Main thread only.

#include "model/ModelTask.h"

#include <functional>
#include <memory>

namespace korvane::app {

class SerialRefresh {
public:
    using Job = std::function<QCoro::Task<>()>;

    explicit SerialRefresh(Job job);

    // Runs the job now when idle, else marks one more run.
    void request();
    // The task of the running pass (including the follow-up runs it owes);
    // invalid when idle.
    ModelTask running() const;
    bool isRunning() const { return running().isValid(); }
    // Resumes once no pass runs: while a pass runs, awaits it and looks again.
    QCoro::Task<> waitUntilIdle() const;

private:
    struct State {
        Job job;
        bool again = false;
        ModelTask running;
    };
    static QCoro::Task<> passes(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace korvane::app
