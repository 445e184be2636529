#pragma once

// Cancellation of long work.
//
// Long work takes a std::stop_token and checks it at known points (between
// files, between recipes, between rows). When a stop was requested it throws
// CancellationError instead of returning: a cancelled call never hands back a
// partial result that looks complete. Callers catch CancellationError where
// they started the work and show it as interrupted, not as a failure.

#include <exception>
#include <stop_token>

namespace korvane {

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override;
};

// Throws CancellationError when a stop was requested on `token`.
inline void throwIfCancelled(const std::stop_token& token)
{
    if (token.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace korvane
