#include "records/Drive.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

std::int64_t Drive::usedBytes() const
{
    return std::max<std::int64_t>(0, saturatingSubtract(totalBytes, availableBytes));
}

std::optional<std::string> Drive::note(Kind kind)
{
    switch (kind) {
    case Kind::external:
        return std::nullopt;
    case Kind::timeMachine:
        return localized("Time Machine backup, managed by macOS",
                         "Drives: a Time Machine backup drive");
    case Kind::network:
        return localized("Network drive: not supported", "Drives: an SMB, AFP or NFS share");
    case Kind::diskImage:
        return localized("Disk image: not measured", "Drives: a mounted disk image");
    case Kind::readOnly:
        return localized("Read-only: size only", "Drives: a volume that can't be written to");
    }
    return std::nullopt;
}

Json JsonCodec<Drive>::encode(const Drive& value)
{
    return Json{{"id", toJson(value.id)},
                {"name", toJson(value.name)},
                {"mountPath", toJson(value.mountPath)},
                {"totalBytes", toJson(value.totalBytes)},
                {"availableBytes", toJson(value.availableBytes)},
                {"kind", toJson(value.kind)}};
}

Drive JsonCodec<Drive>::decode(const JsonDecoder& decoder)
{
    Drive value;
    value.id = decoder.required<std::string>("id");
    value.name = decoder.required<std::string>("name");
    value.mountPath = decoder.required<std::string>("mountPath");
    value.totalBytes = requiredByteCount(decoder, "totalBytes");
    value.availableBytes = requiredByteCount(decoder, "availableBytes");
    value.kind = decoder.required<Drive::Kind>("kind");
    return value;
}

} // namespace korvane
