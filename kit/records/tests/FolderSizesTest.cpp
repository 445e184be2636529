/*
 * Pins down the rules for a record of folder sizes: which folders compaction keeps, how paths are
 * sorted into areas and given display names, which pinned folders are accepted, and how JSON is
 * read. measuredHome supplies a filled record to the compaction and JSON tests. Records in an
 * older form are decoded from text and must come out in the current form, after which encoding and
 * decoding again must change nothing. Only the test of pinned folders touches the disk, in a
 * temporary folder of its own.
 */
#include "records/FolderSizes.h"

#include "HistoryRecordTesting.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::folder_sizes_test {
namespace {

using korvane::testing::TempDir;
using korvane::testing::throughJsonText;
using Labels = std::optional<std::map<std::string, std::string>>;

// A record as the folder sizer leaves it, with a folder of every sort the
// compaction tells apart.
FolderSizes measuredHome()
{
    FolderSizes sizes;
    // The sizes sit on both sides of the limit of 50,000,000 bytes: 49,999,999 is one byte short
    // and 50,000,000 just reaches it. The one-digit sizes are far below it, so a folder with such
    // a size can stay only because of some other rule.
    sizes.bytes = {
        {"Documents", 12},
        {"Documents/Old", 49'999'999},
        {"Documents/Big", 50'000'000},
        {"Documents/Pinned", 1},
        {"Documents/Unreadable", 2},
        {"Documents/Partial", 3},
        {"Pictures/Work/rendered", 4},
        {"Library", 5},
        {"Library/Caches", 6},
        {"Library/Containers", 7},
        {"Library/Containers/Small", 49'999'999},
        {"Library/Containers/Large", 50'000'000},
        {"Library/Containers/Large/Data", 50'000'001},
        {"Library/Application Support/Tool/Cache", 8},
    };
    sizes.unreadable = {"Documents/Unreadable"};
    sizes.eventID = 77;
    sizes.journal = "A1B2C3D4-0000-0000-0000-000000000000";
    // Just one of these survives compaction. Small goes along with its size, while Documents,
    // rendered and Large/Data keep their sizes but are not application folders themselves, being
    // too shallow, outside the roots or too deep.
    sizes.ids = std::map<std::string, std::uint64_t>{
        {"Documents", 1},
        {"Pictures/Work/rendered", 2},
        {"Library/Containers/Small", 3},
        {"Library/Containers/Large", 4},
        {"Library/Containers/Large/Data", 5},
    };
    sizes.pinned = std::vector<std::string>{"Documents/Pinned"};
    sizes.labels = std::map<std::string, std::string>{
        {"Library/Containers/Small", "Small App"},
        {"Library/Containers/Large", "Large App"},
    };
    // Filled, like the tiers and hard links below, so that the compaction test can show it being
    // cleared; a field left absent here would prove nothing.
    sizes.parts = std::map<std::string, std::int64_t>{{"Library/Containers/Large", 9}};
    sizes.measuredWith = std::set<AccessTier>{AccessTier::standard, AccessTier::appData};
    sizes.partial = std::vector<std::string>{"Documents/Partial"};
    sizes.cloudOnly =
        std::map<std::string, std::int64_t>{{"Documents", 10}, {"Library/Caches", 11}};
    sizes.hardLinked = std::vector<std::string>{"Documents/Big"};
    return sizes;
}

TEST(FolderSizesTest, compactionKeepsLargePinnedSetAsideAndShallowFolders)
{
    const FolderSizes compact = measuredHome().compacted();

    // A folder stays if it has one component, reaches the limit, is set aside (pinned, unreadable
    // or partial), or has three or more components outside the application roots. The last rule is
    // why rendered stays with 4 bytes while Tool/Cache, inside a root, goes with 8.
    const struct {
        const char* path;
        bool kept;
    } cases[] = {
        {"Documents", true},                               // one component, any size
        {"Documents/Old", false},                          // two components, below the limit
        {"Documents/Big", true},                           // at the limit
        {"Documents/Pinned", true},                        // pinned
        {"Documents/Unreadable", true},                    // unreadable
        {"Documents/Partial", true},                       // partly measured
        {"Pictures/Work/rendered", true},                  // three components outside the roots
        {"Library", true},                                 //
        {"Library/Caches", false},                         // two components
        {"Library/Containers", false},                     // a root is two components
        {"Library/Containers/Small", false},               // under a root, below the limit
        {"Library/Containers/Large", true},                // under a root, at the limit
        {"Library/Containers/Large/Data", true},           // large, though deeper
        {"Library/Application Support/Tool/Cache", false}, // under a root, small
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(compact.bytes.contains(c.path), c.kept);
    }
    // The table can't notice a path that compaction adds by itself; the count can.
    EXPECT_EQ(compact.bytes.size(), 9u);

    // Inode numbers stay only for kept application folders (a root and one more).
    EXPECT_EQ(compact.ids, (std::map<std::string, std::uint64_t>{{"Library/Containers/Large", 4}}));
    // Labels and cloud-only sizes follow the sizes they belong to: Small loses its label, and
    // Library/Caches its 11 cloud-only bytes, because their folders are gone.
    EXPECT_EQ(compact.labels,
              (std::map<std::string, std::string>{{"Library/Containers/Large", "Large App"}}));
    EXPECT_EQ(compact.cloudOnly, (std::map<std::string, std::int64_t>{{"Documents", 10}}));
    // These fields are cleared outright, not filtered by the folders that stay.
    EXPECT_FALSE(compact.eventID);
    EXPECT_FALSE(compact.journal);
    EXPECT_FALSE(compact.parts);
    EXPECT_FALSE(compact.measuredWith);
    EXPECT_FALSE(compact.hardLinked);
    // The three lists must survive whole because they are what exempts small folders. Without the
    // pinned list, a second compaction would drop Documents/Pinned with its 1 byte.
    EXPECT_EQ(compact.unreadable, measuredHome().unreadable);
    EXPECT_EQ(compact.pinned, measuredHome().pinned);
    EXPECT_EQ(compact.partial, measuredHome().partial);

    // Compacting twice must equal compacting once, so a caller need not know whether a record has
    // been compacted already.
    EXPECT_EQ(compact.compacted(), compact);
}

TEST(FolderSizesTest, compactionEmptiesCloudOnlyButDropsEmptyLabelsAndIds)
{
    FolderSizes sizes;
    // Documents/Old has two components and 1 byte, so it goes and takes its label, inode number
    // and cloud-only size with it. Library stays for having one component, but it is no
    // application folder, so its inode number goes too and no map has an entry left.
    sizes.bytes = {{"Documents/Old", 1}, {"Library", 2}};
    sizes.ids = std::map<std::string, std::uint64_t>{{"Documents/Old", 1}, {"Library", 2}};
    sizes.labels = std::map<std::string, std::string>{{"Documents/Old", "Old"}};
    sizes.cloudOnly = std::map<std::string, std::int64_t>{{"Documents/Old", 3}};

    const FolderSizes compact = sizes.compacted();
    EXPECT_EQ(compact.bytes, (std::map<std::string, std::int64_t>{{"Library", 2}}));
    EXPECT_FALSE(compact.labels);
    EXPECT_FALSE(compact.ids);
    // An empty map and an absent one mean different things here: the cloud-only sizes were
    // recorded and none is left. For labels and inode numbers the empty map turns into an absent
    // one.
    EXPECT_EQ(compact.cloudOnly, (std::map<std::string, std::int64_t>{}));
    EXPECT_EQ(compact.compacted(), compact);

    // Absent stays absent; an empty record stays empty.
    EXPECT_FALSE(FolderSizes{}.compacted().cloudOnly);
    EXPECT_EQ(FolderSizes{}.compacted(), FolderSizes{});
}

TEST(FolderSizesTest, setAsideJoinsUnreadableAndPartial)
{
    FolderSizes sizes;
    sizes.unreadable = {"A", "B"};
    // With no partial list at all, the unreadable folders alone make up the set.
    EXPECT_EQ(sizes.setAside(), (std::set<std::string>{"A", "B"}));
    sizes.partial = std::vector<std::string>{"B", "C"};
    // B is in both lists and appears once, since the result is a set.
    EXPECT_EQ(sizes.setAside(), (std::set<std::string>{"A", "B", "C"}));
}

TEST(FolderSizesTest, pathRules)
{
    using Optional = std::optional<std::string>;
    // An area is found only when something follows the root's name, be it just a slash:
    // "Library/Containers" has none, "Library/Containers/" has one but no application folder.
    // Names are compared by whole components and exact case, so "Library/ContainersX" and
    // "library/containers" do not match. Empty components are skipped, which turns
    // "Library/Containers//X/" into "Library/Containers/X".
    const struct {
        const char* path;
        Optional area;
        Optional appFolder;
        std::string top;
    } cases[] = {
        {"Library/Containers", {}, {}, "Library"},
        {"Library/Containers/X", "Library/Containers", "Library/Containers/X", "Library"},
        {"Library/Containers/X/Data/Library", "Library/Containers", "Library/Containers/X",
         "Library"},
        {"Library/ContainersX/Y", {}, {}, "Library"},
        {"Library/Group Containers/G", "Library/Group Containers", "Library/Group Containers/G",
         "Library"},
        {"Library/Application Support/A", "Library/Application Support",
         "Library/Application Support/A", "Library"},
        {"Library/Containers//X/", "Library/Containers", "Library/Containers/X", "Library"},
        {"Library/Containers/", "Library/Containers", {}, "Library"},
        {"library/containers/X", {}, {}, "library"},
        {"Documents/X", {}, {}, "Documents"},
        // The base folders of a Linux home hold application data too.
        {".cache", {}, {}, ".cache"},
        {".cache/pip", ".cache", ".cache/pip", ".cache"},
        {".cache/pip/http/0", ".cache", ".cache/pip", ".cache"},
        {".config/Code/Cache", ".config", ".config/Code", ".config"},
        {".local/share/Steam/steamapps", ".local/share", ".local/share/Steam", ".local"},
        {".local/state/wireplumber", ".local/state", ".local/state/wireplumber", ".local"},
        {".local/bin/tool", {}, {}, ".local"},
        {".cachet/x", {}, {}, ".cachet"},
        {"/", {}, {}, "/"},
        {"", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderSizes::libraryArea(c.path), c.area);
        EXPECT_EQ(FolderSizes::appFolder(c.path), c.appFolder);
        // The top is the first component, which for ".local/share/Steam" is ".local" and not the
        // two-component root. "/" and the empty path have no component and come back as they are.
        EXPECT_EQ(FolderSizes::top(c.path), c.top);
    }
}

TEST(FolderSizesTest, displayNames)
{
    // Labels are keyed by full path. The one for Movies/videos_rendered is a decoy: that folder is
    // no application folder, so its own label must not replace its name.
    const Labels labels = std::map<std::string, std::string>{
        {"Library/Group Containers/X", "Example"},
        {"Library/Application Support/Y", "Why App"},
        {"Projects", "My Projects"},
        {"Movies/videos_rendered", "ignored for the folder itself"},
    };
    // An application folder reads as its root, an arrow and its label or last component; other
    // nested folders read as their name with the parent in brackets. The parent's label is used
    // there if it has one: Y/Cache becomes "Cache (in Why App)", and without a label the folder's
    // name serves, as in "rendered (in Work)". Roots in Library lose that prefix, while those of a
    // Linux home gain "~/".
    const struct {
        const char* path;
        // A reference is enough even for the rows that pass {}: brace initialisation of an
        // aggregate extends the life of such a temporary to that of the array. It would not hold
        // if the rows were built with parentheses or returned from a function.
        const Labels& labels;
        std::string expected;
    } cases[] = {
        {"", labels, ""},
        {"/", labels, "/"},
        {"Movies", labels, "Movies"},
        {"Elsewhere", labels, "Elsewhere"},
        {"Movies/videos_rendered", {}, "videos_rendered (in Movies)"},
        {"Movies/videos_rendered", labels, "videos_rendered (in Movies)"},
        {"Library/Group Containers/X", labels, "Group Containers \u203A Example"},
        {"Library/Containers/Z", {}, "Containers \u203A Z"},
        {"Library/Application Support/Y/Cache", labels, "Cache (in Why App)"},
        {"Pictures/Work/rendered", {}, "rendered (in Work)"},
        {"Projects/Old", labels, "Old (in My Projects)"},
        {"Library/Caches", {}, "Caches (in Library)"},
        {".cache/pip", {}, "~/.cache \u203A pip"},
        {".local/share/Steam", {}, "~/.local/share \u203A Steam"},
        {".local/share/Steam/steamapps", {}, "steamapps (in Steam)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderSizes::displayName(c.path, c.labels), c.expected);
    }
}

// home/
//   Documents/.hidden/     accepted: only the first component is tested outside Library
//   .config/               refused: hidden directly in home
//   Library/Caches/X/      refused
//   Library/Application Support/App/       accepted
//   Library/Application Support/.App/      refused: hidden inside Library
//   Library/Application Support/App/.git/  refused
//   linkOut -> ../outside  refused: resolves outside home
//   linkIn -> Documents    accepted as the resolved Documents
// outside/
// homeLink -> home
TEST(FolderSizesTest, relativePathOfAPinnedFolder)
{
    TempDir dir;
    // makeFolder is given only the deepest paths, so Documents, Library and App have to come into
    // being as their parents.
    for (const char* folder : {"home/Documents/.hidden", "home/.config", "home/Library/Caches/X",
                               "home/Library/Application Support/App/.git",
                               "home/Library/Application Support/.App", "outside"}) {
        dir.makeFolder(folder);
    }
    // A relative link target is resolved from the folder that holds the link, so "../outside"
    // inside home leads to the folder beside home, and "Documents" below to home/Documents.
    std::filesystem::create_directory_symlink("../outside", dir / "home/linkOut");
    std::filesystem::create_directory_symlink("Documents", dir / "home/linkIn");
    std::filesystem::create_directory_symlink("home", dir / "homeLink");
    const std::string home = (dir / "home").string();

    using Optional = std::optional<std::string>;
    // The home folder itself is refused, with or without a trailing slash, and so is homeX, which
    // merely shares its prefix. Library and its application root are refused as well; only a
    // folder inside the root is accepted. A link is judged by where it leads, so linkIn yields
    // "Documents" and not its own name.
    const struct {
        const char* folder;
        Optional expected;
    } cases[] = {
        {"home", {}},
        {"home/", {}},
        {"outside", {}},
        {"homeX", {}},
        {"home/Documents", "Documents"},
        {"home/Documents/.hidden", "Documents/.hidden"},
        {"home/.config", {}},
        {"home/Library", {}},
        {"home/Library/Application Support", {}},
        {"home/Library/Caches/X", {}},
        {"home/Library/Application Support/App", "Library/Application Support/App"},
        {"home/Library/Application Support/.App", {}},
        {"home/Library/Application Support/App/.git", {}},
        {"home/linkOut", {}},
        {"home/linkIn", "Documents"},
        {"homeLink/Documents", "Documents"},
        // Cannot be resolved, so it is taken as written and its ".." refused.
        {"home/Missing/../../outside", {}},
        {"home/Missing/Folder", "Missing/Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The folder is passed as an absolute path, and the result is relative to home without a
        // leading slash, in the form of the keys in a record's sizes.
        EXPECT_EQ(FolderSizes::relativePath((dir / c.folder).string(), home), c.expected);
    }
    // The home folder may be given through a link too.
    EXPECT_EQ(
        FolderSizes::relativePath((dir / "home/Documents").string(), (dir / "homeLink").string()),
        "Documents");
}

TEST(FolderSizesTest, jsonRoundTripsEveryFieldAndOmitsAbsentOnes)
{
    // The filled record is used because a field that is absent on both sides would compare equal
    // even if it were not written at all.
    FolderSizes sizes = measuredHome();
    sizes.bytes["Caf\xE9/Latin-1"] = 42; // not UTF-8
    // JSON text has to be valid UTF-8, so the raw byte above needs special treatment on its way
    // through. A plain percent sign must come back untouched by it.
    sizes.unreadable.push_back("100%/x");
    EXPECT_EQ(throughJsonText(sizes), sizes);

    FolderSizes minimal;
    minimal.bytes = {{"Documents", 1}};
    // Sizes and unreadable folders are written even when empty, because decoding requires both
    // keys; the optional fields leave no trace.
    EXPECT_EQ(toJson(minimal), Json::parse(R"({"bytes":{"Documents":1},"unreadable":[]})"));
    EXPECT_EQ(throughJsonText(minimal), minimal);

    // Nulls read as absent; unknown keys are ignored.
    const auto withNulls = decodeJsonText<FolderSizes>(
        R"({"bytes":{},"unreadable":["A"],"eventID":null,"labels":null,"other":1})");
    ASSERT_TRUE(withNulls);
    EXPECT_EQ(withNulls->unreadable, std::vector<std::string>{"A"});
    EXPECT_FALSE(withNulls->eventID);
    EXPECT_FALSE(withNulls->labels);
}

// A record the history kept before the home Trash was set apart: the sizer
// measured ~/.local/share/Trash as an application folder inside
// ~/.local/share. It reads as the sizer measures now: the Trash's keys gone
// and its bytes off ~/.local/share, so an older snapshot compares with a
// newer one without the Trash showing as application data that shrank.
TEST(FolderSizesTest, anOlderRecordReadsWithTheHomeTrashSetApart)
{
    // The Trash's 4,000 bytes come off the 7,000 of .local/share once, leaving 3,000; the 3,900 of
    // its files folder are already part of the 4,000 and must not be taken off again. Trashcan
    // shares the name's beginning but is another folder, so it stays.
    const auto older = decodeJsonText<FolderSizes>(R"({
        "bytes": {".local/share": 7000, ".local/share/Trash": 4000,
                  ".local/share/Trash/files": 3900, ".local/share/app": 3000,
                  ".local/share/Trashcan": 0, "Documents": 6000},
        "unreadable": [".local/share/Trash/files/locked"],
        "ids": {".local/share/Trash": 7, ".local/share/app": 8},
        "labels": {".local/share/Trash": "Trash"},
        "partial": [".local/share/Trash"],
        "hardLinked": [".local/share/Trash", "Documents"]})");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->bytes, (std::map<std::string, std::int64_t>{{".local/share", 3000},
                                                                 {".local/share/Trashcan", 0},
                                                                 {".local/share/app", 3000},
                                                                 {"Documents", 6000}}));
    EXPECT_TRUE(older->unreadable.empty());
    EXPECT_EQ(older->ids, (std::map<std::string, std::uint64_t>{{".local/share/app", 8}}));
    // Labels and the partial list lose their only entry but stay present as empty, unlike in
    // compaction, where empty labels become absent.
    EXPECT_EQ(older->labels, (std::map<std::string, std::string>{}));
    EXPECT_EQ(older->partial, std::vector<std::string>{});
    EXPECT_EQ(older->hardLinked, std::vector<std::string>{"Documents"});

    // A record of the sizer as it measures now reads back unchanged.
    FolderSizes current = measuredHome();
    // Called directly as well as through JSON, so a change made by this step can be told from one
    // made by the decoder.
    EXPECT_EQ(withoutHomeTrash(current), current);
    EXPECT_EQ(throughJsonText(current), current);
}

