#pragma once

// localized() with inserted texts, for coroutines: g++ 12 cannot build the
// initializer list of the inserted values inside a coroutine body, so the
// model's asynchronous actions format their texts through these plain
// functions.

#include "support/Localized.h"

#include <string>
#include <string_view>

namespace korvane::app::internal {

inline std::string localizedText(std::string_view pattern, std::string_view comment,
                                 std::string first)
{
    return localized(pattern, comment, {std::move(first)});
}

inline std::string localizedText(std::string_view pattern, std::string_view comment,
                                 std::string first, std::string second)
{
    return localized(pattern, comment, {std::move(first), std::move(second)});
}


} // namespace korvane::app::internal
