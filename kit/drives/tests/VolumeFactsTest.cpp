#include "drives/VolumeFacts.h"

#include <gtest/gtest.h>

namespace korvane::volume_facts_test {
namespace {

VolumeFacts writableUSB(std::string path)
{
    return VolumeFacts{.path = std::move(path),
                       .isRootFileSystem = false,
                       .isLocal = true,
                       .isReadOnly = false,
                       .isInternal = false,
                       .isBrowsable = true,
                       .deviceProtocol = "USB",
                       .hasBackupsFolder = false};
}

TEST(VolumeFactsTest, decidesTheKindByTheFirstRuleThatApplies)
{
    using Kind = Drive::Kind;
    struct Case {
        const char* name;
        VolumeFacts facts;
        std::set<std::string> timeMachine;
        std::optional<Kind> expected;
    };
    const auto with = [](VolumeFacts facts, auto change) {
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"ordinary drive", writableUSB("/media/ann/Photos"), {}, Kind::external},
        {"trailing slash found in the backup set",
         writableUSB("/Volumes/Backup/"),
         {"/Volumes/Backup"},
         Kind::timeMachine},
        {"a set entry with the slash does not match",
         writableUSB("/Volumes/Backup/"),
         {"/Volumes/Backup/"},
         Kind::external},
        {"root path even when not flagged as root", writableUSB("/"), {}, std::nullopt},
        {"flagged root file system",
         with(writableUSB("/media/x"), [](auto& f) { f.isRootFileSystem = true; }),
         {},
         std::nullopt},
        {"data volume with slash", writableUSB("/System/Volumes/Data/"), {}, std::nullopt},
        {"system volume", writableUSB("/System/Volumes/Preboot"), {}, std::nullopt},
        {"same volume elsewhere", writableUSB("/Volumes/Preboot"), {}, Kind::external},
        {"virtual interface, read-only",
         with(writableUSB("/media/img"),
              [](auto& f) {
                  f.deviceProtocol = "Virtual Interface";
                  f.isReadOnly = true;
              }),
         {},
         Kind::diskImage},
        {"disk image model",
         with(writableUSB("/media/img"), [](auto& f) { f.deviceProtocol = "Disk Image"; }),
         {},
         Kind::diskImage},
        {"network beats backups and read-only",
         with(writableUSB("/mnt/share"),
              [](auto& f) {
                  f.isLocal = false;
                  f.hasBackupsFolder = true;
                  f.isReadOnly = true;
              }),
         {},
         Kind::network},
        {"read-only backup is a backup",
         with(writableUSB("/media/tm"),
              [](auto& f) {
                  f.hasBackupsFolder = true;
                  f.isReadOnly = true;
              }),
         {},
         Kind::timeMachine},
        {"read-only",
         with(writableUSB("/media/cd"), [](auto& f) { f.isReadOnly = true; }),
         {},
         Kind::readOnly},
        {"not browsable, writable",
         with(writableUSB("/media/hidden"), [](auto& f) { f.isBrowsable = false; }),
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.facts.kind(c.timeMachine), c.expected);
    }
}

} // namespace
} // namespace korvane::volume_facts_test
