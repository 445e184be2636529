/*
 * Checks how a PathContext is built from the environment, resolved on disk, and used to expand and
 * shorten path text. The expansion and abbreviation tests are tables of plain text and need no
 * real folders, while the canonicalized() test makes links in a temporary folder. The tests of
 * current() read the process environment, and the one that changes it puts the old values back
 * when it ends.
 */
#include "paths/PathContext.h"

#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <unordered_set>

namespace korvane::path_context_test {
namespace {

// The shared plain context: no trailing slashes, the root "/" and both Go folders absent. Tests
// that need trimming, another root or no temporary folder build their own.
const PathContext ann{"/Users/ann", "/private/var/folders/xy/T", "/"};

TEST(PathContextTest, expandFollowsTheFirstRuleThatApplies)
{
    // Every folder here ends with a slash, so a missing trim would show as a doubled slash in the
    // expected text.
    const PathContext slashes{"/Users/ann//", "/private/tmp/T/", "/Volumes/Test/"};
    const PathContext noTemp{"/Users/ann", std::nullopt, "/"};
    struct Case {
        std::string_view name;
        const PathContext& context;
        std::string_view text;
        std::optional<std::string> expected;
    };
    // The rows with "{tmp}x" and "~someone" hold the boundary of each anchor: it counts only alone
    // or before a "/". Without a temporary folder "{tmp}/x" gives none, yet "{tmp}x" still comes
    // back as text, since it was never anchored.
    const Case cases[] = {
        {"home itself", ann, "~", "/Users/ann"},
        {"home with a slash", ann, "~/", "/Users/ann/"},
        {"inside home", ann, "~/Library/Caches/*", "/Users/ann/Library/Caches/*"},
        {"home trimmed first", slashes, "~", "/Users/ann"},
        {"inside trimmed home", slashes, "~/x", "/Users/ann/x"},
        {"temporary folder", ann, "{tmp}", "/private/var/folders/xy/T"},
        {"inside temporary folder", ann, "{tmp}/com.example.*",
         "/private/var/folders/xy/T/com.example.*"},
        {"trimmed temporary folder", slashes, "{tmp}/a", "/private/tmp/T/a"},
        {"absolute under /", ann, "/Library/Caches", "/Library/Caches"},
        {"absolute under a root", slashes, "/Library/Caches", "/Volumes/Test/Library/Caches"},
        {"another user's home", ann, "~someone/Library", "~someone/Library"},
        {"tmp without slash", ann, "{tmp}x", "{tmp}x"},
        {"relative", ann, "Library/Caches", "Library/Caches"},
        {"empty", ann, "", ""},
        {"textual, dots and slashes stay", ann, "~/a/../b//c", "/Users/ann/a/../b//c"},
        {"no temporary folder", noTemp, "{tmp}", std::nullopt},
        {"inside no temporary folder", noTemp, "{tmp}/x", std::nullopt},
        {"tmp without slash, no folder", noTemp, "{tmp}x", "{tmp}x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.context.expand(c.text), c.expected);
    }
}

TEST(PathContextTest, goAnchorsExpandOnlyInsideTheHomeFolder)
{
    // Sets only the Go folders and the home, with no temporary folder, so a result of none can
    // come only from the Go rules.
    const auto withGo = [](std::optional<std::string> moduleCache, std::optional<std::string> path,
                           std::string home = "/home/ann") {
        PathContext context{std::move(home), std::nullopt, "/"};
        context.goModuleCache = std::move(moduleCache);
        context.goPath = std::move(path);
        return context;
    };
    struct Case {
        std::string_view name;
        PathContext context;
        std::string_view text;
        std::optional<std::string> expected;
    };
    // The rule applies to the whole expansion, not to the variable alone: with $GOPATH equal to
    // the home, "$GOPATH/pkg/mod" is accepted with 4 pieces against the home's 2, while
    // "$GOMODCACHE" equal to the home is refused. The neighbour /home/anna shares the letters of
    // /home/ann but not the "/" after them. With the home "/" even /gomod is refused, because
    // everything would lie inside it.
    const Case cases[] = {
        {"module cache", withGo("/home/ann/gomod", std::nullopt), "$GOMODCACHE",
         "/home/ann/gomod"},
        {"module cache trimmed", withGo("/home/ann/gomod//", std::nullopt), "$GOMODCACHE/x",
         "/home/ann/gomod/x"},
        {"go path", withGo(std::nullopt, "/home/ann/work/go"), "$GOPATH/pkg/mod",
         "/home/ann/work/go/pkg/mod"},
        {"go path is the home, its pkg/mod is inside", withGo(std::nullopt, "/home/ann/"),
         "$GOPATH/pkg/mod", "/home/ann/pkg/mod"},
        {"module cache is the home itself", withGo("/home/ann", std::nullopt), "$GOMODCACHE",
         std::nullopt},
        {"not set", withGo(std::nullopt, std::nullopt), "$GOMODCACHE", std::nullopt},
        {"not set, go path", withGo("/home/ann/gomod", std::nullopt), "$GOPATH/pkg/mod",
         std::nullopt},
        {"outside the home", withGo("/var/cache/gomod", "/opt/go"), "$GOMODCACHE", std::nullopt},
        {"outside, go path", withGo("/var/cache/gomod", "/opt/go"), "$GOPATH/pkg/mod",
         std::nullopt},
        {"a neighbour of the home", withGo("/home/anna/gomod", std::nullopt), "$GOMODCACHE",
         std::nullopt},
        {"climbs out with ..", withGo("/home/ann/../bob/gomod", std::nullopt), "$GOMODCACHE",
         std::nullopt},
        {"relative value", withGo("gomod", std::nullopt), "$GOMODCACHE", std::nullopt},
        {"value holding a wildcard", withGo("/home/ann/*", std::nullopt), "$GOMODCACHE",
         std::nullopt},
        {"home is the root", withGo("/gomod", std::nullopt, "/"), "$GOMODCACHE", std::nullopt},
        {"not an anchor: a longer name", withGo("/home/ann/gomod", "/home/ann/go"),
         "$GOPATHS/x", "$GOPATHS/x"},
        {"not an anchor: no slash", withGo("/home/ann/gomod", "/home/ann/go"), "$GOMODCACHEx",
         "$GOMODCACHEx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.context.expand(c.text), c.expected);
    }
    // The anchor test looks at the text alone, so it needs no context and says nothing about
    // whether the variable is set.
    EXPECT_TRUE(PathContext::isEnvironmentAnchored("$GOPATH"));
    EXPECT_TRUE(PathContext::isEnvironmentAnchored("$GOMODCACHE/cache"));
    EXPECT_FALSE(PathContext::isEnvironmentAnchored("$GOPATHS"));
    EXPECT_FALSE(PathContext::isEnvironmentAnchored("~/go"));
}

TEST(PathContextTest, currentTakesTheGoFoldersFromTheEnvironment)
{
    // Changes environment variables for this test and puts them back in its destructor, which also
    // runs when an assertion ends the test early. A null value stands for a variable that is not
    // set, both when setting and when restoring.
    struct Restore {
        std::map<std::string, std::optional<std::string>> saved;
        void set(const char* name, const char* value)
        {
            const char* old = std::getenv(name);
            // try_emplace keeps the first value saved for a name. The loop below sets each
            // variable once per row, and a plain assignment would replace the user's own value
            // with that of an earlier row. The old text is copied before setenv() can invalidate
            // it.
            saved.try_emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        }
        ~Restore()
        {
            for (const auto& [name, value] : saved) {
                value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
            }
        }
    } environment;
    struct Case {
        const char* moduleCache;
        const char* goPath;
        std::optional<std::string> expectedModuleCache;
        std::optional<std::string> expectedGoPath;
    };
    // An empty $GOMODCACHE reads as not set, and ":/home/ann/b" gives none because its first entry
    // is empty. Whether the folders lie inside the home plays no part here; that is decided in
    // expand().
    const Case cases[] = {
        {"/home/ann/m", "/home/ann/a:/home/ann/b", "/home/ann/m", "/home/ann/a"},
        {nullptr, "/home/ann/a", std::nullopt, "/home/ann/a"},
        {"", ":/home/ann/b", std::nullopt, std::nullopt},
        {nullptr, nullptr, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A std::string cannot be made from a null pointer, so an unset variable needs a text of
        // its own in the trace.
        SCOPED_TRACE(std::string(c.moduleCache ? c.moduleCache : "(unset)") + " " +
                     (c.goPath ? c.goPath : "(unset)"));
        environment.set("GOMODCACHE", c.moduleCache);
        environment.set("GOPATH", c.goPath);
        const PathContext context = PathContext::current();
        EXPECT_EQ(context.goModuleCache, c.expectedModuleCache);
        EXPECT_EQ(context.goPath, c.expectedGoPath);
    }
}

TEST(PathContextTest, unabbreviateOnlyExpandsTheHomeFolder)
{
    // The root /Volumes/Test makes the difference from expand() visible: expand() would turn
    // "/Library/x" into "/Volumes/Test/Library/x", and "{tmp}/x" into "/T/x".
    const PathContext rooted{"/Users/ann/", "/T", "/Volumes/Test"};
    EXPECT_EQ(rooted.unabbreviate("~"), "/Users/ann");
    EXPECT_EQ(rooted.unabbreviate("~/Documents/x"), "/Users/ann/Documents/x");
    EXPECT_EQ(rooted.unabbreviate("{tmp}/x"), "{tmp}/x");
    EXPECT_EQ(rooted.unabbreviate("/Library/x"), "/Library/x");
    EXPECT_EQ(rooted.unabbreviate("~ann/x"), "~ann/x");
}

TEST(PathContextTest, abbreviateIsExactOnTheText)
{
    struct Case {
        std::string_view path;
        std::string_view expected;
    };
    // A trailing slash in the path is kept, so "/Users/ann/" becomes "~/" and not "~".
    // "/Users/Ann/x" stays whole because letters are compared with their case.
    const Case cases[] = {
        {"/Users/ann", "~"},
        {"/Users/ann/Documents/x", "~/Documents/x"},
        {"/Users/ann/", "~/"},
        {"/Users/anna/x", "/Users/anna/x"},
        {"/Users/Ann/x", "/Users/Ann/x"},
        {"/Users", "/Users"},
        {"/private/var/folders/xy/T/x", "/private/var/folders/xy/T/x"},
    };
    // The second context differs in the slash after its home and must give the same results, as
    // the home is trimmed before the comparison.
    for (const PathContext& context : {ann, PathContext{"/Users/ann/", std::nullopt, "/"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " against " + context.home);
            EXPECT_EQ(context.abbreviate(c.path), c.expected);
        }
    }
}

TEST(PathContextTest, canonicalizedResolvesLinksAndKeepsWhatCannotBeResolved)
{
    testing::TempDir dir;
    // The temporary folder may itself be reached through a link, so the expected paths are made
    // canonical before they are compared with what realpath gives.
    const std::filesystem::path real = std::filesystem::canonical(dir.makeFolder("real-temp"));
    std::filesystem::create_symlink(real, dir / "temp-link");
    const std::string root = std::filesystem::canonical(dir.path()).string();

    // Each folder gets extra slashes, which shows that trimming happens whether or not realpath
    // succeeds.
    const PathContext context{(dir / "missing-home").string() + "/",
                              (dir / "temp-link").string() + "//", dir.path().string() + "/"};
    const PathContext canonical = context.canonicalized();

    // The expected text is not canonical: realpath fails on a missing folder, so its trimmed path
    // is kept whole, with any links in its parents.
    EXPECT_EQ(canonical.home, (dir / "missing-home").string());
    EXPECT_EQ(canonical.temporaryDirectory, real.string());
    EXPECT_EQ(canonical.systemRoot, root);

    // "/" resolves to itself and absent folders stay absent, so the copy equals the original.
    const PathContext noTemp{"/", std::nullopt, "/"};
    EXPECT_EQ(noTemp.canonicalized(), noTemp);

    // With the home "/" expand() would refuse both Go folders, but canonicalized() resolves them
    // all the same: it applies no inside-the-home rule.
    PathContext go{"/", std::nullopt, "/"};
    go.goModuleCache = (dir / "temp-link").string() + "/";
    go.goPath = (dir / "missing-go").string();
    EXPECT_EQ(go.canonicalized().goModuleCache, real.string());
    EXPECT_EQ(go.canonicalized().goPath, (dir / "missing-go").string());
}

TEST(PathContextTest, equalityAndHashCoverEveryFolder)
{
    // Each later entry differs from `ann` in one field. The last two hold the same text in
    // different Go fields, so mixing those fields up would make them equal.
    const PathContext variants[] = {
        ann,
        {"/Users/bob", "/private/var/folders/xy/T", "/"},
        {"/Users/ann", "/private/var/folders/zz/T", "/"},
        {"/Users/ann", std::nullopt, "/"},
        {"/Users/ann", "/private/var/folders/xy/T", "/Volumes/Test"},
        {"/Users/ann", "/private/var/folders/xy/T", "/", "/Users/ann/m"},
        {"/Users/ann", "/private/var/folders/xy/T", "/", std::nullopt, "/Users/ann/m"},
    };
    std::unordered_set<PathContext> set(std::begin(variants), std::end(variants));
    // A full count proves that operator== tells the variants apart; a hash collision alone would
    // not lower it. The lookup below covers the hash, since an equal context built anew is found
    // only if it hashes alike.
    EXPECT_EQ(set.size(), std::size(variants));
    EXPECT_TRUE(set.contains(PathContext{"/Users/ann", "/private/var/folders/xy/T", "/"}));
}

TEST(PathContextTest, currentHasAnAbsoluteHomeAndThePlainRoot)
{
    // Runs against the real environment, so it checks only what holds for any user; the temporary
    // folder may be absent.
    const PathContext context = PathContext::current();
    EXPECT_TRUE(context.home.starts_with('/'));
    EXPECT_EQ(context.systemRoot, "/");
    if (context.temporaryDirectory) {
        EXPECT_TRUE(context.temporaryDirectory->starts_with('/'));
        // The shared /tmp must not stand in for a missing private folder.
        EXPECT_NE(*context.temporaryDirectory, "/tmp");
    }
}

} // namespace
} // namespace korvane::path_context_test
