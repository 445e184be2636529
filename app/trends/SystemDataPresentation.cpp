/*
 * Turns measured System Data figures into the texts and numbers the page displays. page() runs
 * line() over each part, retitles the rest line when the breakdown is placed, then derives the
 * bar, its spoken label, the total, the note and the reasons from the finished lines, so its steps
 * depend on their order. partPage() reuses line() for a single part and adds chart points, change
 * rows and a note. The widths and shades are worked out separately from the bar's byte counts and
 * segment order. No state is kept between calls apart from fixed texts, which some functions
 * localize once and hold in function statics.
 */
#include "trends/SystemDataPresentation.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/RelativePeriod.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::app::SystemDataPresentation {

namespace {

using MissingTotal = SystemDataBreakdown::MissingTotal;

} // namespace

// Chosen by the part's id alone, so a part reads the same whatever its size or platform. The
// switch has no default: a new PartID needs its own case here, or its line shows an empty
// explanation.
std::string explanation(PartID id)
{
    constexpr std::string_view comment = "System Data: what a part is";
    switch (id) {
    case PartID::timeMachineSnapshots:
        return localized("Time Machine keeps recent changes on this Mac until it can back them up. "
                         "macOS removes them by itself when it needs the space.",
                         comment);
    case PartID::updateSnapshots:
        return localized("macOS starts up from a sealed copy of itself, and makes another while "
                         "it installs an update. macOS manages these; there's nothing to do.",
                         comment);
    case PartID::spotlight:
        return localized("Lets Spotlight find things quickly. It's usually a few GB.", comment);
    case PartID::swapAndSleep:
        return localized("Memory macOS moves onto the disk when apps need more than your Mac "
                         "has, and a copy of memory for sleep.",
                         comment);
    case PartID::startupAndUpdates:
        return localized("What macOS needs to start up, recover and install updates. macOS "
                         "manages it.",
                         comment);
    case PartID::logsCachesAndTemporary:
        return localized("Records of what happened, and copies apps keep to work faster. Most of "
                         "it comes back after it's removed.",
                         comment);
    case PartID::updateDownloads:
        return localized("Updates and installers macOS downloaded. macOS removes them once "
                         "they're installed.",
                         comment);
    case PartID::appData:
        return localized("Settings, saved work and caches that apps keep in your Library.",
                         comment);
    case PartID::notExplained:
        return localized("The rest of what macOS counts as System Data. Korvane works it out from "
                         "what's left once everything else is measured.",
                         comment);
    case PartID::appleIntelligence:
        return localized("Models and voices macOS downloads for Apple Intelligence and Siri. "
                         "macOS counts them under macOS.",
                         comment);
    case PartID::deviceBackups:
        return localized("Backups of your iPhone or iPad made on this Mac. macOS counts them "
                         "under iOS Files.",
                         comment);
    case PartID::messagesAndMail:
        return localized("Photos and files you've received in Messages and Mail. macOS counts "
                         "them under Messages and Mail.",
                         comment);
    case PartID::timeshiftSnapshots:
        return localized("Timeshift keeps earlier states of the system so you can go back to "
                         "them, and removes old ones by the schedule set in it.",
                         comment);
    case PartID::snapperSnapshots:
        return localized("snapper keeps earlier states of the system, by its timeline and before "
                         "and after each update, and removes old ones by the rules set in it.",
                         comment);
    }
    // Reached only by a value that none of the cases lists.
    return {};
}

namespace {

// Takes the text by value and moves it in. The route stays empty because steps are read by the
// user, not followed as a link.
NextStep guided(std::string steps)
{
    return NextStep{NextStep::Kind::steps, std::move(steps), std::nullopt};
}

// Names both snapshot tools. It serves the timeMachineSnapshots line of a part from Linux places,
// while the Timeshift and snapper lines each give their own tool's command.
std::string linuxBackupSnapshotsStep()
{
    return localized("Korvane never removes snapshots itself. To remove ones you no longer need, "
                     "use Timeshift (sudo timeshift --delete) or snapper (sudo snapper delete "
                     "NUMBER).",
                     "System Data: how to remove backup snapshots on Linux");
}

} // namespace

