#include "store/DatabaseError.h"

#include "support/Localized.h"

#include <sqlite3.h>
#include <string>
#include <utility>

namespace korvane {

DatabaseError DatabaseError::open(std::string message, int resultCode)
{
    return DatabaseError{Kind::open, std::move(message), resultCode};
}

DatabaseError DatabaseError::prepare(std::string message, int resultCode)
{
    return DatabaseError{Kind::prepare, std::move(message), resultCode};
}

DatabaseError DatabaseError::step(std::string message, int resultCode)
{
    return DatabaseError{Kind::step, std::move(message), resultCode};
}

DatabaseError DatabaseError::newerSchema(long long storedVersion)
{
    return DatabaseError{Kind::newerSchema, std::to_string(storedVersion), SQLITE_READONLY};
}

bool DatabaseError::isDamaged() const
{
    const int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DatabaseError::isBusy() const
{
    const int primary = resultCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string DatabaseError::description() const
{
    constexpr std::string_view comment = "The placeholder is the database's own error message";
    switch (kind) {
    case Kind::open:
        return localized("Couldn't open the local history database: %@", comment, {message});
    case Kind::prepare:
        return localized("Database statement failed: %@", comment, {message});
    case Kind::step:
        return localized("Database write failed: %@", comment, {message});
    case Kind::newerSchema:
        return localized("The local history was saved by a newer version of Korvane. It can be "
                         "read, but this version can't change it.",
                         "Shown when a save fails because the history database comes from a "
                         "newer release of the app");
    }
    return message;
}

} // namespace korvane
