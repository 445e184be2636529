#pragma once

// One notification as the application describes it, and the user's answer
// to it. A request identifier names what a notice stands for ("budget-<UUID>",
// "free-space-drop"): posting the same identifier again replaces the earlier
// notice instead of adding one.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane::app {

struct NotificationAction {
    std::string identifier; // "KORVANE_SNOOZE"
    std::string title;      // the button's localised title

    bool operator==(const NotificationAction&) const = default;
};

struct NotificationRequest {
    std::string identifier;
    std::string category; // "KORVANE_BUDGET", "KORVANE_FREE_SPACE_DROP"; empty for none
    std::string title;
    std::string body;
    std::vector<NotificationAction> actions; // in button order
    std::map<std::string, std::string> userInfo;

    bool operator==(const NotificationRequest&) const = default;
};

struct NotificationResponse {
    // The action chosen; "default" for a click on the notice itself.
    std::string actionIdentifier;
    std::map<std::string, std::string> userInfo; // the request's
    std::string requestIdentifier;

    bool operator==(const NotificationResponse&) const = default;
};

} // namespace korvane::app