// Says why a size is missing or is only a lower bound. line() appends the result to the detail, so
// each text has to read well after another sentence.
std::optional<std::string> problemText(const SystemDataBreakdown::Part& part)
{
    // A problem is told only while it affects the figure. With a problem set, a part of 5 GB that
    // is not partial gives nothing, whereas the same 5 GB marked partial, or no size at all, gives
    // the reason.
    if (!part.problem || (part.bytes && !part.isPartial))
        return std::nullopt;
    constexpr std::string_view comment = "System Data: why a part's size is unknown or partial";
    switch (*part.problem) {
    case SystemPlaceProblem::needsHelper:
        return localized("Only an administrator can read all of it: with Korvane's administrator "
                         "helper set up (in Explore \u203A Applications), Korvane measures it at "
                         "its next scan.",
                         comment);
    case SystemPlaceProblem::unreadable:
        return localized("Korvane couldn't read all of it, even with its administrator helper.",
                         comment);
    case SystemPlaceProblem::quotasOff:
        return localized("btrfs keeps how much space only the snapshots hold while its quotas are "
                         "on (sudo btrfs quota enable /).",
                         comment);
    case SystemPlaceProblem::sharedBetweenSnapshots:
        // snapper's own command makes such a group for its snapshots only.
        if (part.id == PartID::timeshiftSnapshots)
            return localized("Snapshots also share space with each other that nothing else "
                             "holds. btrfs counts that only in a quota group holding just these "
                             "snapshots, so this is the least they hold.",
                             comment);
        // Any part other than timeshiftSnapshots gets this wording, which adds the snapper command
        // that makes the quota group.
        return localized("Snapshots also share space with each other that nothing else holds. "
                         "btrfs counts that only in a quota group holding just these snapshots "
                         "(snapper setup-quota makes one), so this is the least they hold.",
                         comment);
    }
    // Every listed problem returns inside the switch, so only an unlisted value gets here, and it
    // is treated as having no text.
    return std::nullopt;
}

