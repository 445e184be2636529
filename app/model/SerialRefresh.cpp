#include "model/SerialRefresh.h"

namespace korvane::app {

SerialRefresh::SerialRefresh(Job job)
    : m_state(std::make_shared<State>())
{
    m_state->job = std::move(job);
}

void SerialRefresh::request()
{
    if (m_state->running.isValid()) {
        m_state->again = true;
        return;
    }
    m_state->again = false;
    auto state = m_state;
    ModelTask task =
        ModelTask::start([state](std::stop_token) -> QCoro::Task<> { co_await passes(state); });
    // A job that ended without suspending leaves the runner idle.
    if (!task.isFinished()) {
        m_state->running = task;
    }
}

QCoro::Task<> SerialRefresh::passes(std::shared_ptr<State> state)
{
    do {
        state->again = false;
        if (state->job) {
            co_await state->job();
        }
    } while (state->again);
    state->running = ModelTask();
}

ModelTask SerialRefresh::running() const
{
    return m_state->running;
}

QCoro::Task<> SerialRefresh::waitUntilIdle() const
{
    auto state = m_state;
    while (state->running.isValid()) {
        ModelTask pass = state->running;
        co_await pass.finished();
    }
}

} // namespace korvane::app
