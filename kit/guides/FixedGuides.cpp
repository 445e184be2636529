// The fixed guides of RecoveryGuideGenerator::guide(): storage that belongs
// to the system, its package managers, Apple's apps, cloud providers,
// virtualisation and container tools, local AI models, games and developer
// tools, which only its owner should remove. They always apply,
// are followed in the running system and have nothing to stop or undo.

#include "guides/RecoveryGuideGenerator.h"
#include "support/Localized.h"

#include <functional>

namespace korvane::RecoveryGuideGenerator {

namespace {

using Kind = GuideStep::Kind;

struct Content {
    std::string title;
    std::string summary;
    std::string whyManual;
    std::vector<std::string> disclaimers;
    std::vector<GuideStep> steps;
};

GuideStep action(std::string title, std::string body)
{
    return GuideStep{0, std::move(title), std::move(body), Kind::action, {}, std::nullopt};
}

GuideStep command(std::string title, std::string body, GuideCommand command)
{
    return GuideStep{
        0, std::move(title), std::move(body), Kind::command, {std::move(command)}, std::nullopt};
}

std::string inTerminal()
{
    return localized("In Terminal:", "Guide step: the command below is typed in Terminal");
}

std::string removeDownloads()
{
    return localized("Remove downloads", "Guide step title");
}

Content timeMachineSnapshots()
{
    return {
        localized("Time Machine local snapshots", ""),
        localized("Local snapshots usually need no action: macOS deletes them automatically when "
                  "space is needed, and each expires after about 24 hours.",
                  ""),
        localized("Deleting snapshots is managed by macOS and Time Machine. Korvane doesn't remove "
                  "them itself.",
                  ""),
        {localized("Deleted snapshots can't be restored.", "")},
        {
            action(localized("Wait, or let macOS free the space", ""),
                   localized("When an app needs space, macOS removes local snapshots first. You "
                             "don't need to do anything.",
                             "")),
            command(
                localized("List snapshots (optional)", ""), inTerminal(),
                {"tmutil listlocalsnapshots /",
                 localized("Lists the local snapshots on your startup disk. It only reads.", ""),
                 localized("Lines such as com.apple.TimeMachine.2026-09-27-101530.local.", ""),
                 localized("If nothing is listed, there are no local snapshots.", ""), false}),
            command(localized("Delete a snapshot (optional)", ""),
                    localized("Use the date part of a snapshot name from the list:", ""),
                    {"tmutil deletelocalsnapshots 2026-09-27-101530",
                     localized("Deletes the local snapshot taken at that date and time. Your Time "
                               "Machine backup disk is not affected.",
                               ""),
                     localized("\"Deleted local snapshot \u2026\".", ""),
                     localized("If you see a permission error, macOS requires administrator rights "
                               "for this; you can prefix the command with sudo, which asks for "
                               "your password.",
                               ""),
                     true}),
        },
    };
}

Content messagesStorage()
{
    return {
        localized("Reduce Messages storage", ""),
        localized("Use Messages' own settings so conversations stay consistent.", ""),
        localized("Deleting files directly from ~/Library/Messages leaves broken attachments in "
                  "conversations.",
                  ""),
        {localized("If Messages in iCloud is on, deletions apply to all your devices.", "")},
        {
            action(localized("Review large attachments", ""),
                   localized("Open System Settings \u25B8 General \u25B8 Storage, click the \u24D8 "
                             "button next to Messages, and delete attachments you don't need.",
                             "")),
            action(localized("Keep messages for less time", ""),
                   localized("In Messages, choose Messages \u25B8 Settings \u25B8 General and set "
                             "Keep messages to 1 Year or 30 Days. Older messages and their "
                             "attachments are deleted.",
                             "")),
        },
    };
}

Content musicDownloads()
{
    return {
        localized("Remove Apple Music downloads", ""),
        localized("Downloaded songs can be removed while staying in your library.", ""),
        localized("Music manages its own library files; removing them in Finder can leave missing "
                  "tracks.",
                  ""),
        {},
        {
            action(localized("Find downloaded music", ""),
                   localized("In Music, choose Library \u25B8 Downloaded in the sidebar.", "")),
            action(removeDownloads(),
                   localized("Select albums or playlists, Control-click and choose Remove "
                             "Download. They stay in your library for streaming.",
                             "")),
        },
    };
}

Content podcastsDownloads()
{
    return {
        localized("Remove podcast downloads", ""),
        localized("Podcasts can remove played episodes automatically.", ""),
        localized("Podcasts manages its own downloads.", ""),
        {},
        {
            action(localized("Remove played downloads", ""),
                   localized("In Podcasts, choose Podcasts \u25B8 Settings and turn on Remove "
                             "Played Downloads.",
                             "")),
            action(localized("Remove individual episodes", ""),
                   localized("In Library \u25B8 Downloaded, Control-click an episode and choose "
                             "Remove Download.",
                             "")),
        },
    };
}

Content cloudLocalCopies()
{
    return {
        localized("Free up space from cloud storage", ""),
        localized("Keep files in the cloud but remove their local copies.", ""),
        localized("Cloud providers track which files are downloaded; deleting local files in "
                  "Finder deletes them from the cloud too.",
                  ""),
        {localized("Don't drag cloud files to the Trash to free space \u2014 that deletes them "
                   "from the cloud.",
                   "")},
        {
            action(removeDownloads(),
                   localized("In Finder, Control-click a folder in iCloud Drive or your provider's "
                             "folder and choose Remove Download (or Free Up Space). Files stay in "
                             "the cloud and download again when opened.",
                             "")),
            action(localized("Let macOS manage it", ""),
                   localized("For iCloud Drive, turn on Optimise Mac Storage in System Settings "
                             "\u25B8 your name \u25B8 iCloud \u25B8 Drive.",
                             "")),
        },
    };
}

Content virtualMachines()
{
    return {
        localized("Remove virtual machines", ""),
        localized("Delete machines from inside the app that created them.", ""),
        localized("Virtual machines can contain your own documents and installed software; only "
                  "you can decide which to keep.",
                  ""),
        {},
        {
            action(localized("Open the virtualisation app", ""),
                   localized("Open UTM, Parallels Desktop or VirtualBox.", "")),
            action(localized("Delete machines you no longer need", ""),
                   localized("Select the machine and choose Delete (UTM), Remove (Parallels "
                             "Control Center) or Remove \u25B8 Delete all files (VirtualBox).",
                             "")),
            action(localized("Remove old snapshots", ""),
                   localized("Snapshots inside a machine can be large. Delete ones you no longer "
                             "need from the app's snapshot manager.",
                             "")),
        },
    };
}

Content dockerCleanup()
{
    return {
        localized("Reduce container storage", ""),
        localized("Use your container tool's own commands so images and volumes stay consistent.",
                  ""),
        localized("Container data lives inside a virtual disk; deleting the disk file destroys "
                  "everything in it at once.",
                  ""),
        {},
        {
            command(localized("See what uses space", ""), inTerminal(),
                    {"docker system df",
                     localized("Shows how much space images, containers, volumes and build cache "
                               "use. It only reads.",
                               ""),
                     localized("A table of types and sizes, with a RECLAIMABLE column.", ""),
                     localized("If docker isn't found, open Docker Desktop (or OrbStack/Colima) "
                               "first.",
                               ""),
                     false}),
            command(localized("Remove unused data", ""),
                    localized("Review the list it prints before confirming:", ""),
                    {"docker system prune",
                     localized("Removes stopped containers, unused networks, dangling images and "
                               "unused build cache. It lists what it will do and asks you to "
                               "confirm. Adding --all also removes images not used by any "
                               "container (more space, more re-downloading); adding --volumes also "
                               "removes unused volumes, which can contain data.",
                               ""),
                     localized("\"Total reclaimed space: \u2026\".", ""),
                     localized("If you see a permission or connection error, make sure Docker is "
                               "running.",
                               ""),
                     true}),
            action(localized("Shrink the disk image (Docker Desktop)", ""),
                   localized("Docker Desktop \u25B8 Settings \u25B8 Resources \u25B8 Advanced sets "
                             "the virtual disk limit. The disk file releases space as data inside "
                             "it is removed.",
                             "")),
        },
    };
}

Content pnpmStore()
{
    return {
        localized("Prune the pnpm store", ""),
        localized("pnpm can remove packages that no project on this Mac references.", ""),
        localized("Projects link into the store; deleting it directly can break them.", ""),
        {},
        {
            command(localized("Prune unreferenced packages", ""), inTerminal(),
                    {"pnpm store prune",
                     localized("Removes packages from the store that aren't referenced by any "
                               "project on this Mac.",
                               ""),
                     localized("A summary of removed packages.", ""),
                     localized("If pnpm isn't found, it isn't installed for your user; nothing "
                               "needs to be done.",
                               ""),
                     true}),
        },
    };
}

Content uvCache()
{
    return {
        localized("Clean the uv cache", ""),
        localized("uv can empty its own cache safely; its makers say never to delete files in it "
                  "by hand.",
                  ""),
        localized("uv's documentation says changing its cache directly isn't safe, so Korvane "
                  "doesn't move it to the Trash.",
                  ""),
        {},
        {
            command(localized("Remove what no project uses (recommended)", ""), inTerminal(),
                    {"uv cache prune",
                     localized("Removes cached packages that nothing uses any more, and any "
                               "project environments uv keeps in its cache, which it rebuilds "
                               "when needed. uv says this is safe to run at any time.",
                               ""),
                     localized("A line saying how many files and how much space were removed.", ""),
                     localized("If uv isn't found, it isn't installed for your user; nothing needs "
                               "to be done.",
                               ""),
                     true}),
            command(localized("Empty the whole cache (optional)", ""),
                    localized("Only if you want all the space back:", ""),
                    {"uv cache clean",
                     localized("Removes everything in uv's cache. Projects keep working, and "
                               "packages download again the next time a project needs them. If "
                               "you set uv's link mode to symlink, run uv sync in each project "
                               "afterwards.",
                               ""),
                     localized("A line saying how much space was removed.", ""),
                     localized("If another uv command is running, uv waits for it to finish "
                               "first.",
                               ""),
                     true}),
        },
    };
}

Content condaClean()
{
    return {
        localized("Clean the conda package cache", ""),
        localized("conda can remove old downloads and packages no environment uses, without "
                  "touching your environments.",
                  ""),
        localized("Environments link into the package cache, so deleting it directly could break "
                  "them.",
                  ""),
        {localized("Only environments conda knows about are checked. If you keep environments in "
                   "unusual places, list them with conda info --envs first.",
                   "")},
        {
            command(localized("Remove unused packages and old downloads", ""), inTerminal(),
                    {"conda clean --all",
                     localized("Removes downloaded package archives, packages no environment uses, "
                               "and conda's index cache. Your environments keep working.",
                               ""),
                     localized("A list of what will be removed, then a question: type y and press "
                               "Return.",
                               ""),
                     localized("If conda isn't found, you may use mamba or micromamba instead: run "
                               "mamba clean --all or micromamba clean --all.",
                               ""),
                     true}),
        },
    };
}

Content huggingfaceCache()
{
    return {
        localized("Clean up Hugging Face's cache", ""),
        localized("Hugging Face's own commands remove models and the files they share, without "
                  "breaking the models you keep.",
                  ""),
        localized("Newer Hugging Face tools share files between models, so deleting folders by "
                  "hand can break other models or leave files behind.",
                  ""),
        {localized("Deleted models download again the next time something uses them, which can "
                   "take a long time.",
                   "")},
        {
            command(
                localized("See what's downloaded", ""), inTerminal(),
                {"hf cache ls",
                 localized("Lists each downloaded model and dataset with its size and when it "
                           "was last used. It only reads.",
                           ""),
                 localized("A table with IDs such as model/meta-llama/Llama-3.2-3B-Instruct.", ""),
                 localized("If hf isn't found, install Hugging Face's command-line tool, or "
                           "remove models in Korvane's Clean Up instead.",
                           ""),
                 false}),
            command(
                localized("Remove a model you don't need", ""),
                localized("Use an ID from the list, for example:", ""),
                {"hf cache rm model/meta-llama/Llama-3.2-3B-Instruct",
                 localized("Deletes that model and the shared files only it uses. It asks "
                           "before deleting. It downloads again if something needs it later.",
                           ""),
                 localized("A summary of what will be deleted, a question to confirm, then how "
                           "much space was freed.",
                           ""),
                 localized("If the ID isn't found, copy it exactly from the list in step 1.", ""),
                 true}),
            command(
                localized("Remove leftovers", ""), inTerminal(),
                {"hf cache prune",
                 localized("Removes old versions no branch uses, unfinished downloads, and "
                           "shared files no model uses any more, including those left by "
                           "models you removed in Korvane.",
                           ""),
                 localized("A summary, a question to confirm, then how much space was freed.", ""),
                 localized("If nothing is listed, there's nothing to remove.", ""), true}),
        },
    };
}

Content goModuleCache()
{
    return {
        localized("Clean the Go module cache", ""),
        localized("The go command can empty its own module cache; projects keep working and "
                  "download the modules they need again.",
                  ""),
        localized("The go command makes the files in its module cache read-only so that nothing "
                  "changes them by accident, so Korvane doesn't move them to the Trash.",
                  ""),
        {localized("The next build of each project downloads its modules again, which needs a "
                   "network connection.",
                   "")},
        {
            command(localized("Empty the module cache", ""), inTerminal(),
                    {"go clean -modcache",
                     localized("Removes every downloaded module from the cache, read-only files "
                               "included. Your projects and their go.mod files stay.",
                               ""),
                     localized("Nothing is printed when it succeeds.", ""),
                     localized("If go isn't found, the Go tools aren't installed for your user "
                               "and nothing uses the cache; it can be deleted once its folders "
                               "are made writable again.",
                               ""),
                     true}),
        },
    };
}

Content flatpakUnused()
{
    return {
        localized("Remove unused Flatpak runtimes", ""),
        localized("Flatpak can remove the runtimes and extensions that no installed app needs.",
                  ""),
        localized("Flatpak keeps its own records of what is installed; files removed behind its "
                  "back leave it broken, so Korvane doesn't move them to the Trash.",
                  ""),
        {localized("Flatpak lists what it will remove and asks before removing anything.", "")},
        {
            command(localized("See the runtimes (optional)", ""), inTerminal(),
                    {"flatpak list --runtime",
                     localized("Lists the installed runtimes with their versions. It only reads.",
                               ""),
                     localized("A table of runtimes, such as org.gnome.Platform.", ""),
                     localized("If flatpak isn't found, Flatpak isn't installed and nothing needs "
                               "to be done.",
                               ""),
                     false}),
            command(localized("Remove what no app uses", ""), inTerminal(),
                    {"flatpak uninstall --unused",
                     localized("Removes every runtime and extension that no installed app needs, "
                               "for your account and for the system.",
                               ""),
                     localized("A list of what will be removed, then a question: type y and press "
                               "Enter.",
                               ""),
                     localized("If it says there is nothing unused, every runtime is still needed.",
                               ""),
                     true}),
        },
    };
}

Content snapRevisions()
{
    return {
        localized("Remove old Snap revisions", ""),
        localized("snapd keeps earlier versions of each snap; you can remove them and keep fewer "
                  "in future.",
                  ""),
        localized("snapd keeps its own records of each snap's versions; removing their files "
                  "behind its back leaves it broken, so Korvane doesn't move them to the Trash.",
                  ""),
        {localized("Without the earlier versions, a snap can't go back after a failed update.",
                   "")},
        {
            command(localized("List every revision", ""), inTerminal(),
                    {"snap list --all",
                     localized("Lists each snap with every revision kept. The earlier ones say "
                               "disabled in the Notes column. It only reads.",
                               ""),
                     localized("A table of snaps with their Rev and Notes columns.", ""),
                     localized("If snap isn't found, Snap isn't installed and nothing needs to be "
                               "done.",
                               ""),
                     false}),
            command(localized("Remove a disabled revision", ""),
                    localized("Use a name and a Rev from a line marked disabled, for example:", ""),
                    {"sudo snap remove firefox --revision=4793",
                     localized("Removes that one earlier version of the snap. The version in use "
                               "stays.",
                               ""),
                     localized("\"firefox (revision 4793) removed\".", ""),
                     localized("If snap says the revision is in use, it isn't disabled: pick one "
                               "marked disabled.",
                               ""),
                     true}),
            command(localized("Keep fewer versions (optional)", ""), inTerminal(),
                    {"sudo snap set system refresh.retain=2",
                     localized("Makes snapd keep only two versions of each snap from now on, the "
                               "fewest it allows.",
                               ""),
                     localized("Nothing is printed when it succeeds.", ""),
                     localized("If you see a permission error, the command needs your password "
                               "through sudo.",
                               ""),
                     true}),
        },
    };
}

Content dockerEngineCleanup()
{
    return {
        localized("Reduce Docker's storage", ""),
        localized("Use Docker's own commands so images, containers and volumes stay consistent.",
                  ""),
        localized("Docker keeps its own records of its images and containers; removing their "
                  "files behind its back breaks it, so Korvane doesn't move them to the Trash.",
                  ""),
        {},
        {
            command(localized("See what uses space", ""), inTerminal(),
                    {"docker system df",
                     localized("Shows how much space images, containers, volumes and build cache "
                               "use. It only reads.",
                               ""),
                     localized("A table of types and sizes, with a RECLAIMABLE column.", ""),
                     localized("If you see a permission error, your account isn't in the docker "
                               "group: prefix the command with sudo.",
                               ""),
                     false}),
            command(localized("Remove unused data", ""),
                    localized("Review the list it prints before confirming:", ""),
                    {"docker system prune",
                     localized("Removes stopped containers, unused networks, dangling images and "
                               "unused build cache. It lists what it will do and asks you to "
                               "confirm. Adding --all also removes images no container uses; "
                               "adding --volumes also removes unused volumes, which can hold "
                               "data.",
                               ""),
                     localized("\"Total reclaimed space: \u2026\".", ""),
                     localized("If it can't connect, make sure the Docker service runs, or prefix "
                               "the command with sudo.",
                               ""),
                     true}),
        },
    };
}

Content podmanCleanup()
{
    return {
        localized("Reduce Podman's storage", ""),
        localized("Use Podman's own commands so images, containers and volumes stay consistent.",
                  ""),
        localized("Podman keeps its own records of its images and containers; removing their "
                  "files behind its back breaks it, so Korvane doesn't move them to the Trash.",
                  ""),
        {localized("Toolbx and Distrobox containers are Podman containers: keep the ones you still "
                   "use.",
                   "")},
        {
            command(localized("See what uses space", ""), inTerminal(),
                    {"podman system df",
                     localized("Shows how much space images, containers and volumes use. It only "
                               "reads.",
                               ""),
                     localized("A table of types and sizes, with a RECLAIMABLE column.", ""),
                     localized("If podman isn't found, Podman isn't installed for your account.",
                               ""),
                     false}),
            command(localized("Remove unused data", ""),
                    localized("Review the list it prints before confirming:", ""),
                    {"podman system prune",
                     localized("Removes stopped containers, unused pods and networks, and dangling "
                               "images. It asks you to confirm. Adding --all also removes images "
                               "no container uses.",
                               ""),
                     localized("A list of what was removed and \"Total reclaimed space\".", ""),
                     localized("For the system's containers, run it again with sudo.", ""), true}),
        },
    };
}

Content libvirtMachines()
{
    return {
        localized("Remove virtual machines of GNOME Boxes and libvirt", ""),
        localized("Delete machines from the app that manages them, so their records and disks go "
                  "together.",
                  ""),
        localized("Virtual machines can contain your own documents and installed software; only "
                  "you can decide which to keep.",
                  ""),
        {},
        {
            action(localized("Open the app that manages them", ""),
                   localized("Open GNOME Boxes or Virtual Machine Manager.", "")),
            action(localized("Delete machines you no longer need", ""),
                   localized("In Boxes, select the machine and choose Delete. In Virtual Machine "
                             "Manager, choose Delete and keep Delete associated storage files "
                             "ticked.",
                             "")),
            command(localized("List your machines (optional)", ""), inTerminal(),
                    {"virsh --connect qemu:///session list --all",
                     localized("Lists the machines of your account, running or not. It only reads; "
                               "use qemu:///system with sudo for the system's machines.",
                               ""),
                     localized("A table of machine names and their states.", ""),
                     localized("If virsh isn't found, use the apps above instead.", ""), false}),
        },
    };
}

Content ollamaModels()
{
    return {
        localized("Remove Ollama models", ""),
        localized("Ollama removes a model together with the layers no other model shares.", ""),
        localized("Ollama keeps its models as shared layers with its own records of them; "
                  "removing files by hand breaks other models, so Korvane doesn't move them to "
                  "the Trash.",
                  ""),
        {localized("A removed model downloads again the next time you run it.", "")},
        {
            command(localized("See the models", ""), inTerminal(),
                    {"ollama list",
                     localized("Lists each model with its size and when it was changed. It only "
                               "reads.",
                               ""),
                     localized("A table with names such as llama3.2:latest.", ""),
                     localized("If it can't connect, start Ollama first.", ""), false}),
            command(localized("Remove a model you don't need", ""),
                    localized("Use a name from the list, for example:", ""),
                    {"ollama rm llama3.2:latest",
                     localized("Deletes that model and the layers only it uses.", ""),
                     localized("\"deleted 'llama3.2:latest'\".", ""),
                     localized("If the name isn't found, copy it exactly from the list in step 1.",
                               ""),
                     true}),
        },
    };
}

Content aiModelApps()
{
    return {
        localized("Remove local AI models", ""),
        localized("Remove models in the app that downloaded them, so it knows they are gone.", ""),
        localized("These apps keep their own lists of the models they downloaded; only they "
                  "remove a model cleanly.",
                  ""),
        {localized("A removed model downloads again when the app needs it.", "")},
        {
            action(localized("LM Studio", ""),
                   localized("Open My Models, click the menu beside a model and choose Delete.",
                             "")),
            action(localized("Your browser's built-in AI", ""),
                   localized("In Chrome, turn off its on-device AI features in Settings \u25B8 "
                             "System; the browser then removes its model.",
                             "")),
        },
    };
}

Content condaEnvironments()
{
    return {
        localized("Remove conda environments", ""),
        localized("conda removes an environment with everything installed in it.", ""),
        localized("conda keeps its own records of each environment; removing a folder by hand "
                  "leaves them behind, so Korvane doesn't move it to the Trash.",
                  ""),
        {localized("Save an environment you may need again with conda env export first.", "")},
        {
            command(localized("See your environments", ""), inTerminal(),
                    {"conda env list",
                     localized("Lists every environment conda knows with its folder. It only "
                               "reads.",
                               ""),
                     localized("Names such as base and ml, with their folders.", ""),
                     localized("If conda isn't found, use mamba env list or micromamba env list.",
                               ""),
                     false}),
            command(localized("Remove an environment", ""),
                    localized("Use a name from the list, for example:", ""),
                    {"conda env remove -n ml",
                     localized("Removes the environment and the packages installed in it. The "
                               "base environment can't be removed.",
                               ""),
                     localized("A line saying the environment was removed.", ""),
                     localized("If the environment is active, run conda deactivate first.", ""),
                     true}),
        },
    };
}

Content poetryEnvironments()
{
    return {
        localized("Remove Poetry environments", ""),
        localized("Poetry removes the environments it made for a project.", ""),
        localized("Poetry keeps its own records of each project's environment; removing a "
                  "folder by hand can leave the project pointing at nothing, so Korvane doesn't "
                  "move it to the Trash.",
                  ""),
        {},
        {
            command(localized("See a project's environments", ""),
                    localized("In Terminal, in the project's folder:", ""),
                    {"poetry env list",
                     localized("Lists the environments Poetry made for this project. It only "
                               "reads.",
                               ""),
                     localized("Names such as web-Xy12AbCd-py3.11.", ""),
                     localized("If poetry isn't found, Poetry isn't installed for your user.", ""),
                     false}),
            command(localized("Remove them", ""),
                    localized("In Terminal, in the project's folder:", ""),
                    {"poetry env remove --all",
                     localized("Removes every environment of the project. poetry install makes a "
                               "new one when you work on it again.",
                               ""),
                     localized("A line for each environment removed.", ""),
                     localized("If Poetry lists no environment, the project has none to "
                               "remove.",
                               ""),
                     true}),
        },
    };
}

Content rustupToolchains()
{
    return {
        localized("Remove Rust toolchains", ""),
        localized("rustup uninstalls toolchains you no longer use.", ""),
        localized("rustup keeps its own records of installed toolchains; removing a folder by "
                  "hand confuses it, so Korvane doesn't move it to the Trash.",
                  ""),
        {},
        {
            command(localized("See your toolchains", ""), inTerminal(),
                    {"rustup toolchain list",
                     localized("Lists the installed toolchains and which one is the default. It "
                               "only reads.",
                               ""),
                     localized("Names such as stable-x86_64-unknown-linux-gnu (default).", ""),
                     localized("If rustup isn't found, Rust wasn't installed with rustup.", ""),
                     false}),
            command(localized("Uninstall a toolchain", ""),
                    localized("Use a name from the list, for example:", ""),
                    {"rustup toolchain uninstall nightly",
                     localized("Removes that toolchain. Projects that ask for it make rustup "
                               "install it again.",
                               ""),
                     localized("\"toolchain 'nightly-\u2026' uninstalled\".", ""),
                     localized("If the name isn't found, copy it from the list in step 1.", ""),
                     true}),
        },
    };
}

Content steamStorage()
{
    return {
        localized("Reduce Steam's storage", ""),
        localized("Steam removes a game's files, compatibility data and shaders when you use its "
                  "own settings.",
                  ""),
        localized("Compatibility data can hold your saves, and Steam keeps records of both; only "
                  "you can decide what to keep.",
                  ""),
        {localized("Saves that Steam Cloud doesn't keep are lost with a game's compatibility "
                   "data.",
                   "")},
        {
            action(localized("Uninstall games you don't play", ""),
                   localized("In Steam's Library, right-click a game and choose Manage \u25B8 "
                             "Uninstall.",
                             "")),
            action(localized("Clear shaders and downloads", ""),
                   localized("In Steam, Settings \u25B8 Downloads \u25B8 Clear Cache removes "
                             "downloaded data Steam keeps; turning off Shader Pre-Caching stops "
                             "it from downloading shaders ahead of time.",
                             "")),
        },
    };
}

struct Entry {
    std::string_view id;
    Content (*content)();
};

constexpr Entry fixedGuides[] = {
    {"time-machine-snapshots", timeMachineSnapshots},
    {"messages-storage", messagesStorage},
    {"music-downloads", musicDownloads},
    {"podcasts-downloads", podcastsDownloads},
    {"cloud-local-copies", cloudLocalCopies},
    {"virtual-machines", virtualMachines},
    {"docker-cleanup", dockerCleanup},
    {"pnpm-store", pnpmStore},
    {"uv-cache", uvCache},
    {"conda-clean", condaClean},
    {"huggingface-cache", huggingfaceCache},
    {"go-module-cache", goModuleCache},
    {"flatpak-unused", flatpakUnused},
    {"snap-revisions", snapRevisions},
    {"docker-engine-cleanup", dockerEngineCleanup},
    {"podman-cleanup", podmanCleanup},
    {"libvirt-machines", libvirtMachines},
    {"ollama-models", ollamaModels},
    {"ai-model-apps", aiModelApps},
    {"conda-environments", condaEnvironments},
    {"poetry-environments", poetryEnvironments},
    {"rustup-toolchains", rustupToolchains},
    {"steam-storage", steamStorage},
};

} // namespace

std::optional<RecoveryGuide> guide(std::string_view id, Date generatedAt)
{
    for (const Entry& entry : fixedGuides) {
        if (entry.id != id) {
            continue;
        }
        Content content = entry.content();
        RecoveryGuide guide;
        guide.id = std::string(id);
        guide.title = std::move(content.title);
        guide.generatedAt = generatedAt;
        guide.summary = std::move(content.summary);
        guide.whyManual = std::move(content.whyManual);
        guide.disclaimers = std::move(content.disclaimers);
        guide.steps = std::move(content.steps);
        for (std::size_t i = 0; i < guide.steps.size(); ++i) {
            guide.steps[i].number = static_cast<int>(i + 1);
        }
        return guide;
    }
    return std::nullopt;
}

} // namespace korvane::RecoveryGuideGenerator