// Fills the fields common to all parts first, then lets the switch add the detail, flag and next
// step of this one part. The problem text, the flag's kind and the change come last, because they
// build on or override what the switch set.
Line line(const SystemDataBreakdown::Part& part, std::optional<MissingTotal> missingTotal,
          const SystemDataChanges::PartChange* change, const std::string& period,
          const Context& context, Date now)
{
    Line out;
    out.id = part.id;
    out.title = title(part.id);
    out.bytes = part.bytes;
    // The second argument is true only for a size that is both known and complete. A partial size
    // passes its bytes with false, and an unknown one passes 0 with false, so that neither is
    // presented as an exact figure.
    out.size = ByteFormat::total(part.bytes.value_or(0), part.bytes.has_value() && !part.isPartial);
    // Replaces the size text just made, for the rest line alone. An empty missingTotal compares
    // unequal here, so the replacement needs that exact reason and not merely a missing size.
    if (part.id == PartID::notExplained && !part.bytes && missingTotal == MissingTotal::notMeasuredYet)
        out.size = localized("Not measured yet", "System Data: a part not measured yet");
    out.explanation = explanation(part.id);
    // Looks up the part's rules in their own order and stops at the first that has a finding. With
    // rules A, B and C and findings for B and C, the link opens B's finding. Without a match the
    // line has no next step.
    const auto findingStep = [&]() -> std::optional<NextStep> {
        for (const std::string& rule : part.ruleIDs)
            if (auto found = context.findingIDs.find(rule); found != context.findingIDs.end())
                return NextStep{NextStep::Kind::route,
                                localized("See your options", "System Data: a part's next step"),
                                AppRoute::finding(found->second)};
        return std::nullopt;
    };
    switch (part.id) {
    case PartID::timeMachineSnapshots:
        // On Linux the count stands alone. Elsewhere it is placed inside a sentence about macOS,
        // which would be wrong for a Linux part. Without a count there is no detail at all.
        if (const auto count = snapshotCountText(part, now); count && part.fromLinuxPlaces)
            out.detail = *count;
        else if (count)
            out.detail = localized("%@. macOS doesn't tell apps how big they are.",
                                   "The placeholder is a snapshot count, such as '3 snapshots, the "
                                   "newest from Tuesday'",
                                   {*count});
        // The thinning step carries no text, because its button and confirmation have fixed texts
        // of their own further down.
        out.nextStep = part.fromLinuxPlaces ? guided(linuxBackupSnapshotsStep())
                                            : NextStep{NextStep::Kind::thinSnapshots, {}, std::nullopt};
        break;
    case PartID::timeshiftSnapshots:
        out.detail = snapshotCountText(part, now);
        out.nextStep = guided(localized(
            "Korvane never removes snapshots itself. To remove ones you no longer need, use "
            "Timeshift (sudo timeshift --delete).",
            "System Data: how to remove Timeshift's snapshots"));
        break;
    case PartID::snapperSnapshots:
        out.detail = snapshotCountText(part, now);
        // The number around updates is a subset of the count before it, so it is added only when
        // that count exists and the subset isn't empty. The plural form is chosen by
        // updateSnapshotCount.
        if (out.detail && part.updateSnapshotCount > 0)
            *out.detail += " \u00B7 " + localizedPlural(
                                            "%lld of them around an update",
                                            "%lld of them around updates",
                                            part.updateSnapshotCount,
                                            "System Data: snapper's snapshots taken before and "
                                            "after updates");
        out.nextStep = guided(localized(
            "Korvane never removes snapshots itself. To remove ones you no longer need: sudo "
            "snapper delete NUMBER, or BEFORE-AFTER for a pair around an update.",
            "System Data: how to remove snapper's snapshots"));
        break;
    case PartID::updateSnapshots: {
        // Gathers up to two facts, the count and the update in progress, so that either can be
        // absent without leaving a stray separator.
        std::vector<std::string> pieces;
        // Passes no current time, unlike the other snapshot lines, so the count is asked for
        // without a moment to relate it to.
        if (auto count = snapshotCountText(part, std::nullopt))
            pieces.push_back(std::move(*count));
        if (part.preparingUpdate)
            pieces.push_back(localized("macOS is getting an update ready",
                                       "System Data: update snapshots of an update in progress"));
        // Two pieces at most were added above, so index 1 exists whenever the size isn't 1. A
        // third kind of piece would need a real join here, or it would be dropped silently.
        if (!pieces.empty())
            out.detail = pieces.size() == 1 ? pieces[0] : pieces[0] + " \u00B7 " + pieces[1];
        // Without Linux places there is no next step, in keeping with the explanation, which says
        // there is nothing to do.
        if (part.fromLinuxPlaces)
            out.nextStep = guided(localized(
                "snapper makes these before and after each update and removes old pairs by "
                "itself. To remove a pair now: sudo snapper delete BEFORE-AFTER. Korvane never "
                "removes snapshots itself.",
                "System Data: what to do about snapper's update snapshots"));
        break;
    }
    case PartID::spotlight:
        // The detail speaks of the macOS helper, so a Linux index of unknown size doesn't get it.
        // For Linux parts the reason can come from problemText() below instead.
        if (!part.bytes && !part.fromLinuxPlaces)
            out.detail = localized("Only an administrator can see its size. With Korvane's "
                                   "administrator helper set up (in Explore \u203A Applications), "
                                   "Korvane measures it once a day.",
                                   "System Data: the search index of unknown size");
        // Both branches set the same flag and differ only in how the index is rebuilt. An index of
        // usual size gets neither a flag nor a step.
        if (part.isLargerThanUsual && part.fromLinuxPlaces) {
            out.flag = localized("Bigger than usual", "System Data: a part's flag");
            out.nextStep = guided(localized(
                "To rebuild it, run \u201Ctracker3 reset --filesystem\u201D (GNOME) or "
                "\u201Cbalooctl purge\u201D (KDE) in a terminal. The indexer builds a fresh index, "
                "and searches are slower until it finishes.",
                "System Data: how to reset the desktop's search index"));
        } else if (part.isLargerThanUsual) {
            out.flag = localized("Bigger than usual", "System Data: a part's flag");
            out.nextStep = NextStep{
                NextStep::Kind::steps,
                localized("To rebuild it, open System Settings \u203A Spotlight, click Search "
                          "Privacy\u2026, add your startup disk, then remove it. Spotlight "
                          "builds a fresh index, and searches are slower until it finishes.",
                          "System Data: how to rebuild the search index"),
                std::nullopt};
        }
        break;
    case PartID::swapAndSleep:
        // Leaves the switch early so that the advice about quitting apps and restarting, written
        // for a Mac, doesn't replace the Linux text.
        if (part.fromLinuxPlaces) {
            out.nextStep = guided(localized(
                "A swap file keeps its size whatever it holds, and the computer hibernates into "
                "it. Korvane only reports it and never offers it for the Trash.",
                "System Data: what to do about swap files on Linux"));
            break;
        }
        out.nextStep = NextStep{NextStep::Kind::steps,
                                localized("Quitting apps you aren't using gives some of it back, "
                                          "and restarting your Mac gives back most of it.",
                                          "System Data: what to do about swap files"),
                                std::nullopt};
        break;
    case PartID::startupAndUpdates:
        // Only Linux parts get a step here. On a Mac the explanation already says that macOS
        // manages this space.
        if (part.fromLinuxPlaces)
            out.nextStep = guided(localized(
                "Kernels you no longer start stay until they're removed: \u201Csudo apt autoremove "
                "--purge\u201D removes the ones no longer needed (\u201Csudo dnf autoremove\u201D on "
                "Fedora). Korvane never removes them itself.",
                "System Data: how to remove old kernels"));
        break;
    case PartID::logsCachesAndTemporary:
        // A clean-up the app can offer itself comes before terminal advice: one rule shared with
        // the clean-up plan is enough, also on Linux. With no shared rule, a Linux part gets the
        // journal command and a Mac part gets no step.
        if (std::ranges::any_of(part.ruleIDs, [&](const std::string& id) {
                return context.cleanUpRuleIDs.contains(id);
            }))
            out.nextStep = NextStep{NextStep::Kind::cleanUp, {}, std::nullopt};
        else if (part.fromLinuxPlaces)
            out.nextStep = guided(localized(
                "The system's journal keeps itself within a limit; \u201Csudo journalctl "
                "--vacuum-size=500M\u201D shrinks it now. Crash reports in /var/crash can go once "
                "they're sent. Korvane never removes the system's logs itself.",
                "System Data: how to shrink the system's logs"));
        break;
    case PartID::updateDownloads:
        // Packages from a Linux package manager have nothing to do with Software Update, so this
        // case ends before that step is set.
        if (part.fromLinuxPlaces) {
            out.nextStep = guided(localized(
                "Packages the package manager downloaded stay in its cache until it's emptied: "
                "\u201Csudo apt-get clean\u201D (\u201Csudo dnf clean packages\u201D, "
                "\u201Csudo pacman -Sc\u201D). Korvane never removes them itself.",
                "System Data: how to empty the package manager's cache"));
            break;
        }
        out.nextStep = NextStep{NextStep::Kind::openSoftwareUpdate,
                                localized("Open Software Update", "System Data: a part's next step"),
                                std::nullopt};
        break;
    case PartID::appData:
        // A folder larger than the part that holds it would contradict the size.
        if (context.biggestApp && part.bytes && context.biggestApp->bytes <= *part.bytes)
            out.detail = localized("Biggest: %@, %@", "System Data: the largest app data folder",
                                   {context.biggestApp->name,
                                    ByteFormat::string(context.biggestApp->bytes)});
        out.nextStep = NextStep{NextStep::Kind::exploreApplications, {}, std::nullopt};
        // The one place where games is set, so lines of other parts leave it empty. An absent list
        // in the context stays absent here.
        out.games = context.gamesLink;
        break;
    case PartID::notExplained:
        // A known rest needs no detail or next step, since its explanation already says how it was
        // worked out.
        if (!part.bytes) {
            // The two missing permissions get a text of their own. Anything else, including no
            // reason at all, falls to the last text, which promises a figure once measuring is
            // done.
            if (missingTotal == MissingTotal::needsFullDiskAccess)
                out.detail = localized("Korvane needs Full Disk Access to measure your Desktop, "
                                       "Documents and the Trash before it can work this out.",
                                       "System Data: why the rest is unknown");
            else if (missingTotal == MissingTotal::needsDownloadsAccess)
                out.detail = localized("Korvane needs access to your Downloads folder before it "
                                       "can work this out.",
                                       "System Data: why the rest is unknown");
            else
                out.detail = localized("Korvane works this out once it has measured your apps "
                                       "and folders.",
                                       "System Data: why the rest is unknown");
            // Offers the privacy settings only where a permission is what's missing. For a
            // measurement still to come there is nothing for the user to open.
            if (missingTotal == MissingTotal::needsFullDiskAccess ||
                missingTotal == MissingTotal::needsDownloadsAccess)
                out.nextStep = NextStep{NextStep::Kind::privacyAccess, {}, std::nullopt};
        }
        break;
    case PartID::appleIntelligence:
        out.nextStep = NextStep{NextStep::Kind::route,
                                localized("Open Apple Intelligence", "System Data: a part's next "
                                                                     "step"),
                                AppRoute::appleIntelligence()};
        break;
    case PartID::deviceBackups:
    case PartID::messagesAndMail:
        // These parts have no general advice: the step appears only if one of their rules has
        // produced a finding.
        out.nextStep = findingStep();
        break;
    }
    // Runs after the switch so that the reason follows whatever detail the part already has, or
    // becomes the detail when there is none.
    if (const auto reason = problemText(part); reason) {
        // Closes a detail that is only a phrase before a sentence follows it. "3 snapshots, the
        // newest from Tuesday" gains a full stop and then the reason, while a detail that already
        // ends in one is left as it is.
        if (out.detail && !out.detail->ends_with('.'))
            *out.detail += '.';
        out.detail = out.detail ? *out.detail + " " + *reason : *reason;
    }
    // Replaces a "Bigger than usual" flag set in the switch: a part that couldn't be checked shows
    // that fact instead.
    if (part.couldntCheck)
        out.flag = localized("Couldn't check at the last scan", "System Data: a part's flag");
    // Has to come after both places that set a flag. Only a flag about the part itself, such as
    // its unusual size, calls for attention; a failed check is shown without it.
    out.flagIsAttention = out.flag.has_value() && !part.couldntCheck;
    // The change may be null: partPage() passes none, because it lists the steps of the change as
    // rows instead.
    out.change = changeSentence(change, period, now, false);
    return out;
}

