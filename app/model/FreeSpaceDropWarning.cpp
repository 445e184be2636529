/*
 * Decides from the fall, the user's switch and two remembered dates whether to warn, and words the
 * warning if so. The checks run first and each ends the call with no texts; past them a title and
 * a body are made. It stores nothing, so the caller must remember both dates for the next call.
 */
#include "model/FreeSpaceDropWarning.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/RelativePeriod.h"

namespace korvane::app::FreeSpaceDropWarning {

std::optional<Texts> warning(const std::optional<FreeSpaceDrop>& drop, bool warns,
                             std::optional<Date> lastWarning, std::optional<Date> lastWarned,
                             Date now, const TextLocale& calendar)
{
    if (!warns || !drop)
        return std::nullopt;
    // At 86,399 seconds after the last warning this still holds back; at 86,400 it lets the next
    // one through.
    if (lastWarning && now.secondsSince(*lastWarning) < interval)
        return std::nullopt;
    // An equal date is the same fall, so only a later one passes, however long ago the last
    // warning was.
    if (lastWarned && drop->at <= *lastWarned)
        return std::nullopt;
    const std::string lost = ByteFormat::string(drop->lostBytes, calendar);
    constexpr std::string_view titleComment =
        "Title of the notification about a fall of free space; the size";
    Texts texts;
    texts.title = relativePeriod(drop->since, drop->at, calendar).kind == RelativePeriod::Kind::today
                      ? localized("Free space dropped by %@ today", titleComment, {lost})
                      : localized("Free space dropped by %@ since yesterday", titleComment, {lost});
    constexpr std::string_view bodyComment =
        "Notification about a fall of free space; what grew and its size";
    // Without a cause there is no name or size to fill in, so this returns before the dereference
    // below.
    if (!drop->cause) {
        texts.body = localized("Korvane couldn't tell what grew. Open Korvane to see what it knows.",
                               "Notification about a fall of free space with no known cause");
        return texts;
    }
    const FreeSpaceDrop::Cause& cause = *drop->cause;
    const std::string grown = ByteFormat::string(cause.bytes, calendar);
    if (cause.isMostOfIt)
        texts.body = cause.isLikely
                         ? localized("%@ likely grew %@, most of what was lost.", bodyComment,
                                     {cause.title, grown})
                         : localized("%@ grew %@, most of what was lost.", bodyComment,
                                     {cause.title, grown});
    else
        texts.body = cause.isLikely
                         ? localized("%@ likely grew most: %@.", bodyComment, {cause.title, grown})
                         : localized("%@ grew most: %@.", bodyComment, {cause.title, grown});
    return texts;
}

} // namespace korvane::app::FreeSpaceDropWarning
