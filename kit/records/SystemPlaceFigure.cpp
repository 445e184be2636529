#include "records/SystemPlaceFigure.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

namespace korvane {

std::optional<SystemPlaceFigure>
figureOfGroup(const std::map<std::string, SystemPlaceFigure>& places, SystemPlaces::Group group)
{
    std::optional<SystemPlaceFigure> total;
    bool anyUnknown = false;
    for (const SystemPlaces::Place& place : SystemPlaces::places) {
        const auto found = places.find(std::string(place.id));
        if (place.group != group || found == places.end()) {
            continue;
        }
        const SystemPlaceFigure& figure = found->second;
        if (!total) {
            total.emplace();
        }
        if (figure.bytes) {
            total->bytes = saturatingAdd(total->bytes.value_or(0), *figure.bytes);
        } else {
            anyUnknown = true;
        }
        total->isPartial = total->isPartial || figure.isPartial;
        if (!total->problem) {
            total->problem = figure.problem;
        }
    }
    if (total && anyUnknown && total->bytes) {
        total->isPartial = true;
    }
    return total;
}

Json JsonCodec<SystemPlaceFigure>::encode(const SystemPlaceFigure& value)
{
    Json json = Json::object();
    setOptional(json, "bytes", value.bytes);
    if (value.isPartial) {
        json["isPartial"] = true;
    }
    setOptional(json, "problem", value.problem);
    setOptional(json, "folders", value.folders);
    return json;
}

SystemPlaceFigure JsonCodec<SystemPlaceFigure>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    SystemPlaceFigure value;
    value.bytes = optionalByteCount(decoder, "bytes");
    value.isPartial = decoder.valueOr<bool>("isPartial", false);
    value.problem = decoder.optional<SystemPlaceProblem>("problem");
    value.folders = optionalByteCounts(decoder, "folders");
    return value;
}

} // namespace korvane