// Serves as a marker as well as a title: page() gives it to the rest line, and
// numbersDifferReasons() recognises the line by comparing against it. Both have to go on using
// this function, or the wrong reason is shown.
std::string notMeasuredTitle()
{
    return localized("Not measured yet", "A size Korvane hasn't measured yet");
}

// Localized on the first call and then kept for the life of the process, as are the other fixed
// texts held in a static. C++ makes that first initialization safe between threads.
std::string thisWeek()
{
    static const std::string text =
        localized("this week", "A period inside sentences such as 'Grew 5 GB this week' or 'Up "
                               "21 GB this week'");
    return text;
}

// Lines are finished before anything is derived from them. The bar, its label and the reasons read
// the titles and sizes in out.inside, so a step that changes a line belongs above them.
Page page(const SystemDataBreakdown& breakdown, const SystemDataChanges& changes,
          std::int64_t purgeableBytes, const Context& context, Date now,
          const std::optional<std::string>& totalText, const std::optional<std::string>& headline)
{
    Page out;
    // One period text is made for the whole page, so that every line's change speaks of the same
    // span of time.
    const std::string period =
        changes.since ? periodTexts(*changes.since, now).first : thisWeek();
    for (const auto& part : breakdown.inside)
        out.inside.push_back(line(part, breakdown.missingTotal, changes.change(part.id), period,
                                  context, now));
    for (const auto& part : breakdown.separately)
        out.separately.push_back(line(part, breakdown.missingTotal, changes.change(part.id),
                                      period, context, now));
    // Where the system's places were measured, what the total leaves is
    // space none of them holds yet: not System Data, as on Home and the map.
    const auto notMeasured = [&](const Line& l) {
        // Both conditions matter: without a placed breakdown the same line keeps its own title and
        // explanation, and its bytes do count in the bar.
        return breakdown.placed && l.id == PartID::notExplained;
    };
    // Rewrites the title and explanation that line() set. It must run before the spoken label and
    // the reasons are made, since both use the title.
    for (Line& l : out.inside)
        if (notMeasured(l)) {
            l.title = notMeasuredTitle();
            l.explanation =
                DiskMap::notMeasuredSentence(context.unmeasured) + " " +
                localized("It isn't counted in System Data; Explore Storage says why it isn't "
                          "measured.",
                          "System Data: what the measured places leave, not counted in System "
                          "Data");
        }
    // Only parts inside System Data can get a segment; those counted separately are left out. An
    // unknown or zero size has no segment, so the bar can be shorter than the list of lines, or
    // empty.
    for (const Line& l : out.inside)
        if (l.bytes && *l.bytes > 0 && !notMeasured(l))
            out.bar.push_back({l.id, *l.bytes});
    // Largest first, with equal sizes kept in the order of the lines. Parts A, B and C of 5, 9 and
    // 5 GB become B, A, C, and shade() then colours them by that position.
    std::ranges::stable_sort(out.bar, std::greater<>{}, &Segment::bytes);
    std::string pieces;
    for (const Segment& segment : out.bar) {
        // Each segment was made from a line of out.inside, so the search finds one and the result
        // can be used without a check.
        const auto found = std::ranges::find(out.inside, segment.id, &Line::id);
        if (!pieces.empty())
            pieces += ", ";
        pieces += localized("%@ %@", "VoiceOver: a name and its size",
                            {found->title, ByteFormat::string(segment.bytes)});
    }
    out.barLabel = localized("System Data: %@.",
                             "VoiceOver: System Data's parts and sizes, separated by commas",
                             {pieces});
    // Parts above the total are figures read while the disk was written to:
    // System Data is still the figure every page shows, and the note says
    // by how much the measured figures exceed the used space.
    if (breakdown.total) {
        out.total = totalText.value_or(ByteFormat::string(breakdown.shownTotal()));
    }
    // A known total is still shown when its parts exceed it, but its change is then treated like
    // that of a missing total.
    const bool trustworthy = breakdown.total.has_value() && !breakdown.partsExceedTotal;
    if (trustworthy) {
        out.change = totalChangeText(changes, now, headline);
    } else {
        // The sum of the known parts: the home page's figure is not a lower
        // bound of what is known here.
        const std::int64_t known = breakdown.namedBytes();
        // Applies only without a total; otherwise the figure set above stays. Named parts that add
        // up to less than one byte say nothing useful, so the text is "Size unknown" rather than a
        // lower bound of zero.
        if (!breakdown.total)
            out.total = known < 1 ? localized("Size unknown", "A size that could not be measured")
                                  : localized("At least %@", "A size that is a lower bound",
                                              {ByteFormat::string(known)});
        // Works on a copy so that the caller's changes stay whole. With the total's change removed
        // and no headline passed, no change of the total is stated beside a figure that can't
        // support it.
        SystemDataChanges visible = changes;
        visible.totalBytes.reset();
        out.change = totalChangeText(visible, now, std::nullopt);
    }
    // The page has room for one note, and figures that exceed the used space come before a partly
    // read Trash.
    if (context.excessBytes >= 1)
        out.note = DiskMap::excessSentence(context.excessBytes);
    else if (breakdown.trashIsPartial)
        out.note = localized("Korvane couldn't read everything in the Trash. What it couldn't "
                             "read is counted in \u201CNot explained yet\u201D until you empty "
                             "the Trash.",
                             "System Data: a warning about the figures");
    // Called with the page itself, so the lines must already have their final titles and sizes.
    // Made any earlier, the reasons could name the rest line by a title the page doesn't show.
    out.reasons = numbersDifferReasons(out);
    // Zero or a negative count leaves the field empty, so the page never says that about 0 bytes
    // are purgeable.
    if (purgeableBytes >= 1)
        out.purgeable = localized("About %@ is purgeable: space macOS frees by itself when it "
                                  "needs it, such as backup snapshots and some caches.",
                                  "System Data: purgeable space",
                                  {ByteFormat::string(purgeableBytes)});
    return out;
}

