/*
 * Builds a complete recovery guide as text from one context; commands are only written out, not
 * run. The main function first fills the fields that hold for any Mac, returns early with a reason
 * when the procedure does not apply, then appends the steps in the order the user performs them
 * and numbers them at the end. The asset and holding paths are worked out once and shared by the
 * check, create, move and undo commands, so these agree on where the folders are. Volume and
 * folder names reach the command lines through the shell quoting helper.
 */
#include "guides/RecoveryGuideGenerator.h"

#include "support/CheckedNumber.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/SentenceText.h"

#include <algorithm>

namespace korvane::RecoveryGuideGenerator {

namespace {

using Kind = GuideStep::Kind;

// The promises here depend on the steps below: the models are moved with mv and not deleted, and
// the space is freed only by the last step. A change to the commands must keep these sentences
// true.
std::vector<std::string> disclaimers(const SystemInfo& system)
{
    return {
        localized("This is not an Apple-documented storage-management procedure. Apple can change "
                  "these locations in any update.",
                  ""),
        localized("Korvane generated these steps for macOS %@ (%@). If anything you see differs "
                  "from what's described, stop and restart normally.",
                  "The placeholders are the macOS version and build, e.g. 15.2 and 24C101",
                  {system.osVersion, system.osBuild}),
        localized("macOS may download the models again, especially after an update or if Apple "
                  "Intelligence is turned on.",
                  ""),
        localized("The steps move the models to a holding folder instead of deleting them, so you "
                  "can undo the change. Space is freed only when you delete that folder later.",
                  ""),
        localized("Korvane never runs these commands for you and never asks you to turn off "
                  "System Integrity Protection.",
                  ""),
    };
}

// Leaves number at 0, because the final position is known only once the optional unlock step has
// been decided. The abort note comes before the commands, so a step with commands has to pass a
// note, or nullopt, first.
GuideStep step(Kind kind, std::string title, std::string body,
               std::optional<std::string> abortNote = std::nullopt,
               std::vector<GuideCommand> commands = {})
{
    GuideStep step;
    step.title = std::move(title);
    step.body = std::move(body);
    step.kind = kind;
    step.commands = std::move(commands);
    step.abortNote = std::move(abortNote);
    return step;
}

} // namespace

// Makes any text one literal shell argument: inside single quotes, spaces, $ and * lose their
// special meaning. Empty text gives '', which still counts as an argument.
std::string shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped
            // quote is added and the quoting is opened again: Bob's becomes 'Bob'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

// Both paths must come in unquoted and without a final slash, since the slash and the quotes are
// added here. The holding folder has to exist by the time the user types the command, which the
// guide ensures by its step order.
GuideCommand modelGroupMoveCommand(const AIAssetGroup& group, std::string_view assetsPath,
                                   std::string_view holdingPath)
{
    GuideCommand command;
    // With assets path /A, holding path /H and folder F this gives mv '/A/F' '/H/'. F keeps its
    // name inside the holding folder, which is what lets the undo command put everything back with
    // a single mv.
    command.text = "mv " + shellQuoted(std::string(assetsPath) + "/" + group.folderName) + " " +
                   shellQuoted(std::string(holdingPath) + "/");
    const std::string name = lowercasedForSentence(group.displayName);
    // Tests whether a size is present, not whether it is above zero: a measured size of 0 is still
    // printed as a size.
    command.explanation =
        group.bytes
            ? localized("Moves %@ (%@) out of macOS's asset folder into the holding folder. "
                        "Nothing is deleted.",
                        "The placeholders are a model group's name and its size",
                        {name, ByteFormat::string(*group.bytes)})
            : localized("Moves %@ (size unknown) out of macOS's asset folder into the holding "
                        "folder. Nothing is deleted.",
                        "The placeholder is a model group's name", {name});
    command.expectedResult = localized("No output. That means it worked.", "");
    // A missing folder does not affect the remaining commands, as each one moves a single group by
    // itself, so the user may go on. Other errors end the procedure.
    command.ifItFails = localized("If you see \"No such file or directory\", that group is already "
                                  "gone; continue. For any other error, stop and restart.",
                                  "");
    command.changesFiles = true;
    return command;
}

// An inapplicable guide still has its id, title, date, disclaimers and reason for being manual,
// but its summary, steps and instructions are empty. The volume name must not be empty, or the
// paths would start with "/Volumes//".
RecoveryGuide appleIntelligenceGuide(const RecoveryGuideContext& context)
{
    RecoveryGuide guide;
    guide.id = std::string(appleIntelligenceGuideID);
    guide.title = localized("Guided Recovery: remove Apple Intelligence models", "");
    // Taken from the context instead of reading a clock here, so the result depends on no time of
    // its own.
    guide.generatedAt = context.generatedAt;
    guide.whyManual = localized(
        "macOS protects these files with System Integrity Protection while it is running, so no "
        "app \u2014 including Korvane \u2014 can remove them. From macOS Recovery, the files on "
        "your Data volume can be moved without turning off any security feature.",
        "");
    guide.disclaimers = disclaimers(context.system);
    guide.requiresRecovery = true;

    // Tested before the model folders, so an older system gets the version as the reason even when
    // the context lists matching groups.
    if (context.system.majorVersion < 15) {
        guide.applicability = RecoveryGuide::Applicability::notApplicable(
            localized("Apple Intelligence isn't available before macOS Sequoia 15.1.", ""));
        return guide;
    }
    std::vector<AIAssetGroup> models;
    // Groups of other families are dropped here and so never get a move command. The order of the
    // context is kept, and it decides both the order of the moves and which folder names serve as
    // examples.
    std::ranges::copy_if(context.assetGroups, std::back_inserter(models),
                         [](const AIAssetGroup& group) {
                             return group.family == AIAssetGroupInfo::Family::appleIntelligence;
                         });
    if (models.empty()) {
        guide.applicability = RecoveryGuide::Applicability::notApplicable(
            localized("Korvane didn't find Apple Intelligence model folders on this Mac, so "
                      "there's nothing to remove.",
                      ""));
        return guide;
    }

    // One absent size makes the total unusable: for 2 GB, absent and 3 GB the sum reaches 5 GB,
    // but sizesKnown is false and the texts call the amount unknown. The loop adds through
    // saturatingAdd because overflow in a plain signed addition would be undefined.
    std::int64_t totalBytes = 0;
    bool sizesKnown = true;
    for (const AIAssetGroup& group : models) {
        if (group.bytes) {
            totalBytes = saturatingAdd(totalBytes, *group.bytes);
        } else {
            sizesKnown = false;
        }
    }
    const std::string& volume = context.dataVolumeName;
    // Recovery runs from another system, so the user's Data volume is reached under /Volumes by
    // its name. The paths stay unquoted here and are quoted where a command is written; quoting
    // them now would quote them twice.
    const std::string assetsPath = "/Volumes/" + volume + "/System/Library/AssetsV2";
    // Lies on the same volume as the asset folder, so mv only renames and needs no extra room for
    // a copy. After a normal restart the same folder appears as /Users/Shared.
    const std::string holdingPath =
        "/Volumes/" + volume + "/Users/Shared/" + std::string(holdingFolderName);
    // The %lld placeholder stands for a signed 64-bit number, while size() returns an unsigned
    // type.
    const auto count = static_cast<std::int64_t>(models.size());

    guide.summary =
        sizesKnown
            ? localized("Moves %lld Apple Intelligence model groups (%@) off your startup disk's "
                        "protected asset folder, using macOS Recovery.",
                        "The placeholders are a number of model groups and their size",
                        {count, ByteFormat::string(totalBytes)})
            : localized("Moves %lld Apple Intelligence model groups (an unknown amount of space "
                        "(grant Full Disk Access to measure it first)) off your startup disk's "
                        "protected asset folder, using macOS Recovery.",
                        "The placeholder is a number of model groups", {count});

    const std::string nothingChanged = localized("Nothing has changed yet.", "");
    // The step stays in the guide even when the feature seems to be off, since a new download
    // would undo the work. Only notEnabled gets the "already off" wording; every other kind asks
    // the user to turn it off.
    guide.steps.push_back(step(
        Kind::preparation, localized("Turn off Apple Intelligence", ""),
        context.availability.kind == AIAvailability::Kind::notEnabled
            ? localized("Apple Intelligence already appears to be off. Confirm it in System "
                        "Settings \u25B8 Apple Intelligence & Siri so macOS doesn't download the "
                        "models again.",
                        "")
            : localized("Open System Settings \u25B8 Apple Intelligence & Siri and turn Apple "
                        "Intelligence off. Otherwise macOS will download the models again after "
                        "you restart.",
                        ""),
        nothingChanged));
    guide.steps.push_back(step(Kind::preparation, localized("Back up your Mac", ""),
                               localized("Make sure you have a current Time Machine or other "
                                         "backup before working in Recovery.",
                                         ""),
                               nothingChanged));
    guide.steps.push_back(step(
        Kind::preparation, localized("Keep this guide handy", ""),
        localized("Print it, save it to another device, or scan the QR code with your phone. You "
                  "won't be able to use this Mac's apps while in Recovery. Korvane remembers your "
                  "current free space so it can compare afterwards.",
                  "")));
    // Apple silicon and Intel Macs enter Recovery differently, so a wrong flag would give keys
    // that do not work on this Mac. Either way exactly one step is added.
    guide.steps.push_back(step(
        Kind::action, localized("Start up in macOS Recovery", ""),
        context.isAppleSilicon
            ? localized("Choose Apple menu \u25B8 Shut Down. When the Mac is off, press and hold "
                        "the power button until \"Loading startup options\" appears. Select "
                        "Options, then click Continue.",
                        "")
            : localized("Choose Apple menu \u25B8 Restart, then immediately press and hold Command "
                        "(\u2318)-R until you see the Apple logo.",
                        ""),
        localized("Restart normally from the Apple menu. Nothing has changed.", "")));
    // An absent value does not equal false, so the step is left out only when FileVault is known
    // to be off. True gives the firm wording, and unknown gives the one starting "If your data is
    // encrypted".
    if (context.fileVaultEnabled != false) {
        guide.steps.push_back(step(
            Kind::action, localized("Unlock your Data volume", ""),
            context.fileVaultEnabled == true
                ? localized("FileVault is on, so your data is locked in Recovery. If asked, choose "
                            "your user and enter its password. If you aren't asked, open Disk "
                            "Utility, select \"%@\", click Mount and enter your login password, "
                            "then quit Disk Utility.",
                            "The placeholder is the name of the Data volume", {volume})
                : localized("If your data is encrypted, open Disk Utility, select \"%@\", click "
                            "Mount and enter your login password, then quit Disk Utility.",
                            "The placeholder is the name of the Data volume", {volume}),
            localized("Choose Apple menu \u25B8 Restart. Nothing has changed.", "")));
    }
    guide.steps.push_back(
        step(Kind::action, localized("Open Terminal", ""),
             localized("In the Recovery menu bar, choose Utilities \u25B8 "
                       "Terminal. Type each command exactly as shown and press "
                       "Return.",
                       ""),
             localized("Quit Terminal and choose Apple menu \u25B8 Restart.", "")));

    // At most two names are shown to keep the sentence short. The early return above guarantees at
    // least one, and with a single group the size test stops the loop after it.
    std::vector<std::string> exampleNames;
    for (std::size_t i = 0; i < models.size() && i < 2; ++i) {
        exampleNames.push_back(models[i].folderName);
    }
    // The values follow the field order of GuideCommand: text, explanation, expected result,
    // failure advice, then whether files change. Swapping two strings would still compile.
    const GuideCommand listDisks{
        "ls /Volumes",
        localized("Lists the disks available in Recovery.", ""),
        localized("One of the names is %@.", "The placeholder is the name of the Data volume",
                  {volume}),
        localized("If %@ isn't listed, unlock it in Disk Utility (step above) or stop here and "
                  "restart.",
                  "The placeholder is the name of the Data volume", {volume}),
        false,
    };
    // The path needs quotes because a volume name can hold spaces, as the default one does. The
    // pipe stays outside them so that the shell still acts on it.
    const GuideCommand listModels{
        "ls " + shellQuoted(assetsPath) + " | grep UAF",
        localized("Lists the Apple Intelligence asset folders on your Data volume.", ""),
        localized("You see names such as %@.", "The placeholder lists one or two folder names",
                  {ListText::conjunction(exampleNames, TextLocale::current())}),
        localized("If you see \"No such file or directory\" or none of these names, stop and "
                  "restart normally. The layout differs from what Korvane expected.",
                  ""),
        false,
    };
    // Comes before the first command that writes, so a wrong volume name or an unexpected layout
    // shows up while stopping costs nothing.
    guide.steps.push_back(step(Kind::command, localized("Confirm the location", ""),
                               localized("These commands only read. They confirm that your Data "
                                         "volume and the model folders are where Korvane expects.",
                                         ""),
                               localized("Quit Terminal and choose Apple menu \u25B8 Restart. "
                                         "Nothing has changed.",
                                         ""),
                               {listDisks, listModels}));
    // With -p an existing folder is not an error, so a user who starts over still sees no output,
    // as the expected result says. This is the first command marked as changing files.
    const GuideCommand createHolding{
        "mkdir -p " + shellQuoted(holdingPath),
        localized("Creates the folder \"%@\" inside the Shared user folder on your Data volume.",
                  "The placeholder is the holding folder's name", {std::string(holdingFolderName)}),
        localized("No output. That means it worked.", ""),
        localized("If you see an error, stop here and restart. Nothing else has changed.", ""),
        true,
    };
    guide.steps.push_back(step(Kind::command, localized("Create a holding folder", ""),
                               localized("Instead of deleting anything, the models go into a "
                                         "folder in /Users/Shared so you can undo this.",
                                         ""),
                               localized("Choose Apple menu \u25B8 Restart. You can delete the "
                                         "empty holding folder later.",
                                         ""),
                               {createHolding}));
    // One command per group lets the user stop between two moves and ties an error to a single
    // folder. All of them use the same two paths that the earlier steps checked and created.
    std::vector<GuideCommand> moves;
    for (const AIAssetGroup& group : models) {
        moves.push_back(modelGroupMoveCommand(group, assetsPath, holdingPath));
    }
    guide.steps.push_back(step(
        Kind::command, localized("Move the models", ""),
        sizesKnown ? localized("Run one command per model group. Together they hold %@.",
                               "The placeholder is a size", {ByteFormat::string(totalBytes)})
                   : localized("Run one command per model group. Together they hold an unknown "
                               "amount of space (grant Full Disk Access to measure it first).",
                               ""),
        localized("Choose Apple menu \u25B8 Restart. Folders you have already moved are in the "
                  "holding folder; see \"Undoing the change\".",
                  ""),
        std::move(moves)));
    guide.steps.push_back(step(
        Kind::action, localized("Restart", "Step title in the recovery guide: restart the Mac"),
        localized("Choose Apple menu \u25B8 Restart. Your Mac starts up normally.", "")));
    guide.steps.push_back(step(Kind::afterReturn, localized("Let Korvane verify", ""),
                               localized("Open Korvane. It rescans automatically and compares free "
                                         "space and model storage with what it recorded before "
                                         "you started.",
                                         "")));
    // Moving within one volume frees nothing, so this step has to follow the check that everything
    // works: once the Trash is emptied, the undo command has nothing left to move back.
    guide.steps.push_back(step(
        Kind::afterReturn, localized("Release the space", ""),
        localized("When you're satisfied everything works, open /Users/Shared in Finder and drag "
                  "\"%@\" to the Trash (Finder asks for your password), then empty the Trash. The "
                  "space is freed only after this step.",
                  "The placeholder is the holding folder's name",
                  {std::string(holdingFolderName)})));
    // Numbering waits until the list is complete because the unlock step may be missing: "Move the
    // models" is step 9 of 12 with it and step 8 of 11 without it.
    for (std::size_t i = 0; i < guide.steps.size(); ++i) {
        guide.steps[i].number = static_cast<int>(i + 1);
    }

    // The first sentence holds because the listing commands only read and come before mkdir. A new
    // command that writes must not be placed ahead of them without changing this text.
    guide.abortInstructions = {
        localized("Until you run the first command that changes files, nothing has changed: "
                  "restart normally.",
                  ""),
        localized("If you stop after moving some folders, macOS continues to work. Apple "
                  "Intelligence features that need the moved models stay unavailable until you "
                  "undo the move or macOS downloads them again.",
                  ""),
    };
    guide.undoInstructions = {
        localized("Start up in Recovery again, open Terminal and run: mv %@/* %@",
                  "The placeholders are the quoted holding folder and asset folder paths",
                  {shellQuoted(holdingPath), shellQuoted(assetsPath + "/")}),
        localized("Or turn Apple Intelligence back on and let macOS download the models again, "
                  "then delete the holding folder.",
                  ""),
    };
    return guide;
}

} // namespace korvane::RecoveryGuideGenerator
