#pragma once

// Watches a connection while one of its calls is answered: when the peer
// closes its end (or the connection breaks), the watch's stop token is
// requested, so long work for that call can stop rather than answer no one.
//
//   HangupWatch watch(connection);
//   reply = service.handle(request, watch.token());
//
// Data the peer sends meanwhile is left unread for the next call. A thread of
// its own polls the socket until the watch goes away.

#include "platform/UniqueFd.h"

#include <chrono>
#include <stop_token>
#include <thread>

namespace korvane {

class HangupWatch {
public:
    explicit HangupWatch(int connection);
    ~HangupWatch();
    HangupWatch(const HangupWatch&) = delete;
    HangupWatch& operator=(const HangupWatch&) = delete;

    std::stop_token token() const { return m_hangup.get_token(); }

    // Waits up to `timeout` on the calling thread, data the peer sends
    // meanwhile left unread; whether the peer hung up (or the connection
    // broke) within it.
    static bool hangsUpWithin(int connection, std::chrono::milliseconds timeout);

private:
    std::stop_source m_hangup;
    platform::UniqueFd m_done; // an eventfd the destructor signals
    std::jthread m_thread;
};

} // namespace korvane
