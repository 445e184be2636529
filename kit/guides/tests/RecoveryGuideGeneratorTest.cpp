#include "guides/RecoveryGuideGenerator.h"

#include "platform/ProcessToolRunner.h"
#include "recipes/RuleStore.h"
#include "testing/EnglishTexts.h"
#include "testing/Patience.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <qrencode.h>
#include <set>
#include <sstream>

namespace korvane::recovery_guide_generator_test {
namespace {

namespace fs = std::filesystem;
using Kind = GuideStep::Kind;
using Family = AIAssetGroupInfo::Family;
namespace Generator = RecoveryGuideGenerator;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

constexpr Date generatedAt{1765886400}; // 16 December 2025, 12:00 UTC

const std::vector<std::string> fixedIDs{
    "time-machine-snapshots",
    "messages-storage",
    "music-downloads",
    "podcasts-downloads",
    "cloud-local-copies",
    "virtual-machines",
    "docker-cleanup",
    "pnpm-store",
    "uv-cache",
    "conda-clean",
    "huggingface-cache",
    "go-module-cache",
    "flatpak-unused",
    "snap-revisions",
    "docker-engine-cleanup",
    "podman-cleanup",
    "libvirt-machines",
    "ollama-models",
    "ai-model-apps",
    "conda-environments",
    "poetry-environments",
    "rustup-toolchains",
    "steam-storage",
};

AIAssetGroup group(std::string folder, std::string name, std::optional<std::int64_t> bytes,
                   Family family = Family::appleIntelligence)
{
    AIAssetGroup group;
    group.folderName = std::move(folder);
    group.displayName = std::move(name);
    group.family = family;
    group.bytes = bytes;
    group.status = bytes ? MeasurementStatus::measured : MeasurementStatus::accessDenied;
    return group;
}

RecoveryGuideContext context(std::optional<bool> fileVault = true,
                             std::vector<AIAssetGroup> groups = {},
                             std::optional<std::string> volume = std::nullopt, int major = 15)
{
    SystemInfo system;
    system.osVersion = std::to_string(major) + ".2";
    system.osBuild = "24C101";
    system.majorVersion = major;
    system.minorVersion = 2;
    if (groups.empty()) {
        groups = {
            group("com_apple_MobileAsset_UAF_FM_GenerativeModels", "Language models",
                  3'200'000'000),
            group("com_apple_MobileAsset_UAF_Siri_Understanding", "Siri understanding", 90'000'000,
                  Family::siri),
            group("com_apple_MobileAsset_UAF_FM_Visual", "Image models", 1'400'000'000),
        };
    }
    return RecoveryGuideContext::make(system, true, fileVault, std::move(volume), std::move(groups),
                                      AIAvailability::of(AIAvailability::Kind::available),
                                      generatedAt);
}

std::string golden(std::string_view id)
{
    return (fs::path(KORVANE_GUIDES_GOLDEN_DIR) / (std::string(id) + ".txt")).string();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Compares with the checked-in text; KORVANE_UPDATE_GOLDEN=1 rewrites it
// instead (review the difference before committing it).
void expectGolden(const RecoveryGuide& guide)
{
    const std::string path = golden(guide.id);
    const std::string text = guide.printableText();
    if (std::getenv("KORVANE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
    }
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(text, readFile(path)) << guide.id;
}

// What `sh` makes of `words`: each word it hands to a program, one per line.
std::vector<std::string> shellWords(std::string_view words)
{
    const platform::ProcessToolRunner runner;
    const auto output = runner.run({"/bin/sh", {"-c", "printf '%s\\n' " + std::string(words)}, {}},
                                   korvane::testing::patience);
    EXPECT_TRUE(output && output->exitCode == 0);
    std::vector<std::string> result;
    std::istringstream lines(output ? output->standardOutput : "");
    for (std::string line; std::getline(lines, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(RecoveryGuideGeneratorTest, everyGuideMatchesItsGolden)
{
    for (const std::string& id : fixedIDs) {
        const auto guide = Generator::guide(id, generatedAt);
        ASSERT_TRUE(guide) << id;
        expectGolden(*guide);
    }
    expectGolden(Generator::appleIntelligenceGuide(context()));
}

TEST(RecoveryGuideGeneratorTest, lookupIsByExactIdentifier)
{
    for (const char* id :
         {"apple-intelligence-recovery", "", "UV-cache", " uv-cache", "uv-cache ", "uv"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Generator::guide(id, generatedAt), std::nullopt);
    }
    std::set<std::string> titles;
    for (const std::string& id : fixedIDs) {
        SCOPED_TRACE(id);
        const auto guide = Generator::guide(id, generatedAt);
        ASSERT_TRUE(guide);
        titles.insert(guide->title);
        EXPECT_EQ(guide->id, id);
        EXPECT_EQ(guide->generatedAt, generatedAt);
        EXPECT_TRUE(guide->applicability.applicable);
        EXPECT_FALSE(guide->requiresRecovery);
        EXPECT_TRUE(guide->abortInstructions.empty());
        EXPECT_TRUE(guide->undoInstructions.empty());
        for (std::size_t i = 0; i < guide->steps.size(); ++i) {
            const GuideStep& step = guide->steps[i];
            EXPECT_EQ(step.number, static_cast<int>(i + 1));
            EXPECT_EQ(step.abortNote, std::nullopt);
            EXPECT_EQ(step.kind, step.commands.empty() ? Kind::action : Kind::command);
            EXPECT_LE(step.commands.size(), 1u);
        }
    }
    EXPECT_EQ(titles.size(), fixedIDs.size());
    EXPECT_NE(Generator::guide("uv-cache", generatedAt),
              Generator::guide("uv-cache", Date{generatedAt.secondsSince1970 + 1}));
}

// Commands that only read are the ones marked as not changing files.
TEST(RecoveryGuideGeneratorTest, onlyReadingCommandsLeaveFilesAlone)
{
    std::set<std::string> reading;
    for (const std::string& id : fixedIDs) {
        const auto guide = Generator::guide(id, generatedAt);
        for (const GuideStep& step : guide->steps) {
            for (const GuideCommand& command : step.commands) {
                if (!command.changesFiles) {
                    reading.insert(command.text);
                }
            }
        }
    }
    EXPECT_EQ(reading, (std::set<std::string>{"tmutil listlocalsnapshots /",
                                              "docker system df",
                                              "hf cache ls",
                                              "flatpak list --runtime",
                                              "snap list --all",
                                              "podman system df",
                                              "virsh --connect qemu:///session list --all",
                                              "ollama list",
                                              "conda env list",
                                              "poetry env list",
                                              "rustup toolchain list"}));
}

// Every guide the recipe set refers to can be produced.
TEST(RecoveryGuideGeneratorTest, everyGuideOfTheRecipeSetExists)
{
    const auto store = RuleStore::bundled();
    ASSERT_TRUE(store) << store.error().description();
    std::size_t named = 0;
    for (const ClassificationRule& rule : store->rules()) {
        const auto& id = rule.cleanup.guide;
        if (!id) {
            continue;
        }
        ++named;
        SCOPED_TRACE(*id);
        if (*id == Generator::appleIntelligenceGuideID) {
            EXPECT_EQ(Generator::appleIntelligenceGuide(context()).id, *id);
        } else {
            EXPECT_TRUE(Generator::guide(*id, generatedAt));
        }
    }
    EXPECT_GT(named, 10u);
}

TEST(RecoveryGuideGeneratorTest, theUnlockStepDependsOnFileVault)
{
    struct Case {
        const char* name;
        std::optional<bool> fileVault;
        std::size_t steps;
        int openTerminal;
        std::string unlockBegins;
    };
    const Case cases[] = {
        {"off", false, 11, 5, ""},
        {"on", true, 12, 6, "Disk encryption is on"},
        {"unknown", std::nullopt, 12, 6, "If your data is encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecoveryGuide guide = Generator::appleIntelligenceGuide(context(c.fileVault));
        ASSERT_EQ(guide.steps.size(), c.steps);
        EXPECT_EQ(guide.steps[c.openTerminal - 1].title, "Open Terminal");
        EXPECT_EQ(guide.steps.back().title, "Release the space");
        EXPECT_EQ(guide.steps.back().number, static_cast<int>(c.steps));
        if (!c.unlockBegins.empty()) {
            EXPECT_TRUE(guide.steps[4].body.starts_with(c.unlockBegins));
            EXPECT_NE(guide.steps[4].body.find("\"Macintosh HD - Data\""), std::string::npos);
        }
        for (std::size_t i = 0; i < guide.steps.size(); ++i) {
            EXPECT_EQ(guide.steps[i].number, static_cast<int>(i + 1));
        }
    }
}

TEST(RecoveryGuideGeneratorTest, theGuideAppliesOnlyWithModelsFromMacOS15)
{
    const std::string tooOld = "This computer has no on-device AI of its own; Korvane shows the "
                               "local AI models your apps downloaded.";
    const std::string noModels =
        "Korvane didn't find local AI model folders on this computer, so there's nothing to "
        "remove.";
    const std::vector<AIAssetGroup> siriOnly{
        group("com_apple_MobileAsset_UAF_Siri_Understanding", "Siri", 1, Family::siri),
        group("com_apple_MobileAsset_UAF_Translation_X", "Translation", 1, Family::translation)};
    struct Case {
        const char* name;
        RecoveryGuideContext context;
        std::string reason; // empty: applies
    };
    RecoveryGuideContext none = context();
    none.assetGroups.clear();
    const Case cases[] = {
        {"macOS 14 with models", context(true, {}, std::nullopt, 14), tooOld},
        {"macOS 15.0 with models", context(true, {}, std::nullopt, 15), ""},
        {"no groups", none, noModels},
        {"Siri and translation only", context(true, siriOnly), noModels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecoveryGuide guide = Generator::appleIntelligenceGuide(c.context);
        EXPECT_TRUE(guide.requiresRecovery);
        EXPECT_EQ(guide.disclaimers.size(), 5u);
        EXPECT_EQ(guide.applicability.applicable, c.reason.empty());
        if (c.reason.empty()) {
            continue;
        }
        EXPECT_EQ(guide.applicability.reason, c.reason);
        EXPECT_EQ(guide.summary, "");
        EXPECT_TRUE(guide.steps.empty());
        EXPECT_TRUE(guide.abortInstructions.empty());
        EXPECT_TRUE(guide.undoInstructions.empty());
    }
}

TEST(RecoveryGuideGeneratorTest, modelSizesAndExampleNames)
{
    const auto listing = [](const RecoveryGuide& guide) {
        return guide.steps[6].commands[1].expectedResult;
    };
    const RecoveryGuide one =
        Generator::appleIntelligenceGuide(context(true, {group("A_1", "Alpha", 5'000'000)}));
    EXPECT_EQ(listing(one), "You see names such as A_1.");
    EXPECT_EQ(one.summary, "Moves 1 AI model groups (5 MB) off your startup "
                           "disk's protected asset folder, using a recovery system.");

    const RecoveryGuide three = Generator::appleIntelligenceGuide(
        context(true, {group("A_1", "Alpha", 1), group("B_2", "Beta", std::nullopt),
                       group("C_3", "Gamma", 1)}));
    EXPECT_EQ(listing(three), "You see names such as A_1 and B_2.");
    EXPECT_EQ(three.summary, "Moves 3 AI model groups (an unknown amount of space) off your "
                             "startup disk's protected asset folder, using a recovery system.");
    const GuideStep& move = three.steps[8];
    EXPECT_EQ(move.title, "Move the models");
    EXPECT_EQ(move.body, "Run one command per model group. Together they hold an unknown amount "
                         "of space.");
    ASSERT_EQ(move.commands.size(), 3u);
    EXPECT_EQ(move.commands[0].explanation, "Moves alpha (1 byte) out of the system's asset "
                                            "folder into the holding folder. Nothing is deleted.");
    EXPECT_EQ(move.commands[1].explanation, "Moves beta (size unknown) out of the system's asset "
                                            "folder into the holding folder. Nothing is deleted.");
}

// Every path typed in the guide reaches the program exactly as it is named,
// whatever the Data volume is called.
TEST(RecoveryGuideGeneratorTest, commandsAreQuotedForTheShell)
{
    for (const std::string volume : {"Macintosh HD - Data", "Ann's Mac - Data", "a'b''c",
                                     "$(echo hi) `echo y` \\n \"q\" *", "'"}) {
        SCOPED_TRACE(volume);
        const RecoveryGuide guide = Generator::appleIntelligenceGuide(context(
            false, {group("com_apple_MobileAsset_UAF_FM_Visual", "Image models", 1)}, volume));
        const std::string assets = "/Volumes/" + volume + "/System/Library/AssetsV2";
        const std::string holding = "/Volumes/" + volume + "/Users/Shared/Korvane Holding";

        EXPECT_EQ(shellWords(Generator::shellQuoted(volume)), std::vector<std::string>{volume});
        const GuideCommand& list = guide.steps[5].commands[1];
        ASSERT_TRUE(list.text.starts_with("ls ") && list.text.ends_with(" | grep UAF"));
        EXPECT_EQ(shellWords(list.text.substr(3, list.text.size() - 3 - 11)),
                  std::vector<std::string>{assets});
        const GuideCommand& create = guide.steps[6].commands[0];
        ASSERT_TRUE(create.text.starts_with("mkdir -p "));
        EXPECT_EQ(shellWords(create.text.substr(9)), std::vector<std::string>{holding});
        const GuideCommand& move = guide.steps[7].commands[0];
        ASSERT_TRUE(move.text.starts_with("mv "));
        EXPECT_EQ(shellWords(move.text.substr(3)),
                  (std::vector<std::string>{assets + "/com_apple_MobileAsset_UAF_FM_Visual",
                                            holding + "/"}));
        // The glob stays outside the quotes; no such folder here, so sh
        // leaves it as typed.
        const std::string undo = guide.undoInstructions[0];
        const std::string prefix = "Start up in Recovery again, open Terminal and run: mv ";
        ASSERT_TRUE(undo.starts_with(prefix));
        EXPECT_EQ(shellWords(undo.substr(prefix.size())),
                  (std::vector<std::string>{holding + "/*", assets + "/"}));
        EXPECT_TRUE(undo.ends_with("'"));
        // The plain name where it is read, not typed.
        EXPECT_EQ(guide.steps[5].commands[0].expectedResult, "One of the names is " + volume + ".");
    }
}

TEST(RecoveryGuideGeneratorTest, theContextDefaultsTheDataVolumeName)
{
    EXPECT_EQ(context(true, {}, std::nullopt).dataVolumeName, "Macintosh HD - Data");
    EXPECT_EQ(context(true, {}, "").dataVolumeName, "Macintosh HD - Data");
    EXPECT_EQ(context(true, {}, " Data ").dataVolumeName, " Data ");
    const RecoveryGuide guide = Generator::appleIntelligenceGuide(context());
    EXPECT_EQ(guide.steps[7].commands[0].text,
              "mkdir -p '/Volumes/Macintosh HD - Data/Users/Shared/Korvane Holding'");
}

TEST(RecoveryGuideGeneratorTest, everyQrTextCanBeEncodedAtLevelM)
{
    std::vector<RecoveryGuide> guides;
    for (const std::string& id : fixedIDs) {
        guides.push_back(*Generator::guide(id, generatedAt));
    }
    guides.push_back(Generator::appleIntelligenceGuide(context()));
    // Many model groups with long names: cut to fit.
    std::vector<AIAssetGroup> many;
    for (int i = 0; i < 60; ++i) {
        many.push_back(
            group("com_apple_MobileAsset_UAF_FM_\u00C9l\u00E9ment_" + std::to_string(i), "G", 1));
    }
    guides.push_back(Generator::appleIntelligenceGuide(context(true, many, "Donn\u00E9es \u25B8")));
    ASSERT_TRUE(guides.back().qrText().ends_with("\u2026(see printed guide)"));

    for (const RecoveryGuide& guide : guides) {
        SCOPED_TRACE(guide.id);
        const std::string text = guide.qrText();
        EXPECT_LE(text.size(), RecoveryGuide::qrTextLimit);
        QRcode* code =
            QRcode_encodeData(static_cast<int>(text.size()),
                              reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
        EXPECT_NE(code, nullptr);
        QRcode_free(code);
    }
}

} // namespace
} // namespace korvane::recovery_guide_generator_test
