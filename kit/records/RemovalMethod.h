#pragma once

// How a storage tool removes what the user chose. Stored in operation records
// by its text form.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class RemovalMethod { trash, permanent };

template <> struct EnumRawValues<RemovalMethod> {
    static constexpr std::array<std::string_view, 2> values{"trash", "permanent"};
};

// "Move to Trash" or "Delete Permanently".
std::string title(RemovalMethod method);

constexpr bool isPermanent(RemovalMethod method)
{
    return method == RemovalMethod::permanent;
}

} // namespace korvane