// Finds the largest folder in one pass, then names it. The result goes into the context, where
// line() compares its bytes with the app data part before showing it.
std::optional<Context::App> biggestAppData(const StorageSnapshot& snapshot,
                                           const TimelineEngine& engine)
{
    const std::string* best = nullptr;
    std::int64_t bestBytes = 0;
    // In path order, so the first of equal sizes is kept.
    const auto held = SystemDataBreakdown::appDataFolders(snapshot, engine);
    for (const auto& [path, bytes] : held) {
        // The comparison is strict and starts from 0, so a folder of zero bytes is never chosen,
        // and a later folder of equal size doesn't displace an earlier one. If nothing is above
        // zero there is no result.
        if (bytes > bestBytes) {
            // Points into held instead of copying the path, so held must stay alive and unchanged
            // until the name has been made.
            best = &path;
            bestBytes = bytes;
        }
    }
    if (!best)
        return std::nullopt;
    std::string name;
    if (snapshot.folders->labels)
        if (const auto label = snapshot.folders->labels->find(*best);
            label != snapshot.folders->labels->end())
            name = label->second;
    // An empty label counts as no label, so both cases fall back to the path.
    if (name.empty()) {
        std::string_view path = *best;
        // Trailing slashes would leave nothing after the last one. "/Library/Foo/" becomes
        // "/Library/Foo" and gives "Foo". A path without any slash is used whole, because rfind's
        // npos plus 1 wraps to 0.
        while (path.ends_with('/'))
            path.remove_suffix(1);
        name = std::string(path.substr(path.rfind('/') + 1));
    }
    return Context::App{std::move(name), bestBytes};
}

