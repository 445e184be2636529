/*
 * Renders a JSON value by recursion: objects and arrays are laid out here, strings and keys go
 * through one escaping step, and numbers, booleans and null are left to the library's writer. Each
 * call appends to the one string that the public function creates and returns.
 */
#include "report/internal/ExportJson.h"

namespace korvane::internal {

namespace {

void appendString(std::string& out, const std::string& text)
{
    // The writer's escapes never produce "/", so every "/" of its output is
    // one of the text's own.
    const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
    for (const char c : quoted) {
        if (c == '/') {
            out += '\\';
        }
        out += c;
    }
}

// `depth` is the level of the value's own line. At depth 1 the members get four spaces and the
// closing bracket two, back under the line that opened it.
void append(std::string& out, const Json& json, std::size_t depth)
{
    const std::string indent((depth + 1) * 2, ' ');
    const std::string closing(depth * 2, ' ');
    if (json.is_object()) {
        if (json.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : json.items()) {
            // Written before a member, not after it, so no comma follows the last one.
            out += first ? "" : ",\n";
            first = false;
            out += indent;
            appendString(out, key);
            out += " : ";
            append(out, value, depth + 1);
        }
        out += "\n" + closing + "}";
    } else if (json.is_array()) {
        if (json.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const Json& value : json) {
            out += first ? "" : ",\n";
            first = false;
            out += indent;
            append(out, value, depth + 1);
        }
        out += "\n" + closing + "]";
    } else if (json.is_string()) {
        appendString(out, json.get_ref<const std::string&>());
    } else {
        out += json.dump(-1, ' ', false, Json::error_handler_t::strict);
    }
}

} // namespace

std::string exportJsonText(const Json& json)
{
    std::string out;
    append(out, json, 0);
    return out;
}

} // namespace korvane::internal
