#pragma once

// The locale and time zone in which numbers, dates, lists and the order of
// names are shown.
//
// The text helpers (NumberText, NaturalOrder, ListText, DateText) take a
// TextLocale explicitly; callers that show text to a person pass
// TextLocale::current(), tests pass a fixed one so their results do not depend
// on the machine.
//
// The process-wide current setting starts as the environment's (LC_ALL,
// LC_MESSAGES, LANG through ICU, and TZ or /etc/localtime) and can be replaced
// at start-up or by a test. Reading and replacing it are safe from any thread.

#include <string>

namespace korvane {

struct TextLocale {
    // An ICU locale identifier: "en_US", "de_CH", "fr". An identifier ICU does
    // not know falls back to the root locale's conventions, never fails.
    std::string localeIdentifier;
    // An IANA time-zone identifier: "Europe/London", "UTC". An unknown
    // identifier behaves as UTC.
    std::string timeZoneIdentifier;

    bool operator==(const TextLocale&) const = default;

    // The environment's locale and time zone, read now. The C and POSIX locales
    // ("en_US_POSIX" to ICU) and an empty setting mean no preference was set
    // and give "en_US", so sizes are grouped as people expect rather than in
    // the machine form.
    static TextLocale fromEnvironment();

    // The process-wide setting: the environment's until setCurrent() is called.
    static TextLocale current();
    static void setCurrent(TextLocale locale);
};

} // namespace korvane
