#include "records/AppUninstallRejection.h"

#include "support/Localized.h"

namespace korvane {

using Reason = AppUninstallRejection::Reason;

std::string AppUninstallRejection::message() const
{
    constexpr std::string_view comment = "Why an uninstall was refused";
    switch (reason) {
    case Reason::pathsNotReviewed:
        return localized("Review the exact paths before continuing.", comment);
    case Reason::systemApplication:
        return localized("macOS system applications are protected.", comment);
    case Reason::protectedApplication:
        return localized("Korvane can't uninstall itself.", comment);
    case Reason::currentlyRunning:
        return localized("Quit the application before uninstalling it.", comment);
    case Reason::invalidApplication:
        if (!path.empty()) {
            return localized("%@ no longer matches the item that was scanned.",
                             "Why an uninstall was refused; the application's file name", {path});
        }
        return localized("The application no longer matches the item that was scanned.", comment);
    case Reason::invalidSupportPath:
        return localized("A support item failed validation: %@",
                         "Why an uninstall was refused; the path of the support item", {path});
    case Reason::externalComponentsNotAcknowledged:
        return localized("Confirm that you understand which components moving the app does "
                         "not remove.",
                         comment);
    case Reason::administratorNeededInFolder:
        break;
    }
    return localized("This app is inside a folder in Applications, and removing it needs an "
                     "administrator password. Korvane's helper only moves apps that sit "
                     "directly in Applications. Use the uninstaller that came with the app if "
                     "it has one, or drag the app to the Trash in Finder, which asks for the "
                     "password.",
                     comment);
}

OperationFailure AppUninstallRejection::operationFailure() const
{
    OperationFailureKind kind = OperationFailureKind::notAttempted;
    switch (reason) {
    case Reason::pathsNotReviewed:
    case Reason::externalComponentsNotAcknowledged:
        kind = OperationFailureKind::notAttempted;
        break;
    case Reason::systemApplication:
    case Reason::protectedApplication:
        kind = OperationFailureKind::protectedItem;
        break;
    case Reason::currentlyRunning:
        kind = OperationFailureKind::applicationRunning;
        break;
    case Reason::invalidApplication:
    case Reason::invalidSupportPath:
        kind = OperationFailureKind::validationFailed;
        break;
    case Reason::administratorNeededInFolder:
        kind = OperationFailureKind::parentNotWritable;
        break;
    }
    return OperationFailure{kind, std::string(domain), 101 + static_cast<std::int64_t>(reason),
                            message(), std::nullopt};
}

} // namespace korvane