// Combines three sources that can each be missing: the part in the breakdown, its series and its
// change. The page exists as soon as one of the first two does; a change alone isn't enough.
std::optional<PartPage> partPage(PartID id, const SystemDataBreakdown& breakdown,
                                 const std::vector<SystemDataPoint>& series,
                                 const SystemDataChanges::PartChange* change,
                                 const Context& context, Date now, const TextLocale& locale)
{
    // Stands in for a part that the newest breakdown lacks but that has earlier points. It carries
    // only the id, so its line has a title and explanation but no size. It is declared out here
    // because part may point to it until the line is made.
    SystemDataBreakdown::Part bare;
    bare.id = id;
    const SystemDataBreakdown::Part* part = breakdown.part(id);
    if (!part) {
        if (series.empty())
            return std::nullopt;
        part = &bare;
    }
    PartPage out;
    // The change is null, so thisWeek() only fills the period parameter. Changes are listed below
    // as dated rows.
    out.line = line(*part, breakdown.missingTotal, nullptr, thisWeek(), context, now);
    if (change) {
        std::vector<SystemDataChanges::Step> steps;
        std::ranges::copy_if(change->steps, std::back_inserter(steps),
                             [](const SystemDataChanges::Step& step) {
                                 // The limit counts as significant in both directions. Comparing
                                 // with both signs avoids taking the absolute value of INT64_MIN,
                                 // which doesn't fit in 64 bits.
                                 return step.bytes >= significantChangeBytes ||
                                        step.bytes <= -significantChangeBytes;
                             });
        // Newest first. Steps with the same date keep the order they had in the change.
        std::ranges::stable_sort(steps, std::greater<>{}, &SystemDataChanges::Step::date);
        // A month of changes is a row every few hours: the day's formatter is
        // made once and kept, and the year is worked out once for now.
        const std::optional<int> thisYear = DateText::year(now, locale);
        for (const SystemDataChanges::Step& step : steps) {
            // The size is shown without its sign, as the kind of change is worked out from the
            // signed step. INT64_MIN has no positive counterpart and std::abs of it is undefined,
            // so it becomes INT64_MAX.
            const std::int64_t size = step.bytes == INT64_MIN ? INT64_MAX : std::abs(step.bytes);
            const std::optional<int> year = DateText::year(step.date, locale);
            // The year is left out of the row only if both years are known and equal. A step from
            // December seen in January shows its year, and so does one whose year can't be worked
            // out.
            const bool sameYear = year && thisYear && *year == *thisYear;
            out.changes.push_back(
                {step.date, DateText::weekdayDayAndMonth(step.date, locale, !sameYear),
                 changeRowText(changeKind(step.bytes, change->isLikely),
                               ByteFormat::string(size, locale))});
        }
    }
    // The two snapshot parts get their fixed note whether or not there are points or rows, so this
    // test has to come before the one on the series.
    if (id == PartID::timeMachineSnapshots)
        out.note = localized("macOS doesn't tell apps how big snapshots are, so there's no chart. "
                             "These are the changes Korvane could work out.",
                             "System Data: the part page of backup snapshots");
    else if (id == PartID::updateSnapshots)
        out.note = localized("macOS doesn't tell apps how big snapshots are, so there's no chart.",
                             "System Data: the part page of update snapshots");
    else if (!series.empty()) {
        // Rows speak for themselves, so a note appears only when the chart has points but no step
        // was large enough to list.
        if (out.changes.empty())
            out.note = localized("No changes in the last 30 days.",
                                 "System Data: a part page without changes");
    } else {
        // With no series, the line's detail is the better note, since it may already say why there
        // is no size. The general sentence is used only when there is none.
        out.note = out.line.detail ? out.line.detail
                                   : localized("No sizes to show for the last 30 days yet.",
                                               "System Data: a part page without sizes");
    }
    // Gigabytes here are decimal: 2,500,000,000 bytes become 2.5. Points that couldn't be checked
    // are kept and marked, not skipped.
    for (const SystemDataPoint& point : series)
        out.points.push_back({point.date, static_cast<double>(point.bytes) / 1e9,
                              point.couldntCheck});
    return out;
}

