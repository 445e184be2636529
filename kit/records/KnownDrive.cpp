#include "records/KnownDrive.h"

namespace korvane {

Json JsonCodec<KnownDrive>::encode(const KnownDrive& value)
{
    return Json{{"drive", toJson(value.drive)}, {"lastSeen", toJson(value.lastSeen)}};
}

KnownDrive JsonCodec<KnownDrive>::decode(const JsonDecoder& decoder)
{
    return KnownDrive{decoder.required<Drive>("drive"), decoder.required<Date>("lastSeen")};
}

} // namespace korvane
