#include "system/SimulatorInventory.h"

#include <gtest/gtest.h>

namespace korvane::simulator_inventory_test {
namespace {

std::vector<std::string> displayNames(const std::vector<SimulatorRuntime>& runtimes)
{
    std::vector<std::string> names;
    for (const auto& runtime : runtimes) {
        names.push_back(runtime.displayName());
    }
    return names;
}

TEST(SimulatorInventoryTest, readsAFullRuntimeListInDisplayOrder)
{
    const std::string listing = R"({
      "A": {"identifier": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
            "platformIdentifier": "com.apple.platform.watchsimulator",
            "version": "10.5", "build": "21T575", "sizeBytes": 3500000000,
            "lastUsedAt": "2024-05-01T10:20:30Z", "path": "/Library/Developer/CoreSimulator/Volumes/watchOS_21T575",
            "deletable": true, "kind": "Disk Image"},
      "B": {"identifier": "11111111-2222-3333-4444-555555555555",
            "platformIdentifier": "com.apple.platform.iphonesimulator", "version": "9.3"},
      "C": {"identifier": "66666666-7777-8888-9999-AAAAAAAAAAAA",
            "platformIdentifier": "com.apple.platform.iphonesimulator", "version": "17.5",
            "lastUsedAt": "2024-05-01T12:20:30+02:00"}
    })";
    const auto runtimes = SimulatorInventory::runtimes(listing);
    ASSERT_EQ(displayNames(runtimes),
              (std::vector<std::string>{"iOS 17.5", "iOS 9.3", "watchOS 10.5"}));