// From 10 to 20 the padding is 15 % of 10, which is 1.5, giving 8.5 to 21.5. From 0.2 to 0.4 the
// minimum of 0.5 applies, giving 0 to 0.9, with the lower end held at zero. The minimum also keeps
// the range open when both sizes are equal.
std::pair<double, double> chartRange(double lowest, double highest)
{
    const double padding = std::max(0.5, 0.15 * (highest - lowest));
    return {std::max(lowest - padding, 0.0), highest + padding};
}

std::pair<double, double> chartRange(const std::vector<PartPage::Point>& points)
{
    // minmax needs at least one element, so an empty list is answered first.
    if (points.empty())
        return chartRange(0.0, 0.0);
    // The projection compares by size but returns whole points, hence the member access on the
    // next line.
    const auto [min, max] = std::ranges::minmax(points, {}, &PartPage::Point::gigabytes);
    return chartRange(min.gigabytes, max.gigabytes);
}

// Works in two passes: proportional shares first, then a levelling that takes width from the large
// segments to widen the small ones. The result has one width per byte count, in the same order.
std::vector<double> segmentWidths(const std::vector<std::int64_t>& bytes, double width)
{
    const std::size_t n = bytes.size();
    // Must come before the gaps are counted: n is unsigned, so n - 1 would wrap to a huge number
    // for an empty list.
    if (n == 0)
        return {};
    // What is left for the segments after the gaps of 2 between them. Three segments in 100 have
    // two gaps and share 96. A bar too narrow for its gaps gives 0 instead of a negative space.
    const double space = std::max(0.0, width - 2.0 * static_cast<double>(n - 1));
    double total = 0;
    // Counts below 1 are left out of the sum, so a negative one can't distort the shares of the
    // others.
    for (std::int64_t b : bytes)
        if (b >= 1)
            total += static_cast<double>(b);
    std::vector<double> widths(n, 0.0);
    // Without space or bytes every width is 0, which also keeps the division below from having a
    // zero total.
    if (!(space > 0) || !(total > 0))
        return widths;
    for (std::size_t i = 0; i < n; ++i)
        widths[i] = bytes[i] >= 1 ? static_cast<double>(bytes[i]) * space / total : 0;
    // deficit is the width the small segments lack to reach 4, and large is the width of those
    // that can give some up.
    double deficit = 0;
    double large = 0;
    for (double w : widths) {
        if (w <= 4)
            deficit += 4 - w;
        if (w >= 4)
            large += w;
    }
    // Levels only if the large segments hold more than twice what is needed, so each gives up less
    // than half its width; otherwise the shares stay proportional. For 99 and 1 bytes in a width
    // of 102, the shares of 100 are 99 and 1. The deficit is 3, so they become 96 and 4, and the
    // sum is still 100.
    if (deficit > 0 && 2 * deficit < large)
        for (double& w : widths)
            w = w < 4 ? 4 : w - deficit * w / large;
    return widths;
}

