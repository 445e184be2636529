#pragma once

// The single object above the application model. Made once, on the main
// thread, and kept for the life of the process. It owns the current AppModel
// or, when the services could not start, the StartupError that says why; it
// starts and restarts the services (at launch, when Demo Mode is switched,
// after a damaged history was moved aside); and it keeps what must survive a
// restart: the launch options, the text size, whether the menu-bar icon is
// shown, whether the terms still need accepting, and the companions of
// software updates, usage counts and the review prompt.
//
// Creation runs in this order: read the launch options, read the text size,
// decide whether the current terms must be accepted, stamp the installation
// for the usage counts (existing when the terms were already accepted),
// start the services, apply the stored menu-bar icon choice, and keep cloud-
// only files from being downloaded.
//
// Every start shuts the previous model down, builds a new service bundle and,
// when that works, a new model (started at once when the terms are accepted;
// otherwise the main window starts it once they are), and increments
// `generation`, the identity of the main window's content.
//
// Observation: each observed property has a change signal emitted only when
// the value changed; `generation` changes on every start.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include "services/AppServices.h"
#include "services/HistoryLocation.h"
#include "services/LaunchOptions.h"
#include "services/StartupError.h"
#include "support/Date.h"
#include "system/UpdateController.h"
#include "system/UsageCounts.h"

#include <expected>
#endif

namespace korvane::app {

class AppModel;
class PermissionProviding;
class SearchItemStore;
class SheetEvents;
class UserDefaults;

// The legal documents the Legal window lists, in this order.
enum class LegalDocument { terms, privacy, refunds, security, legalNotice, acknowledgements };

// The record of the accepted terms in the standard user defaults: the version
// agreed to, the moment (seconds since 1970) and the application's version
// text then.
inline constexpr std::string_view acceptedTermsVersionDefaultsKey = "KorvaneAcceptedTermsVersion";
inline constexpr std::string_view acceptedTermsDateDefaultsKey = "KorvaneAcceptedTermsDate";
inline constexpr std::string_view acceptedTermsAppVersionDefaultsKey =
    "KorvaneAcceptedTermsAppVersion";

class AppController : public QObject {
    Q_OBJECT

public:
    // The text sizes: standard, large, larger, largest.
    static constexpr int largestTextSize = 3;

    // The companions the controller keeps for software updates, usage counts
    // and the review prompt, reached through these calls. Each may be empty
    // (nothing happens).
    struct Companions {
        // Stamps the installation once: `existing` when it predates the counts.
        std::function<void(bool existing)> recordInstall;
        // Records an opening of the application (counted once a day).
        std::function<void()> appOpened;
        // Records a finished scan (the counts decide whether it is the first).
        std::function<void()> recordFirstScan;
        // Counts a day of use for the review prompt.
        std::function<void()> noteUse;
        // Shows the review request when it is due.
        std::function<void()> maybeShowReview;
        // Whether this installation predates the usage counts.
        std::function<bool()> isExistingInstall;
        // The user's answer in the usage-count notice (stores it and that the
        // notice was shown).
        std::function<void(bool enabled)> setUsageCountsEnabled;
    };

    struct Environment {
        // The standard user defaults. Required.
        std::shared_ptr<UserDefaults> defaults;
        // A new permission provider for each start of the live services.
        std::function<std::shared_ptr<PermissionProviding>()> makePermissions;
        // Builds the services; AppServices::make by default.
        std::function<std::expected<AppServices, StartupError>(
            const LaunchOptions&, std::shared_ptr<PermissionProviding>)>
            makeServices;
        // Builds the model; a new AppModel over the bundle by default.
        std::function<std::unique_ptr<AppModel>(AppServices)> makeModel;
        // Starts a model (AppModel::start in a main-thread task by default).
        std::function<void(AppModel&)> startModel;
        // The version of the legal documents to agree to; the build's
        // (legalTermsVersion) when none is given.
        std::optional<std::string> termsVersion;
        // The application's version text, stored with an acceptance.
        std::string appVersion;
        std::function<Date()> now;
        Companions companions;
        // How this copy updates; read from the application's information
        // entries (its release page) when none is given.
        std::optional<UpdateConfiguration> updates;
        // Where usage counts go: the build's setting unless replaced; none,
        // this copy sends none.
        std::optional<QUrl> usageCountsDestination = UsageCounts::configuredEndpoint();
        // The application-size items offered to the desktop's search, one
        // for the whole run; the default model gives it to every live model.
        std::shared_ptr<SearchItemStore> searchItems;
    };

    // Runs the creation sequence above, including the first start.
    explicit AppController(Environment environment, QObject* parent = nullptr);
    ~AppController() override;