// A record the history kept while ".local" was measured without the roots
// inside it (".local": 0 beside ".local/share": 10321920 in a generated
// home). It reads as the sizer measures now: a folder holds the roots in it,
// so no folder is smaller than one inside it, and what it holds besides them
// is the same figure as before; a record of the sizer as it measures now,
// and one compacted, read back unchanged.
TEST(FolderSizesTest, aFolderHoldsTheRootsInItAlsoInAnOlderRecord)
{
    // The 0 for .local is less than the 10,321,920 of the root inside it, which is impossible if a
    // folder counts its roots. Reading adds both roots: 0 + 10,321,920 + 4,096 = 10,326,016. The
    // cloud-only map had no entry for .local at all and gains one of 7 in the same way.
    const auto older = decodeJsonText<FolderSizes>(R"({
        "bytes": {".local": 0, ".local/share": 10321920, ".local/share/app": 10321920,
                  ".local/state": 4096, ".cache": 500, "Documents": 6000},
        "unreadable": [], "cloudOnly": {".local/share": 7}})");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->bytes.at(".local"), 10321920 + 4096);
    // Taking the roots off again gives the figure that was stored, here 0. A root with no other
    // root inside keeps its whole size, and a folder that was not measured has no answer, which is
    // not the same as 0.
    EXPECT_EQ(FolderSizes::sizeBesideRoots(older->bytes, ".local"), 0);
    EXPECT_EQ(FolderSizes::sizeBesideRoots(older->bytes, ".cache"), 500);
    EXPECT_EQ(FolderSizes::sizeBesideRoots(older->bytes, ".config"), std::nullopt);
    EXPECT_EQ(older->cloudOnly->at(".local"), 7);
    // Each folder is compared with its direct parent, found by cutting the path at the last slash.
    // Paths with one component have no parent, and a parent without a size of its own is passed
    // over.
    for (const auto& [path, bytes] : older->bytes) {
        const auto above = path.rfind('/') == std::string::npos
                               ? std::nullopt
                               : std::optional(path.substr(0, path.rfind('/')));
        if (above && older->bytes.contains(*above)) {
            EXPECT_GE(older->bytes.at(*above), bytes) << path;
        }
    }
    // The reading step must recognise its own result. If it added the roots a second time, .local
    // would grow by 10,326,016 bytes each time the record was stored and read.
    EXPECT_EQ(throughJsonText(*older), *older);
    EXPECT_EQ(throughJsonText(older->compacted()), older->compacted());
    // At 10,321,920 bytes this root is below the size limit and would be dropped as a small folder
    // with two components. It has to stay while .local does, or its bytes would count as lying
    // beside the roots.
    EXPECT_TRUE(older->compacted().bytes.contains(".local/share"))
        << "the folder around a root says what it holds besides it only beside it";

    FolderSizes current;
    // Here .local already includes its root: 900 in bin and 1,000 in share make 1,900. It must be
    // left alone, and as bin is no root, 900 bytes remain beside the roots.
    current.bytes = {{".local", 1900}, {".local/bin", 900}, {".local/share", 1000}};
    EXPECT_EQ(throughJsonText(current), current);
    EXPECT_EQ(FolderSizes::sizeBesideRoots(current.bytes, ".local"), 900);
}

