// Reads a JSON array of file records, decodes it into typed records through the
// kit's codecs (checked numbers, dates, lossless names), encodes it again and
// writes the text: the work every history read and write does.
//
//   korvane-bench-json-roundtrip <records.json> <output.json>

#include "support/Json.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct FileRecord {
    std::string path;
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    Date modified;
    std::optional<std::string> owner;
    std::vector<std::string> tags;
    std::map<std::string, std::int64_t> children;
    bool operator==(const FileRecord&) const = default;
};

} // namespace

template <> struct JsonCodec<FileRecord> {
    static Json encode(const FileRecord& value)
    {
        Json json = Json::object();
        json["path"] = toJson(value.path);
        json["logicalBytes"] = toJson(value.logicalBytes);
        json["allocatedBytes"] = toJson(value.allocatedBytes);
        json["modified"] = toJson(value.modified);
        setOptional(json, "owner", value.owner);
        json["tags"] = toJson(value.tags);
        json["children"] = toJson(value.children);
        return json;
    }
    static FileRecord decode(const JsonDecoder& d)
    {
        return FileRecord{d.required<std::string>("path"),
                          d.required<std::int64_t>("logicalBytes"),
                          d.required<std::int64_t>("allocatedBytes"),
                          d.required<Date>("modified"),
                          d.optional<std::string>("owner"),
                          d.valueOr<std::vector<std::string>>("tags", {}),
                          d.valueOr<std::map<std::string, std::int64_t>>("children", {})};
    }
};

} // namespace korvane

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <records.json> <output.json>\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input.is_open()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    const std::string text = std::move(contents).str();
    auto records = korvane::decodeJsonText<std::vector<korvane::FileRecord>>(text);
    if (!records) {
        std::fprintf(stderr, "%s\n", records.error().description().c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << korvane::encodeJsonText(*records);
    return output ? 0 : 1;
}
