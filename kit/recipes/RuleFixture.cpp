#include "recipes/RuleFixture.h"

#include "support/Hashing.h"

namespace korvane {

Json JsonCodec<RuleFixture>::encode(const RuleFixture& value)
{
    Json json = Json::object();
    json["path"] = toJson(value.path);
    json["expect"] = toJson(value.expect);
    return json;
}

RuleFixture JsonCodec<RuleFixture>::decode(const JsonDecoder& decoder)
{
    decoder.object();
    RuleFixture fixture;
    fixture.path = decoder.required<std::string>("path");
    fixture.expect = decoder.required<RuleFixture::Expectation>("expect");
    return fixture;
}

} // namespace korvane

std::size_t
std::hash<korvane::RuleFixture>::operator()(const korvane::RuleFixture& value) const noexcept
{
    return korvane::hashFields(value.path, value.expect);
}