TEST(FolderSizesTest, decodingRefusesMissingWrongAndNegativeValues)
{
    using Kind = DecodingError::Kind;
    // A missing key, a null and a wrong JSON type are three different errors. A number that is no
    // valid size is corrupted data, not a wrong type: that covers negatives, fractions and
    // 9223372036854775808, which is one more than a signed 64-bit integer can hold.
    const struct {
        const char* name;
        const char* text;
        Kind kind;
        const char* at;
    } cases[] = {
        {"no bytes", R"({"unreadable":[]})", Kind::keyNotFound, "bytes"},
        {"null bytes", R"({"bytes":null,"unreadable":[]})", Kind::valueNotFound, "bytes"},
        {"no unreadable", R"({"bytes":{}})", Kind::keyNotFound, "unreadable"},
        {"bytes as array", R"({"bytes":[],"unreadable":[]})", Kind::typeMismatch, "bytes"},
        {"size as text", R"({"bytes":{"A":"1"},"unreadable":[]})", Kind::typeMismatch, "bytes.A"},
        {"negative size", R"({"bytes":{"A":-1},"unreadable":[]})", Kind::dataCorrupted, "bytes.A"},
        {"fractional size", R"({"bytes":{"A":1.5},"unreadable":[]})", Kind::dataCorrupted,
         "bytes.A"},
        {"size past 64 bits", R"({"bytes":{"A":9223372036854775808},"unreadable":[]})",
         Kind::dataCorrupted, "bytes.A"},
        {"negative part", R"({"bytes":{},"unreadable":[],"parts":{"A":-5}})", Kind::dataCorrupted,
         "parts.A"},
        {"negative cloud-only", R"({"bytes":{},"unreadable":[],"cloudOnly":{"A":-5}})",
         Kind::dataCorrupted, "cloudOnly.A"},
        {"negative inode", R"({"bytes":{},"unreadable":[],"ids":{"A":-1}})", Kind::dataCorrupted,
         "ids.A"},
        {"negative event", R"({"bytes":{},"unreadable":[],"eventID":-1})", Kind::dataCorrupted,
         "eventID"},
        {"tier in another case", R"({"bytes":{},"unreadable":[],"measuredWith":["Standard"]})",
         Kind::dataCorrupted, "measuredWith[0]"},
        {"journal as number", R"({"bytes":{},"unreadable":[],"journal":1})", Kind::typeMismatch,
         "journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = korvane::testing::decodingErrorOf<FolderSizes>(c.text);
        EXPECT_EQ(error.kind, c.kind);
        // The path has to lead to the exact value, with a dot before a map key and brackets around
        // a list index, as in "bytes.A" and "measuredWith[0]".
        EXPECT_EQ(error.codingPath, c.at);
    }
}

} // namespace
} // namespace korvane::folder_sizes_test
