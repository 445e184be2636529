#include "paths/PathTemplate.h"

#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::path_template_test {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// home/
//   Library/
//     Caches/      a/  b/  C/  .hidden/  file.txt  link -> a
//     Cfile        (a file that the pattern C* also names)
//     Containers/  app1/Data/Library/Caches/
//                  app2/Data/
//                  app3/Data/Library/Caches -> /
//   linked -> Library/Containers/app1/Data
//   limits/        a -> b (a link)  b/  c/
//   levels/        a/1  a/2  b/1
class PathTemplateResolveTest : public ::testing::Test {
protected:
    PathTemplateResolveTest()
    {
        for (std::string_view folder :
             {"home/Library/Caches/a", "home/Library/Caches/b", "home/Library/Caches/C",
              "home/Library/Caches/.hidden", "home/Library/Containers/app1/Data/Library/Caches",
              "home/Library/Containers/app2/Data", "home/Library/Containers/app3/Data/Library",
              "home/limits/b", "home/limits/c", "home/levels/a/1", "home/levels/a/2",
              "home/levels/b/1", "temp/com.example.one"}) {
            dir.makeFolder(folder);
        }
        dir.writeFile("home/Library/Caches/file.txt", "x");
        dir.writeFile("home/Library/Cfile", "x");
        fs::create_symlink("a", dir / "home/Library/Caches/link");
        fs::create_symlink("/", dir / "home/Library/Containers/app3/Data/Library/Caches");
        fs::create_symlink("Library/Containers/app1/Data", dir / "home/linked");
        fs::create_symlink("b", dir / "home/limits/a");
    }

    std::string home(std::string_view relative = {}) const
    {
        const std::string base = (dir / "home").string();
        return relative.empty() ? base : base + "/" + std::string(relative);
    }

    Paths inHome(std::initializer_list<std::string_view> relatives) const
    {
        Paths paths;
        for (std::string_view relative : relatives) {
            paths.push_back(home(relative));
        }
        return paths;
    }

    Paths resolve(std::string_view raw, std::size_t limit = 20000) const
    {
        return PathTemplate{std::string(raw)}.resolve(context, limit);
    }

    testing::TempDir dir;
    PathContext context{home(), (dir / "temp").string(), "/"};
};

