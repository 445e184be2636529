#pragma once

#include "testing/Patience.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::app::testing {

// A job of a model held on its worker: the service the job calls waits in
// hold() until the test lets it go, and notes when it returns. The test
// learns that the job has begun, lets it go from another thread while the
// model goes, and asks whether the job had returned by the time the model was
// gone.
class HeldJob {
public:
    ~HeldJob()
    {
        letGo();
        if (m_letter.joinable())
            m_letter.join();
    }

    // In the service, on the worker: waits until let go, then notes the return.
    void hold()
    {
        std::unique_lock lock(m_lock);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_letGo; });
        m_returned = true;
    }

    bool isHeld() const
    {
        std::scoped_lock lock(m_lock);
        return m_held;
    }
    // Blocks the calling thread: for a job that needs no event to begin.
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_held; });
    }
    void letGo()
    {
        std::scoped_lock lock(m_lock);
        m_letGo = true;
        m_changed.notify_all();
    }
    // Lets the job go from another thread, at once, so that the calling
    // thread may go on to destroy the model meanwhile.
    void letGoFromAnotherThread()
    {
        m_letter = std::thread([this] { letGo(); });
    }
    bool returned() const
    {
        std::scoped_lock lock(m_lock);
        return m_returned;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;     // guarded by m_lock
    bool m_letGo = false;    // guarded by m_lock
    bool m_returned = false; // guarded by m_lock
    std::thread m_letter;
};

} // namespace korvane::app::testing