// Reads the order of page.bar, so the colours follow the sizes: when two parts change places in
// the bar, their shades can change too.
std::optional<Shade> shade(PartID id, const Page& page)
{
    const auto found = std::ranges::find(page.bar, id, &Segment::id);
    if (found == page.bar.end())
        return std::nullopt;
    // Tested after the search, so even this part has no shade without a segment.
    if (id == PartID::notExplained)
        return Shade::grey;
    // Positions count the grey segment as well. With the grey one second of three, the first and
    // third are at positions 0 and 2 and are both full, kept apart by the grey between them.
    return (found - page.bar.begin()) % 2 == 0 ? Shade::full : Shade::softened;
}

std::string separatelyTitle()
{
    static const std::string text =
        localized("Counted separately by macOS", "System Data: heading of the parts counted apart");
    return text;
}
std::string separatelyNote()
{
    static const std::string text =
        localized("System Settings shows these under other names, so they aren't in System "
                  "Data's total.",
                  "System Data: under the parts counted apart");
    return text;
}
std::string numbersDifferTitle()
{
    static const std::string text =
        localized("Why do the numbers differ?", "System Data: heading of the reasons");
    return text;
}
// Two general reasons come first and two last, with the one about snapshots between them only when
// this page's lines call for it. The result therefore has four or five texts. Only page.inside is
// read.
std::vector<std::string> numbersDifferReasons(const Page& page)
{
    constexpr std::string_view comment = "System Data: why the figures differ";
    std::vector<std::string> texts{
        localized("System Settings counts some things under other names: Apple Intelligence "
                  "under macOS, and iPhone backups under iOS Files.",
                  comment),
        localized("Finder counts purgeable space as available, because macOS can free it by "
                  "itself. System Settings counts it as used.",
                  comment)};
    // Snapshots of unknown size are in what the named parts leave: said only
    // where a snapshot line shows no size and the line of that rest is shown
    // holding something.
    const bool unsizedSnapshots = std::ranges::any_of(page.inside, [](const Line& l) {
        // One snapshot line without a size is enough. A partial size doesn't count as missing
        // here, because its bytes are set.
        return !l.bytes && (l.id == PartID::timeMachineSnapshots || l.id == PartID::updateSnapshots ||
                            l.id == PartID::timeshiftSnapshots || l.id == PartID::snapperSnapshots);
    });
    // The rest line must be present, and a size of exactly 0 rules the reason out because nothing
    // is left to hold the snapshots. An unknown size lets it through. The line's title then
    // decides which name the text uses, so that it matches what the page displays.
    const auto rest = std::ranges::find(page.inside, PartID::notExplained, &Line::id);
    if (unsizedSnapshots && rest != page.inside.end() && (!rest->bytes || *rest->bytes > 0))
        texts.push_back(rest->title == notMeasuredTitle()
                            ? localized("Backup snapshots use space, but the system doesn't say "
                                        "how much, so Korvane counts it in \u201CNot measured "
                                        "yet\u201D.",
                                        comment)
                            : localized("Backup snapshots use space, but macOS doesn't say how "
                                        "much, so Korvane counts it in \u201CNot explained "
                                        "yet\u201D.",
                                        comment));
    texts.push_back(localized("System Settings takes a while to add everything up, so its "
                              "figures can change while you look.",
                              comment));
    texts.push_back(localized("The Trash isn't part of System Data. Space you move to the Trash "
                              "stays used until you empty the Trash.",
                              comment));
    return texts;
}
// Takes the games as one finished list, as Context::gamesLink holds it, and puts it into the title
// unchanged.
std::string gamesLinkTitle(const std::string& games)
{
    return localized("%@: see your games", "System Data: the link to the games page", {games});
}
std::string thinButtonTitle()
{
    static const std::string text =
        localized("Let Time Machine Thin Them\u2026", "System Data: the thinning button");
    return text;
}
std::string thinConfirmTitle()
{
    static const std::string text = localized("Let Time Machine thin its snapshots?",
                                              "System Data: title of the thinning confirmation");
    return text;
}
std::string thinConfirmButton()
{
    static const std::string text = localized("Let Time Machine Thin Them",
                                              "System Data: button of the thinning confirmation");
    return text;
}
// Shown before thinning, so it tells what could be lost and that Time Machine, not Korvane,
// chooses which snapshots go.
std::string thinConfirmMessage()
{
    static const std::string text = localized(
        "These snapshots are a safety net: they let Time Machine bring back files you changed or "
        "deleted recently, before they're on your backup disk. Time Machine decides which to "
        "remove. macOS also does this by itself when it needs the space.",
        "System Data: message of the thinning confirmation");
    return text;
}

} // namespace korvane::app::SystemDataPresentation
