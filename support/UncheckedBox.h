#pragma once

// A small value shared between threads behind its own lock: a counter that a
// scan and its error callback both add to, a flag that a time-out fired, the
// output collected from a child process.
//
// Shared by reference: std::make_shared<UncheckedBox<T>>(initial). Every read
// and every replacement takes the lock for just that step; nothing else runs
// under it. A read followed by a separate setValue() is two steps, so another
// thread's change in between is lost: use withLock() for read-modify-write.

#include <mutex>
#include <type_traits>
#include <utility>

namespace korvane {

template <class T> class UncheckedBox {
public:
    explicit UncheckedBox(T initial)
        : m_value(std::move(initial))
    {
    }
    UncheckedBox(const UncheckedBox&) = delete;
    UncheckedBox& operator=(const UncheckedBox&) = delete;

    // A copy of the value.
    T value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void setValue(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            std::swap(m_value, value);
        }
        // `value` now holds the old value, destroyed here outside the lock.
    }

    // Calls `change(T&)` with the lock held and returns its result, for a
    // read-modify-write that no other thread can interleave with (`box.withLock(
    // [](int& n) { ++n; })`). `change` must be short and must not wait or touch
    // the box again; it may not return a reference into the value.
    template <class F> auto withLock(F&& change) -> std::invoke_result_t<F&&, T&>
    {
        static_assert(!std::is_reference_v<std::invoke_result_t<F&&, T&>>,
                      "a reference to the value would outlive the lock");
        std::lock_guard lock(m_mutex);
        return std::forward<F>(change)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value; // guarded by m_mutex
};

} // namespace korvane
