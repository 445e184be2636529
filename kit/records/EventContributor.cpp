#include "records/EventContributor.h"

namespace korvane {

Json JsonCodec<EventContributor>::encode(const EventContributor& value)
{
    return Json{{"ruleID", toJson(value.ruleID)},
                {"title", toJson(value.title)},
                {"bytes", toJson(value.bytes)}};
}

EventContributor JsonCodec<EventContributor>::decode(const JsonDecoder& decoder)
{
    return EventContributor{decoder.required<std::string>("ruleID"),
                            decoder.required<std::string>("title"),
                            decoder.required<std::int64_t>("bytes")};
}

} // namespace korvane
