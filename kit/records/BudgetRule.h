#pragma once

// A storage alert (shown as "Storage Alert"; its texts speak of a "storage
// limit"): it watches the data of one recipe, one owner or one storage
// category and speaks up when that data grows past a size, when files in it
// stay unopened for a number of days, or when data comes back after a
// clean-up. Stored in the history as JSON; whoever makes one gives every field.

#include "records/Uuid.h"
#include "support/Date.h"
#include "support/Json.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

struct BudgetRule {
    // The payloads carry no member initialisers: the enclosing class is not
    // complete yet where the variants need them default-constructible. A
    // default variant value-initialises its first case, which zeroes them.

    // What data the alert watches.
    struct Target {
        struct Rule {
            std::string id; // a recipe id
            bool operator==(const Rule&) const = default;
        };
        struct Owner {
            std::string id; // an owner id
            bool operator==(const Owner&) const = default;
        };
        struct Category {
            StorageCategory category;
            bool operator==(const Category&) const = default;
        };

        std::variant<Rule, Owner, Category> value;

        static Target rule(std::string id) { return {Rule{std::move(id)}}; }
        static Target owner(std::string id) { return {Owner{std::move(id)}}; }
        static Target category(StorageCategory category) { return {Category{category}}; }

        bool operator==(const Target&) const = default;
    };

    // What the alert tests.
    struct Kind {
        struct SizeAbove {
            std::int64_t bytes;
            bool operator==(const SizeAbove&) const = default;
        };
        struct UntouchedFiles {
            std::int64_t days;
            std::int64_t minimumBytes;
            bool operator==(const UntouchedFiles&) const = default;
        };
        struct ReturnsAfterCleanup {
            bool operator==(const ReturnsAfterCleanup&) const = default;
        };

        std::variant<SizeAbove, UntouchedFiles, ReturnsAfterCleanup> value;

        static Kind sizeAbove(std::int64_t bytes) { return {SizeAbove{bytes}}; }
        static Kind untouchedFiles(std::int64_t days, std::int64_t minimumBytes)
        {
            return {UntouchedFiles{days, minimumBytes}};
        }
        static Kind returnsAfterCleanup() { return {ReturnsAfterCleanup{}}; }

        bool operator==(const Kind&) const = default;
    };

    Uuid id;
    std::string name;
    Target target;
    Kind kind;
    bool notify = false;
    bool isEnabled = false;
    std::optional<Date> snoozedUntil;
    Date createdAt; // lists of alerts are ordered by it

    // The size the alert compares with: `bytes` of sizeAbove, `minimumBytes`
    // of untouchedFiles (a threshold per file, not a limit on the total),
    // none for returnsAfterCleanup.
    std::optional<std::int64_t> limitBytes() const;

    // True exactly when `snoozedUntil` is strictly later than `date`.
    bool isSnoozed(Date date) const { return snoozedUntil && *snoozedUntil > date; }

    // The one-line description of the kind: "Warn above 5 GB", "Flag files
    // untouched for 90 days (from 1 GB)", "Notify if it returns after cleanup".
    std::string ruleDescription() const;

    bool operator==(const BudgetRule&) const = default;
};

// {"rule": {"_0": id}}, {"owner": {"_0": id}}, {"category": {"_0": raw text}}.
template <> struct JsonCodec<BudgetRule::Target> {
    static Json encode(const BudgetRule::Target& value);
    static BudgetRule::Target decode(const JsonDecoder& decoder);
};

// {"sizeAbove": {"bytes"}}, {"untouchedFiles": {"days", "minimumBytes"}},
// {"returnsAfterCleanup": {}}. Sizes must not be negative.
template <> struct JsonCodec<BudgetRule::Kind> {
    static Json encode(const BudgetRule::Kind& value);
    static BudgetRule::Kind decode(const JsonDecoder& decoder);
};

// Every field under its own name; "snoozedUntil" omitted when absent and read
// as absent when missing or null.
template <> struct JsonCodec<BudgetRule> {
    static Json encode(const BudgetRule& value);
    static BudgetRule decode(const JsonDecoder& decoder);
};

} // namespace korvane
