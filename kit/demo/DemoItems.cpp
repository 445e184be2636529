// The fictional items each recipe of the demo computer is measured from. With
// nothing removed, each recipe's items add up to its modelled size now (the
// application data recipe also gets the games and test-harness bytes, without
// items, in the scan result).

#include "demo/DemoScenario.h"
#include "paths/PathText.h"

#include <unordered_map>

namespace korvane {

namespace {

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
};

const std::unordered_map<std::string_view, std::vector<Row>>& rowTables()
{
    static const std::unordered_map<std::string_view, std::vector<Row>> tables{
        {"lmstudio.models",
         {
             {"~/.lmstudio/models", 2'300'000'000, 30},
             {"~/.cache/lm-studio/models", 500'000'000, 30},
         }},
        {"browser.on-device-model",
         {{"~/.config/google-chrome/OptGuideOnDeviceModel", 1'100'000'000, 40}}},
        {"desktop.thumbnails", {{"~/.cache/thumbnails", 160'000'000, 0.5}}},
        {"flatpak.unused-runtimes",
         {
             {"~/.local/share/flatpak/runtime/org.gnome.Platform/x86_64/46", 2'100'000'000, 50,
              "org.gnome.Platform 46"},
             {"~/.local/share/flatpak/runtime/org.kde.Platform/x86_64/6.7", 1'400'000'000, 50,
              "org.kde.Platform 6.7"},
             {"~/.local/share/flatpak/runtime/org.freedesktop.Platform/x86_64/23.08", 1'900'000'000,
              50, "org.freedesktop.Platform 23.08"},
             {"~/.local/share/flatpak/runtime/org.gnome.Platform/x86_64/45", 1'050'000'000, 50,
              "org.gnome.Platform 45"},
         }},
        {"system.swap",
         {
             {"/swapfile", 2'000'000'000, 0.1},
             {"/swap.img", 2'000'000'000, 0.1},
         }},
        {"apps.logs",
         {
             {"~/.local/share/xorg", 600'000'000, 3},
             {"~/.zoom/logs", 500'000'000, 12, "Zoom logs"},
             {"~/.cache/Homebrew/Logs", 300'000'000, 20, "Homebrew logs"},
         }},
        {"system.crash-reports", {{"/var/crash/_usr_bin_gnome-shell.1000.crash", 300'000'000, 15}}},
        {"apps.caches",
         {
             {"~/.cache/darktable", 3'100'000'000, 1},
             {"~/.cache/vscode-cpptools", 1'400'000'000, 30},
             {"~/.cache/gimp", 1'700'000'000, 12},
             {.path = "~/.cache/evolution", .bytes = 2'200'000'000, .age = 2, .eligible = false},
             {"~/.cache/node-gyp", 1'400'000'000, 90},
         }},
        {"system.temporary-files", {{"{tmp}/export-render-4K.mov", 600'000'000, 16}}},
        {"gradle.cache",
         {
             {"~/.gradle/caches/modules-2", 3'100'000'000, 0.2},
             {"~/.gradle/caches/transforms-4", 2'400'000'000, 2},
             {"~/.gradle/caches/build-cache-1", 1'500'000'000, 9},
             {"~/.gradle/caches/8.10", 900'000'000, 21},
         }},
        {"android.system-images",
         {
             {"~/Android/Sdk/system-images/android-34", 1'900'000'000, 411},
             {"~/Android/Sdk/system-images/android-35", 1'300'000'000, 59},
         }},
        {"rustup.toolchains",
         {
             {"~/.rustup/toolchains/1.79.0-x86_64-unknown-linux-gnu", 4'800'000'000, 210},
             {"~/.rustup/toolchains/stable-x86_64-unknown-linux-gnu", 4'600'000'000, 70},
             {"~/.rustup/toolchains/nightly-x86_64-unknown-linux-gnu", 4'500'000'000, 3},
         }},
        {"conda.environments",
         {
             // conda knows each environment by its name.
             {"~/miniconda3/envs/torch-cuda", 8'800'000'000, 71, {}, "torch-cuda", 71},
             {"~/miniconda3/envs/whisper", 9'600'000'000, 64, {}, "whisper", 64},
             {"~/miniconda3/envs/llm-finetune", 9'600'000'000, 4, {}, "llm-finetune", 0.2},
         }},
        {"poetry.virtualenvs",
         {
             {.path = "~/.cache/pypoetry/virtualenvs/tides-api-Qx3bT1nd-py3.12",
              .bytes = 2'900'000'000,
              .age = 0.2,
              .eligible = false},
             {.path = "~/.cache/pypoetry/virtualenvs/notebook-Vb8kLm2p-py3.12",
              .bytes = 2'100'000'000,
              .age = 5,
              .eligible = false},
             {"~/.cache/pypoetry/virtualenvs/sketchbook-Pz7wQe4r-py3.11", 1'300'000'000, 160},
             {"~/.cache/pypoetry/virtualenvs/scraper-Hn5tYu8i-py3.10", 800'000'000, 190},
         }},
        {"huggingface.shared-files", {{"~/.cache/huggingface/xet", 2'100'000'000, 4}}},
        {"conda.packages", {{"~/miniconda3/pkgs", 1'300'000'000, 1}}},
        {"cargo.registry", {{"~/.cargo/registry/cache", 1'900'000'000, 2}}},
        {"go.module-cache", {{"~/go/pkg/mod", 2'300'000'000, 14}}},
        {"npm.cache",
         {
             {"~/.npm/_cacache/content-v2", 1'500'000'000, 6},
             {"~/.npm/_cacache/index-v5", 100'000'000, 6},
         }},
        {"yarn.cache", {{"~/.cache/yarn", 800'000'000, 33}}},
        {"pip.cache", {{"~/.cache/pip", 400'000'000, 48}}},
        {"uv.cache", {{"~/.cache/uv", 1'200'000'000, 2}}},
        {"libvirt.images",
         {{.path = "~/.local/share/libvirt/images/win11.qcow2",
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
        {"spotify.cache", {{"~/.cache/spotify", 5'600'000'000, 0.1}}},
        {"jetbrains.caches",
         {
             {"~/.cache/JetBrains/IntelliJIdea2025.2", 4'800'000'000, 2},
             {"~/.cache/JetBrains/PyCharm2025.1", 3'600'000'000, 40},
             {"~/.cache/JetBrains/CLion2024.3", 2'500'000'000, 75},
         }},
        {"browsers.chrome", {{"~/.cache/google-chrome", 1'400'000'000, 0.5}}},
        {"browsers.firefox", {{"~/.cache/mozilla/firefox", 600'000'000, 0.1}}},
        {"slack.cache", {{"~/.config/Slack/Cache", 900'000'000, 1}}},
        {"vscode.cache", {{"~/.config/Code/CachedData", 700'000'000, 3}}},
        {"dejadup.backups",
         {
             {"~/deja-dup", 24'500'000'000, 8},
             {"~/.var/app/org.gnome.DejaDup/cache/deja-dup", 13'500'000'000, 380},
         }},
        {"thunderbird.mail",
         {{"~/.thunderbird/x7k2m9qd.default-release/ImapMail", 500'000'000, 20}}},
        {"signal.attachments", {{"~/.config/Signal/attachments.noindex", 7'600'000'000, 0.3}}},
        {"telegram.media", {{"~/.local/share/TelegramDesktop/tdata/user_data", 4'200'000'000, 1}}},
        {"downloads.aged",
         {
             {"~/Downloads/Fedora-Workstation-Live-42.iso", 2'800'000'000, 190},
             {"~/Downloads/Holiday photos 2025.zip", 700'000'000, 290},
             {"~/Downloads/Installer.AppImage", 400'000'000, 130},
         }},
        {"apps.data",
         {
             {"~/.config/figma-linux", 1'200'000'000, 1},
             {"~/.config/Code", 1'400'000'000, 2},
             {"~/.local/share/com.example.RetiredEditor", 2'600'000'000, 402},
             {"~/.local/share/Steam", 6'400'000'000, 240},
             {"~/.local/share/zoom", 3'200'000'000, 12},
         }},
        {"apps.containers",
         {
             {"~/.var/app/io.github.mimbrero.WhatsAppDesktop", 4'900'000'000, 0.5},
             {"~/.var/app/md.obsidian.Obsidian", 2'000'000'000, 1},
             {"~/.var/app/com.example.RetiredNotes", 4'300'000'000, 305},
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
    if (ruleID == modelsRecipeID) {
        for (const AIGroup& group : m_aiGroups) {
            const std::string url = expandDemoHome(group.path);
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
        item.url = expandDemoHome(row.path);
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
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace korvane
