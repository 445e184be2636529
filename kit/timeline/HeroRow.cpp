#include "timeline/HeroRow.h"

#include "text/ByteFormat.h"

namespace korvane {

HeroRow::HeroRow(std::string title, std::int64_t bytes, std::optional<std::string> shown)
    : title(std::move(title))
    , bytes(bytes)
    , shown(shown ? std::move(*shown) : ByteFormat::signed_(bytes))
{
}

} // namespace korvane
