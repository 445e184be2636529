#pragma once

// The ".trashinfo" record that the freedesktop.org Trash keeps beside every
// trashed item (info/<name>.trashinfo for files/<name>):
//
//   [Trash Info]
//   Path=/home/ann/Notes/caf%C3%A9%20list.txt
//   DeletionDate=2024-05-01T10:20:30
//
// Path holds the item's former location as bytes percent-encoded the way
// URLs escape them (every byte but letters, digits, "/" and - _ . ! ~ * ' ( )
// becomes %XX), so any file name, valid UTF-8 or not, survives the trip. It is
// absolute for the Trash in the user's data folder and relative to the
// mount's top directory for the Trash of another mount. DeletionDate is the
// local time of the move, without a zone.

#include "support/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::TrashInfo {

// The file name of the record of the item named `trashName` in files/.
std::string recordName(std::string_view trashName);

std::string percentEncoded(std::string_view bytes);
// The bytes of `text`; none when a "%" is not followed by two hexadecimal
// digits.
std::optional<std::string> percentDecoded(std::string_view text);

// "YYYY-MM-DDThh:mm:ss" in the process's local time zone; the fraction of a
// second is dropped.
std::string deletionDateText(Date date);

// The record's text for an item whose Path value (not yet encoded) is
// `pathValue`.
std::string contents(std::string_view pathValue, Date deletionDate);

// The decoded Path value of a record: the first "Path=" line in the
// "[Trash Info]" group. None when the group or the key is missing, the value
// does not decode, or the decoded path is empty, holds a NUL (written or as
// "%00") or has a "." or ".." component: such a record is damaged.
std::optional<std::string> pathValue(std::string_view contents);

// The values of every `key` line of the "[Trash Info]" group, in order,
// their blanks around "=" and at the ends trimmed; lines of other groups, or
// before any group, are no part of it.
std::vector<std::string_view> groupValues(std::string_view contents, std::string_view key);

} // namespace korvane::TrashInfo
