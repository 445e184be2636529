#include "window/StartupFailurePresentation.h"

#include "support/Localized.h"

#include <cctype>

namespace korvane::app {

namespace {

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The home folder "/home/al" must not eat the start of "/home/alice": a match
// counts only where the name ends (a full stop ends it when no name follows).
bool endsName(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return true;
    if (text[at] == '.')
        return at + 1 >= text.size() || !isNameCharacter(text[at + 1]);
    return !isNameCharacter(text[at]);
}

} // namespace

std::string replacingHome(const std::string& text, const std::string& home)
{
    std::string trimmedHome = home;
    while (trimmedHome.size() > 1 && trimmedHome.back() == '/')
        trimmedHome.pop_back();
    if (trimmedHome.empty() || trimmedHome == "/")
        return text;
    std::string out;
    std::size_t from = 0;
    std::size_t searchFrom = 0;
    for (std::size_t at; (at = text.find(trimmedHome, searchFrom)) != std::string::npos;) {
        const std::size_t end = at + trimmedHome.size();
        if (endsName(text, end)) {
            out += text.substr(from, at - from) + "~";
            from = end;
        }
        searchFrom = end;
    }
    return out + text.substr(from);
}

StartupFailurePresentation
StartupFailurePresentation::make(const std::optional<StartupError>& error, const std::string& home)
{
    StartupFailurePresentation p;
    const auto generic = [&] {
        p.headline = localized("Korvane couldn't start", "Start-up failure headline");
        p.explanation =
            localized("Try again. If this keeps happening, copy the details and contact support.",
                      "Start-up failure explanation");
    };
    if (!error) {
        generic();
    } else {
        switch (error->kind) {
        case StartupError::Kind::recipes:
            p.headline = localized("Korvane's recipes are damaged", "Start-up failure headline");
            p.explanation = localized(
                "The recipes that describe what Korvane can measure are part of the app and "
                "couldn't be read. Download Korvane again from its official page and replace this "
                "copy.",
                "Start-up failure explanation: the built-in recipes are damaged");
            break;
        case StartupError::Kind::history:
            p.headline =
                localized("Korvane couldn't open its history", "Start-up failure headline");
            p.explanation = localized(
                "Korvane keeps a record of every scan, cleanup and uninstall. It won't scan or "
                "change anything until that record can be written, so every action stays "
                "accountable. Try again, or start with an empty history; the old file is kept.",
                "Start-up failure explanation: the history database could not be opened");
            p.offersMoveAside = error->movingAsideHelps;
            if (!error->movingAsideHelps) {
                p.explanation = localized(
                    "Korvane keeps a record of every scan, cleanup and uninstall. The record of "
                    "an earlier version couldn't be moved to its new place, so Korvane won't scan "
                    "or change anything yet. The details below say why; fix that, then try again.",
                    "Start-up failure explanation: an earlier version's history could not move");
            }
            break;
        case StartupError::Kind::other:
            generic();
            break;
        }
    }
    p.details = replacingHome(
        error ? error->description()
              : localized("Unknown error", "Start-up failure details when no error is known"),
        home);
    return p;
}

std::string StartupFailurePresentation::copyText(const std::optional<StartupError>& error,
                                                 const std::optional<std::string>& version,
                                                 const std::optional<std::string>& build,
                                                 const std::string& systemName,
                                                 const std::string& home)
{
    // Copied for support, so not translated.
    std::string text = "Korvane " + version.value_or("?") + " (" + build.value_or("?") + ") on " +
                       systemName + "\n" + (error ? error->description() : "Unknown error");
    return replacingHome(text, home);
}

std::string StartupFailurePresentation::moveAsideFailure(const std::string& reason)
{
    return localized("Korvane couldn't move the history file: %@",
                     "Start-up failure; the placeholder is the reason", {reason});
}

} // namespace korvane::app