    const SimulatorRuntime& watch = runtimes[2];
    EXPECT_EQ(watch.identifier, "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(watch.build, "21T575");
    EXPECT_EQ(watch.sizeBytes, 3'500'000'000);
    EXPECT_EQ(watch.lastUsed, Date::fromSecondsSince1970(1714558830));
    EXPECT_EQ(watch.path, "/Library/Developer/CoreSimulator/Volumes/watchOS_21T575");
    EXPECT_TRUE(watch.deletable);
    // The same instant written with an offset.
    EXPECT_EQ(runtimes[0].lastUsed, Date::fromSecondsSince1970(1714558830));
}

TEST(SimulatorInventoryTest, unreadableRuntimeListsGiveNothing)
{
    for (const std::string_view output :
         {"", "null", "[]", "\"text\"", "42", "{", "{\"a\": }", "\xff\xfe{}", "{}"}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(SimulatorInventory::runtimes(output).empty());
    }
    // Deep nesting is refused or read without harm, never a crash.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(SimulatorInventory::runtimes(deep).empty());
}

TEST(SimulatorInventoryTest, entriesWithoutATextIdentifierAreLeftOut)
{
    const auto runtimes = SimulatorInventory::runtimes(R"({
      "a": {"version": "17.5"},
      "b": {"identifier": 42},
      "c": "not an object",
      "d": {"identifier": "X"}
    })");
    ASSERT_EQ(runtimes.size(), 1u);
    // Only an identifier: every other field at its fallback.
    EXPECT_EQ(runtimes[0], (SimulatorRuntime{"X", "Simulator", "", {}, {}, {}, {}, false}));
    EXPECT_EQ(runtimes[0].displayName(), "Simulator ");
}

TEST(SimulatorInventoryTest, fieldsOfTheWrongShapeCountAsMissing)
{
    struct Case {
        std::string_view name;
        std::string fields;
        std::optional<std::int64_t> size;
        std::optional<Date> lastUsed;
        bool deletable;
    };
    const Date instant = Date::fromSecondsSince1970(1714558830);
    const Case cases[] = {
        {"size as text", R"("sizeBytes": "12")", {}, {}, false},
        {"size with a fraction", R"("sizeBytes": 1.9)", 1, {}, false},
        {"negative size", R"("sizeBytes": -5)", {}, {}, false},
        {"size above 64 bits", R"("sizeBytes": 18446744073709551615)", {}, {}, false},
        {"size far beyond", R"("sizeBytes": 1e300)", {}, {}, false},
        {"largest size", R"("sizeBytes": 9223372036854775807)", INT64_MAX, {}, false},
        {"zero size", R"("sizeBytes": 0)", 0, {}, false},
        {"plain date", R"("lastUsedAt": "2024-05-01T10:20:30Z")", {}, instant, false},
        {"fractional seconds", R"("lastUsedAt": "2024-05-01T10:20:30.123Z")", {}, {}, false},
        {"date alone", R"("lastUsedAt": "2024-05-01")", {}, {}, false},
        {"no zone", R"("lastUsedAt": "2024-05-01T10:20:30")", {}, {}, false},
        {"impossible day", R"("lastUsedAt": "2024-02-30T10:20:30Z")", {}, {}, false},
        {"date as number", R"("lastUsedAt": 1714558830)", {}, {}, false},
        {"deletable as text", R"("deletable": "true")", {}, {}, false},
        {"deletable false", R"("deletable": false)", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runtimes =
            SimulatorInventory::runtimes(R"({"r": {"identifier": "X", )" + c.fields + "}}");
        ASSERT_EQ(runtimes.size(), 1u);
        EXPECT_EQ(runtimes[0].sizeBytes, c.size);
        EXPECT_EQ(runtimes[0].lastUsed, c.lastUsed);
        EXPECT_EQ(runtimes[0].deletable, c.deletable);
    }
}

// "\u0000" decodes to a NUL, which would cut a path or identifier short.
TEST(SimulatorInventoryTest, textsHoldingANulCountAsMissing)
{
    const auto runtimes = SimulatorInventory::runtimes(R"({
      "a": {"identifier": "A\u0000B"},
      "b": {"identifier": "X", "path": "/Library/Runtimes\u0000/x", "version": "1\u0000"}
    })");
    ASSERT_EQ(runtimes.size(), 1u);
    EXPECT_EQ(runtimes[0].identifier, "X");
    EXPECT_EQ(runtimes[0].path, std::nullopt);
    EXPECT_EQ(runtimes[0].version, "");

    const auto devices = SimulatorInventory::devices(
        R"({"devices": {"r": [{"udid": "U\u0000"}, {"udid": "U2", "name": "a\u0000"}]}})");
    EXPECT_EQ(devices, (std::vector<SimulatorDevice>{{"U2", "Simulator", "r", true}}));
}

TEST(SimulatorInventoryTest, platformNames)
{
    struct Case {
        std::string_view platform;
        std::string_view runtime;
        std::string_view expected;
    };
    const Case cases[] = {
        {"com.apple.platform.iphonesimulator", "", "iOS"},
        {"com.apple.platform.WatchSimulator", "", "watchOS"},
        {"com.apple.platform.appletvsimulator", "", "tvOS"},
        {"com.apple.platform.XRSimulator", "", "visionOS"},
        {"com.apple.platform.visionsimulator", "", "visionOS"},
        {"", "com.apple.CoreSimulator.SimRuntime.watchOS-10-5", "watchOS"},
        {"", "com.apple.CoreSimulator.SimRuntime.tvOS-17-5", "tvOS"},
        {"", "com.apple.CoreSimulator.SimRuntime.xrOS-1-2", "visionOS"},
        {"", "com.apple.CoreSimulator.SimRuntime.visionOS-2-0", "visionOS"},
        // The runtime identifier is tested as it stands.
        {"", "com.apple.CoreSimulator.SimRuntime.ios-17-5", "Simulator"},
        // The platform identifier wins over the runtime identifier.
        {"com.apple.platform.iphonesimulator", "com.apple.CoreSimulator.SimRuntime.tvOS-17-5",
         "iOS"},
        {"", "", "Simulator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " | " + std::string(c.runtime));
        EXPECT_EQ(SimulatorInventory::platformName(c.platform, c.runtime), c.expected);
    }
}

TEST(SimulatorInventoryTest, sortsByPlainTextOrder)
{
    const auto runtimes = SimulatorInventory::runtimes(R"({
      "1": {"identifier": "a", "runtimeIdentifier": "x.tvOS-1", "version": "18.0"},
      "2": {"identifier": "b", "runtimeIdentifier": "x.iOS-1", "version": "18.0"},
      "3": {"identifier": "c", "version": "2.0"},
      "4": {"identifier": "d", "runtimeIdentifier": "x.iOS-1", "version": "9.3"},
      "5": {"identifier": "e", "runtimeIdentifier": "x.visionOS-1", "version": "1.0"},
      "6": {"identifier": "f", "runtimeIdentifier": "x.iOS-1", "version": "17.5"}
    })");
    EXPECT_EQ(displayNames(runtimes),
              (std::vector<std::string>{"Simulator 2.0", "iOS 17.5", "iOS 18.0", "iOS 9.3",
                                        "tvOS 18.0", "visionOS 1.0"}));
}

TEST(SimulatorInventoryTest, readsDevicesInDocumentOrder)
{
    const auto devices = SimulatorInventory::devices(R"({"devices": {
      "com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
        {"udid": "U1", "name": "iPhone 15", "isAvailable": false},
        {"udid": "U2"},
        {"udid": "U3", "name": 7, "isAvailable": "no"},
        {"name": "no udid"},
        {"udid": 4},
        "not an object"
      ],
      "com.apple.CoreSimulator.SimRuntime.watchOS-10-5": {"udid": "not in an array"},
      "com.apple.CoreSimulator.SimRuntime.tvOS-17-5": [{"udid": "U1", "name": "Apple TV"}]
    }})");
    const std::string iOS = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
    EXPECT_EQ(devices, (std::vector<SimulatorDevice>{
                           {"U1", "iPhone 15", iOS, false},
                           {"U2", "Simulator", iOS, true},
                           {"U3", "Simulator", iOS, true},
                           {"U1", "Apple TV", "com.apple.CoreSimulator.SimRuntime.tvOS-17-5", true},
                       }));
}

TEST(SimulatorInventoryTest, deviceDocumentsOfAnotherShapeGiveNothing)
{
    for (const std::string_view output :
         {"", "null", "[]", "{}", R"({"devices": []})", R"({"devices": "x"})", "{\"devices\":"}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(SimulatorInventory::devices(output).empty());
    }
}

TEST(SimulatorInventoryTest, runtimeNameOfADevice)
{
    struct Case {
        std::string_view identifier;
        std::string_view expected;
    };
    const Case cases[] = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-5", "iOS 17.5"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-5", "watchOS 10.5"},
        {"com.apple.CoreSimulator.SimRuntime.xrOS-1-2", "xrOS 1.2"},
        {"x.iOS--17--5-", "iOS 17.5"},
        {"a.b.iOS", "iOS "},
        {"", ""},
        {"...", "..."},
        {"a.---", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ((SimulatorDevice{"U", "n", std::string(c.identifier), true}.runtimeName()),
                  c.expected);
    }
}

} // namespace
} // namespace korvane::simulator_inventory_test
