#pragma once

// Path texts as the kit compares them everywhere: exact bytes, case-sensitive,
// no normalisation, nothing looked up on disk.

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Drops trailing "/" while the text is longer than one character: "/a//" gives
// "/a", "//" gives "/", and "/" and the empty text stay as they are.
std::string trimmingTrailingSlashes(std::string_view text);

// The last piece of a path, a view into `text`: what follows the last "/"
// once trailing "/" are dropped. "/a/b/" gives "b", "b" gives "b", "/" (or
// "//") gives "/", and the empty text gives "".
std::string_view lastPathComponent(std::string_view text);

// `name` inside `folder`: the folder, a "/" unless the folder already ends with
// one, then the name. ("/a", "b") gives "/a/b", ("/", "b") gives "/b", and the
// empty folder gives "/b". The name is put in as it is.
std::string joinedPath(std::string_view folder, std::string_view name);

// The pieces between "/" separators, in order, with empty pieces dropped:
// "/a//b/" gives {"a", "b"}, "a/b" gives {"a", "b"}, "/" and "" give nothing.
// "." and ".." are pieces like any other.
std::vector<std::string> pathComponents(std::string_view text);

} // namespace korvane
