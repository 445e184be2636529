#pragma once

// One value bound to a placeholder of an SQL statement. Every value that comes
// from a record or from the user reaches SQLite this way, never as part of the
// statement's text.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace korvane {

struct SQLValue {
    struct Null {};

    // The cases in this order: a signed 64-bit integer, a double, a text (bound
    // as UTF-8 and copied by SQLite when bound), and NULL.
    std::variant<std::int64_t, double, std::string, Null> value;

    // Row ids, counts.
    static SQLValue integer(std::int64_t number) { return SQLValue{number}; }
    // Dates as seconds since 1970.
    static SQLValue real(double number) { return SQLValue{number}; }
    // Identifiers and JSON documents.
    static SQLValue text(std::string text) { return SQLValue{std::move(text)}; }
    static SQLValue null() { return SQLValue{Null{}}; }
};

} // namespace korvane
