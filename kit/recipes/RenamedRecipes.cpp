#include "recipes/RenamedRecipes.h"

namespace korvane::RenamedRecipes {

std::string_view currentID(std::string_view stored)
{
    for (const auto& [old, replacement] : renames) {
        if (stored == old) {
            return replacement;
        }
    }
    return stored;
}

} // namespace korvane::RenamedRecipes