    // --- Observed state ---
    // The running model; none before the first start and after a failed one.
    AppModel* model() const { return m_model.get(); }
#ifndef Q_MOC_RUN
    // Why the last start failed; none after a successful one.
    const std::optional<StartupError>& startupError() const
    {
        return m_startupError;
    }
    // Demo Mode and its scenario, for the next start.
    const LaunchOptions& options() const
    {
        return m_options;
    }
    void setOptions(LaunchOptions options);
#endif
    // Incremented at the end of every start, successful or not.
    int generation() const
    {
        return m_generation;
    }
    // Incremented whenever the usage-count choice changes.
    int usageCountsRevision() const
    {
        return m_usageCountsRevision;
    }
    // True while the current terms version has not been accepted.
    bool needsLegalAcceptance() const
    {
        return m_needsLegalAcceptance;
    }
    // The document the Legal window shows.
    std::optional<LegalDocument> legalSelection() const
    {
        return m_legalSelection;
    }
    void setLegalSelection(std::optional<LegalDocument> document);
    // The text size, 0 (standard) to 3 (largest), as stored under "KorvaneTextSize".
    int textSize() const
    {
        return m_textSize;
    }
    // Stores a size (clamped to 0..3) under "KorvaneTextSize" when it changed.
    void setTextSize(int size);
    // One step larger; no change at the largest.
    void increaseTextSize();
    // Whether the menu-bar extra is shown. Assigning a different value
    // stores it under "KorvaneMenuBarIcon", then asks for the activation
    // policy (icon shown) or the main window (icon hidden).
    bool showsMenuBarIcon() const
    {
        return m_showsMenuBarIcon;
    }
    void setShowsMenuBarIcon(bool shown);

    // What this copy does about usage counts: the destination of the build
    // and the choice stored under UsageCounts::enabledKey.
    UsageCountsSetting usageCounts() const;
    // What the application sends over the network, for the privacy page and
    // the terms agreement.
    std::string networkStatement() const;

    // The application's one update controller, kept for the whole run.
    UpdateController& updates() const
    {
        return *m_updates;
    }

    // The desktop search's items; none unless the environment gave them.
    const std::shared_ptr<SearchItemStore>& searchItems() const
    {
        return m_environment.searchItems;
    }

    // The window layer reports its sheets here; every model follows them.
    SheetEvents& sheetEvents() const
    {
        return *m_sheetEvents;
    }

    // --- Operations ---
    // (Re)builds the services and the model; a failure is kept in startupError.
    void start();
    // Switches Demo Mode: stores the choice, then starts again. With a model
    // in the same mode nothing happens, not even a write.
    void setDemoMode(bool enabled);
    // Records the acceptance of the current terms.
    void acceptLegalTerms();
    // Whether the one-time usage-count notice is due: only where counts can
    // be sent, outside Demo Mode, after the terms, for an installation that
    // predates the counts and whose notice was not answered.
    bool shouldShowUsageCountsNotice() const;
    // The one-time notice's answer.
    void setUsageCountsEnabled(bool enabled);
    // The usage-count switch in Settings; nothing where counts cannot be sent.
    void setUsageCountsFromSettings(bool enabled);
    // Counts a day of use for the review prompt, then records an opening for
    // the usage counts (when the application becomes active).
    void noteUseAndOpening();

    enum class RecoveryError {
        notAHistoryFailure, // the last start did not fail on the history
    };
#ifndef Q_MOC_RUN
    struct RecoveryFailure {
        std::optional<RecoveryError> refused;
        std::optional<HistoryMoveError> move;

        std::string description() const;
    };
    // Moves the damaged history aside (with its companion files) and starts
    // again, which makes a new, empty history. Returns the old database's new
    // path. Only after a history failure; a failed move changes nothing and
    // does not restart.
    std::expected<std::string, RecoveryFailure> recoverFromDamagedHistory();
#endif

    // True unless Demo Mode is stored as on: usage counts and the review
    // prompt stay silent in Demo Mode from the moment the switch is stored.
    static bool countingAllowed(const UserDefaults& defaults);
    // The terms version to accept: the environment's, else the build's.
    std::string termsVersion() const;

signals:
    void modelChanged();
    void startupErrorChanged();
    void optionsChanged();
    void generationChanged();
    void usageCountsRevisionChanged();
    void needsLegalAcceptanceChanged();
    void legalSelectionChanged();
    void textSizeChanged(int size);
    void showsMenuBarIconChanged(bool shown);
    // The icon was switched on: apply the activation policy for a shown icon.
    void activationPolicyRequested(bool iconShown);
    // The icon was switched off: show the main window as a regular application.
    void mainWindowRequested();

private:
    void retireModel();
    void installScanFinishedHandler();

    Environment m_environment;
    std::unique_ptr<AppModel> m_model;
#ifndef Q_MOC_RUN
    std::optional<StartupError> m_startupError;
    LaunchOptions m_options;
#endif
    int m_generation = 0;
    int m_usageCountsRevision = 0;
    bool m_needsLegalAcceptance = true;
    std::optional<LegalDocument> m_legalSelection = LegalDocument::terms;
    int m_textSize = 0;
    bool m_showsMenuBarIcon = true;
    std::unique_ptr<SheetEvents> m_sheetEvents;
    std::unique_ptr<UpdateController> m_updates;
};

} // namespace korvane::app
