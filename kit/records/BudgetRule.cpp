#include "records/BudgetRule.h"

#include "recipes/RenamedRecipes.h"
#include "records/ByteCount.h"
#include "support/Localized.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"

namespace korvane {

std::optional<std::int64_t> BudgetRule::limitBytes() const
{
    return std::visit(
        Overloaded{
            [](const Kind::SizeAbove& k) -> std::optional<std::int64_t> { return k.bytes; },
            [](const Kind::UntouchedFiles& k) -> std::optional<std::int64_t> {
                return k.minimumBytes;
            },
            [](const Kind::ReturnsAfterCleanup&) -> std::optional<std::int64_t> {
                return std::nullopt;
            },
        },
        kind.value);
}

std::string BudgetRule::ruleDescription() const
{
    return std::visit(
        Overloaded{
            [](const Kind::SizeAbove& k) {
                return localized("Warn above %@", "A storage limit rule; the placeholder is a size",
                                 {ByteFormat::string(k.bytes)});
            },
            [](const Kind::UntouchedFiles& k) {
                return localized("Flag files untouched for %lld days (from %@)",
                                 "A storage limit rule: files not opened for a number of days, "
                                 "from a minimum size",
                                 {k.days, ByteFormat::string(k.minimumBytes)});
            },
            [](const Kind::ReturnsAfterCleanup&) {
                return localized("Notify if it returns after cleanup", "");
            },
        },
        kind.value);
}

Json JsonCodec<BudgetRule::Target>::encode(const BudgetRule::Target& value)
{
    using Target = BudgetRule::Target;
    return std::visit(Overloaded{
                          [](const Target::Rule& t) {
                              return taggedCase("rule", {{"_0", toJson(t.id)}});
                          },
                          [](const Target::Owner& t) {
                              return taggedCase("owner", {{"_0", toJson(t.id)}});
                          },
                          [](const Target::Category& t) {
                              return taggedCase("category", {{"_0", toJson(t.category)}});
                          },
                      },
                      value.value);
}

BudgetRule::Target JsonCodec<BudgetRule::Target>::decode(const JsonDecoder& decoder)
{
    using Target = BudgetRule::Target;
    const auto [name, values] = decoder.taggedCase({"rule", "owner", "category"});
    if (name == "rule") {
        return Target::rule(RenamedRecipes::current(values.required<std::string>("_0")));
    }
    if (name == "owner") {
        return Target::owner(values.required<std::string>("_0"));
    }
    return Target::category(values.required<StorageCategory>("_0"));
}

Json JsonCodec<BudgetRule::Kind>::encode(const BudgetRule::Kind& value)
{
    using Kind = BudgetRule::Kind;
    return std::visit(
        Overloaded{
            [](const Kind::SizeAbove& k) {
                return taggedCase("sizeAbove", {{"bytes", toJson(k.bytes)}});
            },
            [](const Kind::UntouchedFiles& k) {
                return taggedCase("untouchedFiles", {{"days", toJson(k.days)},
                                                     {"minimumBytes", toJson(k.minimumBytes)}});
            },
            [](const Kind::ReturnsAfterCleanup&) { return taggedCase("returnsAfterCleanup"); },
        },
        value.value);
}

BudgetRule::Kind JsonCodec<BudgetRule::Kind>::decode(const JsonDecoder& decoder)
{
    using Kind = BudgetRule::Kind;
    const auto [name, values] =
        decoder.taggedCase({"sizeAbove", "untouchedFiles", "returnsAfterCleanup"});
    if (name == "sizeAbove") {
        return Kind::sizeAbove(requiredByteCount(values, "bytes"));
    }
    if (name == "untouchedFiles") {
        return Kind::untouchedFiles(values.required<std::int64_t>("days"),
                                    requiredByteCount(values, "minimumBytes"));
    }
    values.object(); // no values, but it must still be an object
    return Kind::returnsAfterCleanup();
}

Json JsonCodec<BudgetRule>::encode(const BudgetRule& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["name"] = toJson(value.name);
    json["target"] = toJson(value.target);
    json["kind"] = toJson(value.kind);
    json["notify"] = toJson(value.notify);
    json["isEnabled"] = toJson(value.isEnabled);
    setOptional(json, "snoozedUntil", value.snoozedUntil);
    json["createdAt"] = toJson(value.createdAt);
    return json;
}

BudgetRule JsonCodec<BudgetRule>::decode(const JsonDecoder& decoder)
{
    BudgetRule value;
    value.id = decoder.required<Uuid>("id");
    value.name = decoder.required<std::string>("name");
    value.target = decoder.required<BudgetRule::Target>("target");
    value.kind = decoder.required<BudgetRule::Kind>("kind");
    value.notify = decoder.required<bool>("notify");
    value.isEnabled = decoder.required<bool>("isEnabled");
    value.snoozedUntil = decoder.optional<Date>("snoozedUntil");
    value.createdAt = decoder.required<Date>("createdAt");
    return value;
}

} // namespace korvane
