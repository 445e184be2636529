#pragma once

// The strict reader of XML property lists.
//
// libplist converts scalar text leniently (an integer past 64 bits wraps,
// "12abc" reads as 12, "<date>garbage</date>" as 1970, "!!!!" as empty data,
// and text inside <true> is ignored), so a damaged file would read as wrong
// values rather than fail. This reader parses the XML itself and checks the
// text of every scalar before converting it; anything it does not accept makes
// the whole list malformed:
//
//   <integer>  decimal digits with "-" before a negative number, or "0x" and
//              hexadecimal digits (never signed); from -2^63 to 2^64-1
//              (above 2^63-1 it is kept as the same 64 bits, as binary lists
//              store it)
//   <real>     an optional sign, digits with an optional fraction and
//              exponent; finite (no "nan", "inf", or value past a double)
//   <date>     "YYYY-MM-DDThh:mm:ssZ", a day that exists, 00:00:00-23:59:59
//   <data>     base64 (white space between characters ignored, the padding
//              "=" only at the end, the bits past the last whole byte zero)
//   <true/>, <false/>  an empty element: <true/> or <true></true>, which XML
//              canonicalisers write for it
//
// The text of an integer, a real or a date is its form, with at most XML
// white space (space, tab, line breaks) around it, as a writer that puts
// each text on its own line leaves it. The document is UTF-8 throughout: a byte sequence that is not
// UTF-8 makes it malformed wherever it stands. Text holds the five named
// entities and character references; a NUL, written or referenced, is refused
// anywhere. The root is one value, bare or inside <plist>; comments,
// processing instructions and a document type may stand around elements.

#include "platform/PropertyList.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvane::platform::internal {

// The value of the XML property list `bytes`; none when it is malformed in any
// way above or nests arrays and dictionaries deeper than `maximumDepth`.
std::optional<PropertyListValue> parseXmlPropertyList(std::string_view bytes,
                                                      std::size_t maximumDepth);

} // namespace korvane::platform::internal
