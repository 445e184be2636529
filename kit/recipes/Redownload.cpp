#include "recipes/Redownload.h"

#include "recipes/internal/DecimalBytes.h"
#include "support/Hashing.h"

namespace korvane {

std::optional<std::int64_t> Redownload::estimatedBytes() const
{
    if (!estimatedGB) {
        return std::nullopt;
    }
    return detail::decimalBytes(*estimatedGB, detail::bytesPerGigabyte);
}

Json JsonCodec<Redownload>::encode(const Redownload& value)
{
    Json json = Json::object();
    json["required"] = value.required;
    setOptional(json, "estimatedGB", value.estimatedGB);
    setOptional(json, "note", value.note);
    return json;
}

Redownload JsonCodec<Redownload>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    Redownload redownload;
    redownload.required = decoder.required<bool>("required");
    redownload.estimatedGB = decoder.optional<double>("estimatedGB");
    redownload.note = decoder.optional<std::string>("note");
    return redownload;
}

} // namespace korvane

std::size_t
std::hash<korvane::Redownload>::operator()(const korvane::Redownload& value) const noexcept
{
    return korvane::hashFields(value.required, value.estimatedGB, value.note);
}
