#include "home/OpportunityPanelRules.h"

#include "home/FirstScanRules.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app {

bool hasMoreOptions(const std::vector<PlanItem>& planItems, const std::set<std::string>& cleaned,
                    const std::optional<std::string>& besides)
{
    for (const PlanItem& item : planItems) {
        if (besides && item.action.id == *besides)
            continue;
        if (cleaned.empty() || !cleaned.contains(item.finding.rule.id))
            return true;
    }
    return false;
}

std::string linkTitle(OpportunityPanelContent::Link link)
{
    switch (link) {
    case OpportunityPanelContent::Link::openCleanUp:
        return localized("Open Clean Up", "Home: opens the Clean Up page");
    case OpportunityPanelContent::Link::moreOptions:
        return localized("More options on Clean Up", "Home: opens the Clean Up page");
    case OpportunityPanelContent::Link::none:
        break;
    }
    return {};
}

std::string checkingDetail(const ScanState& state)
{
    const std::string after = localized("Anything worth cleaning up shows here when the check finishes.",
                                        "Home: while a scan runs");
    if (!state.isScanning())
        return after;
    std::string line = progressLine(state.progress);
    if (state.progress && state.progress->completedRules > 0)
        line += " · " + state.progress->currentLabel;
    return line + "\n" + after;
}

OpportunityPanelContent opportunityPanelContent(const OpportunityPanelInputs& in)
{
    using Link = OpportunityPanelContent::Link;
    OpportunityPanelContent out;
    std::visit(
        Overloaded{
            [&](const HomePresentation::Review& review) {
                out.isReview = true;
                out.title = in.hasChosenItems
                                ? localized("Selected to clean up",
                                            "Home: over the size of everything ticked on Clean Up")
                                : localized("Ready to clean up", "Home: over the top pick's size");
                for (const PlanItem& item : in.selection)
                    out.totalBytes += item.action.estimatedBytes;
                // Copies that share their space give back less than their
                // size: the figure is then only what it can come to.
                out.amount =
                    std::ranges::any_of(in.selection,
                                        [](const PlanItem& item) {
                                            return item.finding.measurement.sharesSpaceWithCopies();
                                        })
                        ? localized("Up to %@", "Home: the size a selection of files sharing "
                                                "their space with copies can give back at most",
                                    {ByteFormat::string(out.totalBytes)})
                        : ByteFormat::estimate(out.totalBytes);
                out.preview = HomePresentation::selectionConsequenceLine(in.selection);
                out.reviewTitle = HomePresentation::reviewButtonTitle(out.totalBytes);
                out.link = hasMoreOptions(in.planItems, in.cleaned, review.item.action.id) ||
                                   in.selection.size() > 1
                               ? Link::moreOptions
                               : Link::openCleanUp;
            },
            [&](const HomePresentation::WaitingForApp& waiting) {
                out.title = localized("Close %@ first", "Home: an app holds what can be cleaned",
                                      {waiting.apps});
                out.detail = localized(
                    "%@ can be cleaned up after you quit %@.", "Home: the waiting items and apps",
                    {ListText::conjunction(waiting.items, TextLocale::current()), waiting.apps});
                out.link = Link::openCleanUp;
            },
            [&](const HomePresentation::NotChecked& notChecked) {
                out.title = localized("Not checked since Korvane opened",
                                      "Home: no scan in this run");
                const std::string scanNow =
                    localized("Scan Now, in the toolbar, shows what can be cleaned up.",
                              "Home: no scan in this run");
                out.detail = notChecked.lastChecked && in.relativeTime
                                 ? localized("The last check was %@.", "Home: a relative time",
                                             {in.relativeTime(*notChecked.lastChecked)}) +
                                       " " + scanNow
                                 : scanNow;
            },
            [&](const HomePresentation::NothingNeeded& nothing) {
                out.title = localized("Nothing needs cleaning up", "Home: nothing is ready");
                if (nothing.checked && in.relativeTime)
                    out.detail = localized("Korvane checked %@.", "Home: a relative time",
                                           {in.relativeTime(*nothing.checked)});
                if (hasMoreOptions(in.planItems, in.cleaned, std::nullopt))
                    out.link = Link::moreOptions;
            },
            [&](const HomePresentation::Checking&) {
                out.title = in.scanState.isScanning() && in.scanState.kind == ScanKind::full
                                ? localized("Scanning everything…",
                                            "Home while a full folder scan runs")
                                : localized("Checking your Mac…", "Home while a scan runs");
                out.detail = checkingDetail(in.scanState);
            },
        },
        in.opportunity);
    return out;
}

} // namespace korvane::app