TEST_F(PathTemplateResolveTest, wildcardLevelsInSortedOrderWithoutHiddenNamesOrFinalLinks)
{
    struct Case {
        std::string_view raw;
        Paths expected;
    };
    const Case cases[] = {
        {"~/Library/Caches/*", inHome({"Library/Caches/C", "Library/Caches/a", "Library/Caches/b",
                                       "Library/Caches/file.txt"})},
        {"~/Library/Caches/?",
         inHome({"Library/Caches/C", "Library/Caches/a", "Library/Caches/b"})},
        {"~/Library/Caches/.*", inHome({"Library/Caches/.hidden"})},
        // "?" alone could match "." but the component does not begin with one.
        {"~/Library/Caches/?*", inHome({"Library/Caches/C", "Library/Caches/a", "Library/Caches/b",
                                        "Library/Caches/file.txt"})},
        {"~/Library/Caches/link", {}},
        {"~/Library/Caches/*.txt", inHome({"Library/Caches/file.txt"})},
        {"~/Library/caches/*", {}},
        {"~/Library/Caches", inHome({"Library/Caches"})},
        {"~", {home()}},
        {"~/", {home()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(resolve(c.raw), c.expected);
    }
}

TEST_F(PathTemplateResolveTest, literalComponentsAreJoinedBlindlyAndOnlyTheFinalItemIsExamined)
{
    struct Case {
        std::string_view raw;
        Paths expected;
    };
    const Case cases[] = {
        // app2 lacks the folders, app3 ends in a link: only app1 is returned.
        {"~/Library/Containers/*/Data/Library/Caches",
         inHome({"Library/Containers/app1/Data/Library/Caches"})},
        // An intermediate link is passed through; the path keeps its spelling.
        {"~/linked/Library/Caches", inHome({"linked/Library/Caches"})},
        {"~/linked/*", inHome({"linked/Library"})},
        // Cfile is a file and Caches holds no app?: only Containers yields.
        {"~/Library/C*/app?",
         inHome({"Library/Containers/app1", "Library/Containers/app2", "Library/Containers/app3"})},
        {"~/missing/*", {}},
        {"~/Library/Caches/file.txt/*", {}},
        {"~/Library/Caches/*/missing", {}},
        {"~/missing", {}},
        // The system calls would read only up to the NUL and find Caches.
        {std::string_view("~/Library/Caches\0/x", sizeof("~/Library/Caches\0/x") - 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(resolve(c.raw), c.expected);
    }
}

TEST_F(PathTemplateResolveTest, limitCutsEachLevelBeforeTheFinalExamination)
{
    struct Case {
        std::string_view raw;
        std::size_t limit;
        Paths expected;
    };
    const Case cases[] = {
        {"~/Library/Caches/*", 2, inHome({"Library/Caches/C", "Library/Caches/a"})},
        // a (a link) and b fill the level; a is then dropped and c was never taken.
        {"~/limits/*", 2, inHome({"limits/b"})},
        {"~/limits/*", 3, inHome({"limits/b", "limits/c"})},
        // The first level keeps a and b; a's children fill the second level.
        {"~/levels/*/*", 2, inHome({"levels/a/1", "levels/a/2"})},
        {"~/levels/*/*", 3, inHome({"levels/a/1", "levels/a/2", "levels/b/1"})},
        {"~/Library/Caches/*", 0, {}},
        {"~/Library/Caches", 1, inHome({"Library/Caches"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raw) + " limit " + std::to_string(c.limit));
        EXPECT_EQ(resolve(c.raw, c.limit), c.expected);
    }
}

TEST_F(PathTemplateResolveTest, anchorsOtherThanTheHomeFolder)
{
    const std::string temp = (dir / "temp").string();
    EXPECT_EQ(resolve("/"), Paths{"/"});
    EXPECT_EQ(resolve("{tmp}"), Paths{temp});
    EXPECT_EQ(resolve("{tmp}/com.example.*"), Paths{temp + "/com.example.one"});
    // Not an anchor: read from "/", where nothing has that name.
    EXPECT_EQ(resolve("{tmp}com.example.*"), Paths{});
    EXPECT_EQ(resolve(home("Library/Caches/?")),
              inHome({"Library/Caches/C", "Library/Caches/a", "Library/Caches/b"}));

    const PathContext noTemp{home(), std::nullopt, "/"};
    EXPECT_EQ(PathTemplate{"{tmp}"}.resolve(noTemp, 10), Paths{});
    EXPECT_EQ(PathTemplate{"{tmp}/com.example.*"}.resolve(noTemp, 10), Paths{});

    const PathContext rooted{"/nowhere", std::nullopt, home() + "/"};
    EXPECT_EQ(PathTemplate{"/Library/Caches/?"}.resolve(rooted, 10),
              inHome({"Library/Caches/C", "Library/Caches/a", "Library/Caches/b"}));
}

TEST_F(PathTemplateResolveTest, namesThatAreNotUtf8AreListedAndSortedAsBytes)
{
    dir.makeFolder("home/odd/z");
    dir.makeFolder("home/odd/\xc3\xa9t\xc3\xa9"); // "été" in UTF-8
    dir.makeFolder("home/odd/\xff\xfe");
    EXPECT_EQ(resolve("~/odd/*"), inHome({"odd/z", "odd/\xc3\xa9t\xc3\xa9", "odd/\xff\xfe"}));
}

// home/
//   .var/app/org.example.Real/cache/
//   .var/app/org.example.Linked -> ../../../outside/app   (outside/app/cache/)
//   snap/editor/42/.cache/
//   snap/editor/current -> 42                  the same folder again
//   work/go/pkg/mod/
//   gomod -> ../outside/go                     (outside/go/pkg/mod/)
TEST(PathTemplateLinkTest, wildcardsAndGoAnchorsNeverLeadThroughALink)
{
    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    for (std::string_view folder :
         {"home/.var/app/org.example.Real/cache", "outside/app/cache", "home/snap/editor/42/.cache",
          "home/work/go/pkg/mod", "outside/go/pkg/mod"}) {
        dir.makeFolder(folder);
    }
    fs::create_symlink("../../../outside/app", root / "home/.var/app/org.example.Linked");
    fs::create_symlink("42", root / "home/snap/editor/current");
    fs::create_symlink("../outside/go", root / "home/gomod");
    const std::string home = (root / "home").string();

    PathContext context{home, std::nullopt, "/"};
    context.goPath = home + "/work/go";
    context.goModuleCache = home + "/gomod/pkg/mod";
    EXPECT_EQ(PathTemplate{"~/.var/app/*/cache"}.resolve(context, 100),
              Paths{home + "/.var/app/org.example.Real/cache"});
    EXPECT_EQ(PathTemplate{"~/snap/*/*/.cache"}.resolve(context, 100),
              Paths{home + "/snap/editor/42/.cache"});
    EXPECT_EQ(PathTemplate{"$GOPATH/pkg/mod"}.resolve(context, 100),
              Paths{home + "/work/go/pkg/mod"});
    // Spelled inside the home, but the link leads out of it.
    EXPECT_EQ(PathTemplate{"$GOMODCACHE"}.resolve(context, 100), Paths{});
    // A literal link on the way is still passed through.
    EXPECT_EQ(PathTemplate{"~/gomod/pkg/mod"}.resolve(context, 100),
              Paths{home + "/gomod/pkg/mod"});

    // The variable's folder behind a link that stays inside the home counts.
    fs::create_symlink("work/go", root / "home/go-link");
    context.goModuleCache = home + "/go-link/pkg/mod";
    EXPECT_EQ(PathTemplate{"$GOMODCACHE"}.resolve(context, 100),
              Paths{home + "/go-link/pkg/mod"});
    context.goModuleCache = std::nullopt;
    EXPECT_EQ(PathTemplate{"$GOMODCACHE"}.resolve(context, 100), Paths{});
}

const PathContext ann{"/Users/ann", "/private/var/folders/xy/T", "/"};
const PathContext annWithoutTemp{"/Users/ann", std::nullopt, "/"};

TEST(PathTemplateTest, specificity)
{
    struct Case {
        std::string_view raw;
        const PathContext& context;
        int expected;
    };
    const Case cases[] = {
        {"~/Library/Caches/*", ann, 41},
        {"~/Library/Caches/com.example.app", ann, 50},
        {"~/Library/Caches/com.?xample", ann, 41},
        {"~/Library/Caches/*.?", ann, 41},
        {"{tmp}/com.example.*", ann, 51},
        {"/", ann, 0},
        {"~", ann, 20},
        {"{tmp}/com.example.*", annWithoutTemp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(PathTemplate{std::string(c.raw)}.specificity(c.context), c.expected);
    }
}

TEST(PathTemplateTest, matchesAndMatchedAncestorDepth)
{
    struct Case {
        std::string_view raw;
        const PathContext& context;
        std::string_view path;
        bool matches;
        std::optional<std::size_t> depth;
    };
    const Case cases[] = {
        // Hidden names match although expansion would skip them.
        {"~/Library/Caches/*", ann, "/Users/ann/Library/Caches/.cache", true, 5},
        {"~/Library/Caches/*", ann, "/Users/ann/Library/Caches/a/b/c", false, 5},
        {"~/Library/Caches/*", ann, "/Users/ann/Library/Caches", false, std::nullopt},
        {"~/Library/Caches/*", ann, "/Users/ann//Library/Caches/x/", true, 5},
        {"~/Library/caches/*", ann, "/Users/ann/Library/Caches/x", false, std::nullopt},
        {"~/Library/Caches/com.?pple.*", ann, "/Users/ann/Library/Caches/com.apple.Safari", true,
         5},
        {"~/Library/Caches/com.?pple.*", ann, "/Users/ann/Library/Caches/com.apple", false,
         std::nullopt},
        {"~/Library/Caches/*", ann, "/Users/anna/Library/Caches/x", false, std::nullopt},
        {"{tmp}/*", ann, "/private/var/folders/xy/T/x", true, 6},
        {"{tmp}/*", annWithoutTemp, "/x", false, std::nullopt},
        {"{tmp}", annWithoutTemp, "/", false, std::nullopt},
        {"/", ann, "/Users/ann", false, std::nullopt},
        {"/", ann, "/", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raw) + " with " + std::string(c.path));
        const PathTemplate pathTemplate{std::string(c.raw)};
        EXPECT_EQ(pathTemplate.matches(c.path, c.context), c.matches);
        EXPECT_EQ(pathTemplate.matchedAncestorDepth(c.path, c.context), c.depth);
    }
}

TEST(PathTemplateTest, expandedComponentsAndWildcards)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(PathTemplate{"~"}.expandedComponents(ann), (Pieces{"Users", "ann"}));
    EXPECT_EQ(PathTemplate{"~/"}.expandedComponents(ann), (Pieces{"Users", "ann"}));
    EXPECT_EQ(PathTemplate{"/"}.expandedComponents(ann), Pieces{});
    EXPECT_EQ(PathTemplate{"{tmp}/x"}.expandedComponents(annWithoutTemp), std::nullopt);

    EXPECT_TRUE(PathTemplate{"~/Library/Caches/*"}.hasWildcards());
    EXPECT_TRUE(PathTemplate{"~/a?c"}.hasWildcards());
    EXPECT_FALSE(PathTemplate{"~/Library/Caches"}.hasWildcards());
    EXPECT_FALSE(PathTemplate{"{tmp}"}.hasWildcards());
}

} // namespace
} // namespace korvane::path_template_test
