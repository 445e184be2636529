#pragma once

// A compiled statement of an SQLiteDatabase, with its values bound. The caller
// owns it: it steps it, reads the columns of each row and lets it go, which
// finalises it. A statement is used within one store operation and never kept
// or shared; it must not outlive the database that prepared it.

#include "store/DatabaseError.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane {

class SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    // Runs the statement to its next row: true when a row is ready to read,
    // false when there are no more. Any other outcome is a step error carrying
    // the connection's message, taken before anything else can change it.
    std::expected<bool, DatabaseError> step();

    // Columns of the current row, counted from 0.
    std::string text(int column) const; // NULL reads as the empty text
    // The same bytes without a copy: valid until the next step or the end of
    // the statement, whichever comes first.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

    // Steps through every remaining row and calls onRow(*this) for each. A
    // failing step ends the walk with its error; rows already handed over stay
    // with the caller, who decides whether to drop them.
    template <class OnRow> std::expected<void, DatabaseError> forEachRow(OnRow&& onRow)
    {
        for (;;) {
            auto row = step();
            if (!row) {
                return std::unexpected(row.error());
            }
            if (!*row) {
                return {};
            }
            onRow(static_cast<const SQLiteStatement&>(*this));
        }
    }

private:
    friend class SQLiteDatabase;
    SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement);

    sqlite3* m_connection = nullptr;     // not owned
    sqlite3_stmt* m_statement = nullptr; // owned; finalised on destruction
};

} // namespace korvane
