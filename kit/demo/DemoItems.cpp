// The fictional items each recipe of the demo Mac is measured from. With
// nothing removed, each recipe's items add up to its modelled size now (the
// application data recipe also gets the games and test-harness bytes, without
// items, in the scan result).

#include "demo/DemoScenario.h"
#include "paths/PathText.h"

#include <unordered_map>

namespace korvane {

namespace {

struct Backup {
    std::string_view deviceName;
    std::string_view productName;
    std::string_view productType;
};

// One row of a recipe's item table. Sizes are bytes; ages are days.
struct Row {
    std::string_view path;
    std::int64_t bytes = 0;
    double age = 0;
    std::string_view label = {};          // empty: the path's last component
    std::string_view toolIdentifier = {}; // empty: none
    std::optional<double> lastUsedAge = {};
    bool eligible = true;
    std::int64_t logicalBytes = -1; // below 0: the same as `bytes`
    std::optional<Backup> backup = {};
};

constexpr std::string_view backupFolder = "~/Library/Application Support/MobileSync/Backup/";

const std::unordered_map<std::string_view, std::vector<Row>>& rowTables()
{
    static const std::unordered_map<std::string_view, std::vector<Row>> tables{
        {"apple-intelligence.siri-assets",
         {
             {"/System/Library/AssetsV2/com_apple_MobileAsset_UAF_Siri_Understanding",
              1'600'000'000, 30},
             {"/System/Library/AssetsV2/com_apple_MobileAsset_UAF_Siri_DialogAssets", 700'000'000,
              30},
             {"/System/Library/AssetsV2/com_apple_MobileAsset_Trial_Siri_SiriTextToSpeech",
              500'000'000, 30},
         }},
        {"apple.translation-assets",
         {{"/System/Library/AssetsV2/com_apple_MobileAsset_UAF_Translation_MMAssets", 1'100'000'000,
           40}}},
        {"apple-intelligence.caches",
         {
             {"~/Library/Caches/com.apple.intelligenceflow.intelligenceflowd", 90'000'000, 0.5},
             {"~/Library/Caches/com.apple.VisualIntelligenceCore", 50'000'000, 1},
             {"~/Library/Caches/com.apple.textunderstandingd", 20'000'000, 2},
         }},
        {"macos.mobile-assets",
         {
             {"/System/Library/AssetsV2/com_apple_MobileAsset_Font7", 2'100'000'000, 50},
             {"/System/Library/AssetsV2/com_apple_MobileAsset_DictionaryServices_dictionaryOSX",
              1'400'000'000, 50},
             {"/System/Library/AssetsV2/com_apple_MobileAsset_MacinTalkVoiceAssets", 1'900'000'000,
              50},
             {"/System/Library/AssetsV2/com_apple_MobileAsset_DesktopPicture", 1'050'000'000, 50},
         }},
        {"macos.swap",
         {
             {"/private/var/vm/swapfile0", 2'000'000'000, 0.1},
             {"/private/var/vm/swapfile1", 2'000'000'000, 0.1},
         }},
        {"macos.user-logs",
         {
             {"~/Library/Logs/JetBrains", 600'000'000, 3},
             {"~/Library/Logs/Zoom", 500'000'000, 12},
             {"~/Library/Logs/Homebrew", 300'000'000, 20},
         }},
        {"macos.crash-reports", {{"~/Library/Logs/DiagnosticReports/Retired", 300'000'000, 15}}},
        {"macos.app-caches",
         {
             {"~/Library/Caches/com.figma.Desktop", 3'100'000'000, 1},
             {"~/Library/Caches/com.microsoft.VSCode.ShipIt", 1'400'000'000, 30},
             {"~/Library/Caches/us.zoom.xos", 1'700'000'000, 12},
             {.path = "~/Library/Caches/com.apple.Music",
              .bytes = 2'200'000'000,
              .age = 2,
              .eligible = false},
             {"~/Library/Caches/node-gyp", 1'400'000'000, 90},
         }},
        {"macos.temporary-files", {{"{tmp}/export-render-4K.mov", 600'000'000, 16}}},
        {"xcode.derived-data",
         {
             {"~/Library/Developer/Xcode/DerivedData/Korvane-dkqzzyxbnvfpxhgrlbheumkcgvuk",
              3'100'000'000, 0.2},
             {"~/Library/Developer/Xcode/DerivedData/Tides-bhqfgtwrzkyhmcdsoaxyqjcnbirx",
              2'400'000'000, 2},
             {"~/Library/Developer/Xcode/DerivedData/Notebook-eaqkwcmvzhuytdgbifsxnlrpjo",
              1'500'000'000, 9},
             {"~/Library/Developer/Xcode/DerivedData/Sketchbook-fyhaxbsqmvtrwnlocpgjedkzui",
              900'000'000, 21},
         }},
        {"xcode.archives",
         {
             {"~/Library/Developer/Xcode/Archives/2025-08-12/Tides 12-08-2025, 14.02.xcarchive",
              1'900'000'000, 411},
             {"~/Library/Developer/Xcode/Archives/2026-07-30/Tides 30-07-2026, 09.15.xcarchive",
              1'300'000'000, 59},
         }},
        {"xcode.device-support",
         {
             {"~/Library/Developer/Xcode/iOS DeviceSupport/iPhone16,1 18.5 (22F76)", 4'800'000'000,
              210},
             {"~/Library/Developer/Xcode/iOS DeviceSupport/iPhone17,1 26.0 (23A341)", 4'600'000'000,
              70},
             {"~/Library/Developer/Xcode/iOS DeviceSupport/iPhone17,1 27.0 (24A5260a)",
              4'500'000'000, 3},
         }},
        {"xcode.simulator-runtimes",
         {
             {"/Library/Developer/CoreSimulator/Images/5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.dmg",
              8'800'000'000, 71, "iOS 26.0 (23A339)", "5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", 71},
             {"/Library/Developer/CoreSimulator/Images/6B2C3D4E-5F6A-4B7C-9D8E-0F1A2B3C4D5E.dmg",
              9'600'000'000, 64, "iOS 26.2 (23C54)", "6B2C3D4E-5F6A-4B7C-9D8E-0F1A2B3C4D5E", 64},
             {"/Library/Developer/CoreSimulator/Images/7C3D4E5F-6A7B-4C8D-8E9F-1A2B3C4D5E6F.dmg",
              9'600'000'000, 4, "iOS 27.0 (24A5260a)", "7C3D4E5F-6A7B-4C8D-8E9F-1A2B3C4D5E6F", 0.2},
         }},
        {"xcode.simulator-devices",
         {
             {"~/Library/Developer/CoreSimulator/Devices/0A1B2C3D-1111-4A6B-8C7D-9E0F1A2B3C4D",
              2'900'000'000, 0.2, "iPhone 17 Pro (iOS 27.0)",
              "0A1B2C3D-1111-4A6B-8C7D-9E0F1A2B3C4D", std::nullopt, false},
             {"~/Library/Developer/CoreSimulator/Devices/0A1B2C3D-2222-4A6B-8C7D-9E0F1A2B3C4D",
              2'100'000'000, 5, "iPad Air (iOS 27.0)", "0A1B2C3D-2222-4A6B-8C7D-9E0F1A2B3C4D",
              std::nullopt, false},
             {"~/Library/Developer/CoreSimulator/Devices/0A1B2C3D-3333-4A6B-8C7D-9E0F1A2B3C4D",
              1'300'000'000, 160, "iPhone 15 (iOS 25.4)", "0A1B2C3D-3333-4A6B-8C7D-9E0F1A2B3C4D"},
             {"~/Library/Developer/CoreSimulator/Devices/0A1B2C3D-4444-4A6B-8C7D-9E0F1A2B3C4D",
              800'000'000, 190, "iPhone SE (iOS 25.2)", "0A1B2C3D-4444-4A6B-8C7D-9E0F1A2B3C4D"},
         }},
        {"xcode.simulator-caches",
         {{"~/Library/Developer/CoreSimulator/Caches/dyld", 2'100'000'000, 4}}},
        {"xcode.previews",
         {{"~/Library/Developer/Xcode/UserData/Previews/Simulator Devices", 1'300'000'000, 1}}},
        {"swiftpm.cache", {{"~/Library/Caches/org.swift.swiftpm", 1'900'000'000, 2}}},
        {"homebrew.cache", {{"~/Library/Caches/Homebrew", 2'300'000'000, 14}}},
        {"npm.cache",
         {
             {"~/.npm/_cacache/content-v2", 1'500'000'000, 6},
             {"~/.npm/_cacache/index-v5", 100'000'000, 6},
         }},
        {"yarn.cache", {{"~/Library/Caches/Yarn", 800'000'000, 33}}},
        {"pip.cache", {{"~/Library/Caches/pip", 400'000'000, 48}}},
        {"uv.cache", {{"~/.cache/uv", 1'200'000'000, 2}}},
        {"docker.desktop",
         {{.path = "~/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw",
           .bytes = 22'800'000'000,
           .age = 0.3,
           .logicalBytes = 64'000'000'000}}},
        {"android.emulators", {{"~/.android/avd/Pixel_7_API_34.avd", 9'700'000'000, 214}}},
        {"huggingface.hub",
         {
             {"~/.cache/huggingface/hub/models--meta-llama--Llama-3.2-3B-Instruct", 6'400'000'000,
              12},
             {"~/.cache/huggingface/hub/models--openai--whisper-large-v3", 3'200'000'000, 64},
         }},
        {"spotify.cache",
         {
             {"~/Library/Caches/com.spotify.client", 1'200'000'000, 0.1},
             {"~/Library/Application Support/Spotify/PersistentCache", 4'400'000'000, 0.1},
         }},
        {"adobe.media-cache",
         {
             {"~/Library/Application Support/Adobe/Common/Media Cache Files/Interview A-cam "
              "48000.cfa",
              4'800'000'000, 2},
             {"~/Library/Application Support/Adobe/Common/Media Cache Files/Drone B-roll "
              "48000.cfa",
              3'600'000'000, 40},
             {"~/Library/Application Support/Adobe/Common/Media Cache Files/Studio session "
              "48000.cfa",
              2'500'000'000, 75},
         }},
        {"browsers.chrome", {{"~/Library/Caches/Google/Chrome", 1'400'000'000, 0.5}}},
        {"apple.safari-cache",
         {{"~/Library/Caches/com.apple.Safari/WebKitCache", 600'000'000, 0.1}}},
        {"slack.cache", {{"~/Library/Application Support/Slack/Cache", 900'000'000, 1}}},
        {"vscode.cache", {{"~/Library/Application Support/Code/CachedData", 700'000'000, 3}}},
        {"apple.device-backups",
         {
             {.path = "00008130-000A1B2C3D4E5F60",
              .bytes = 24'500'000'000,
              .age = 8,
              .backup = Backup{"Demo iPhone", "iPhone 16 Pro", "iPhone17,1"}},
             {.path = "00008030-001A2B3C4D5E6F70",
              .bytes = 13'500'000'000,
              .age = 380,
              .backup = Backup{"Old iPhone", "iPhone 11", "iPhone12,1"}},
         }},
        {"apple.mail-downloads",
         {{"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/7C1E0A2B", 500'000'000,
           20}}},
        {"apple.messages-attachments", {{"~/Library/Messages/Attachments", 7'600'000'000, 0.3}}},
        {"apple.icloud-drive", {{"~/Library/Mobile Documents", 4'200'000'000, 1}}},
        {"downloads.aged",
         {
             {"~/Downloads/Xcode_16.4.xip", 2'800'000'000, 190},
             {"~/Downloads/Holiday photos 2025.zip", 700'000'000, 290},
             {"~/Downloads/Installer.dmg", 400'000'000, 130},
         }},
        {"library.application-data",
         {
             {"~/Library/Application Support/Figma", 1'200'000'000, 1},
             {"~/Library/Application Support/Code", 1'400'000'000, 2},
             {"~/Library/Application Support/com.example.RetiredEditor", 2'600'000'000, 402},
             {"~/Library/Application Support/Steam", 6'400'000'000, 240},
             {"~/Library/Application Support/zoom.us", 3'200'000'000, 12},
         }},
        {"library.app-containers",
         {
             {"~/Library/Containers/net.whatsapp.WhatsApp", 4'900'000'000, 0.5},
             {"~/Library/Containers/com.tinyspeck.slackmacgap", 2'000'000'000, 1},
             {"~/Library/Group Containers/ZB4K7QW2NH.com.example.retired-notes", 4'300'000'000,
              305},
         }},
    };
    return tables;
}

// "~" at the start stands for the demo home; every other path is used as
// written ("{tmp}/..." included).
std::string expandDemoHome(std::string_view path)
{
    if (path.starts_with('~'))
        return std::string(DemoScenario::homePath) + std::string(path.substr(1));
    return std::string(path);
}

} // namespace

std::vector<FindingItem> DemoScenario::items(std::string_view ruleID) const
{
    std::vector<FindingItem> items;
    if (ruleID == "apple-intelligence.models") {
        for (const AIGroup& group : m_aiGroups) {
            const std::string url = "/System/Library/AssetsV2/" + group.folderName;
            const std::int64_t size = bytes(group.gigabytes);
            items.push_back(FindingItem{.url = url,
                                        .label = std::string(lastPathComponent(url)),
                                        .logicalBytes = size,
                                        .allocatedBytes = size,
                                        .modified = date(6),
                                        .status = MeasurementStatus::measured,
                                        .isEligible = true});
        }
        return items;
    }
    const auto& tables = rowTables();
    const auto found = tables.find(ruleID);
    if (found == tables.end())
        return items;
    for (const Row& row : found->second) {
        FindingItem item;
        item.url = row.backup ? expandDemoHome(std::string(backupFolder) + std::string(row.path))
                              : expandDemoHome(row.path);
        item.label =
            row.label.empty() ? std::string(lastPathComponent(item.url)) : std::string(row.label);
        item.allocatedBytes = row.bytes;
        item.logicalBytes = row.logicalBytes < 0 ? row.bytes : row.logicalBytes;
        item.modified = date(row.age);
        if (row.lastUsedAge)
            item.lastUsed = date(*row.lastUsedAge);
        if (!row.toolIdentifier.empty())
            item.toolIdentifier = std::string(row.toolIdentifier);
        item.status = MeasurementStatus::measured;
        item.isEligible = row.eligible;
        if (row.backup) {
            item.deviceBackup =
                DeviceBackupInfo{.deviceName = std::string(row.backup->deviceName),
                                 .productName = std::string(row.backup->productName),
                                 .productType = std::string(row.backup->productType),
                                 .deviceID = std::string(row.path),
                                 .lastBackupDate = date(row.age)};
            item.lastUsed = item.modified;
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace korvane
