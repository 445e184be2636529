/*
 * Owns the current AppModel and replaces it when demo mode changes or a damaged history has been
 * moved aside. Every replacement goes through start(), which retires the old model, makes services
 * from the options and ends with either a wired model or a start-up error. The constructor fills
 * in the factories and clock that the environment lacks, so later code calls them unchecked, while
 * the companion functions stay optional and are tested before each call. Preferences are written
 * as they change, and signals tell the rest of the app.
 */
#include "model/AppController.h"

#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/SheetEvents.h"
#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "sizing/DatalessPolicy.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/SearchItemStore.h"

#include <QSignalBlocker>
#include <algorithm>
#include <charconv>

namespace korvane::app {

namespace {

constexpr std::string_view textSizeKey = "KorvaneTextSize";
constexpr std::string_view menuBarIconKey = "KorvaneMenuBarIcon";

// The stored text size: the integer 0 to 3, or its decimal text; standard otherwise.
int storedTextSize(const UserDefaults& defaults)
{
    const auto value = defaults.value(textSizeKey);
    if (!value) {
        return 0;
    }
    std::optional<std::int64_t> size;
    if (value->is_number_integer()) {
        size = value->get<std::int64_t>();
    } else if (value->is_string()) {
        // Views the string inside value, which has to stay alive until parsing is done.
        std::string_view text = value->get_ref<const std::string&>();
        // "+2" is the number 2, as for any other integer preference.
        if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
            // from_chars accepts a minus sign but no plus, so one plus is taken off. "+-2" keeps
            // its plus and is rejected, where stripping it would have read it as -2.
            text.remove_prefix(1);
        }
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text has to be used up: "2" gives 2, but "2.5" and "2 pt" stop early and leave
        // the size unset.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            size = parsed;
        }
    }
    // Out of range means standard, not the nearest size: a stored 4 is read as 0, whereas
    // setTextSize(4) gives the largest.
    return size && *size >= 0 && *size <= AppController::largestTextSize ? static_cast<int>(*size)
                                                                         : 0;
}

// A failed write is only logged, and the callers carry on without being told.
void store(UserDefaults& defaults, std::string_view key, nlohmann::json value)
{
    if (const auto stored = defaults.set(key, std::move(value)); !stored) {
        persistenceLog().warning("Saving the preference {} failed: {}", key,
                                 stored.error().description());
    }
}

} // namespace

std::string AppController::RecoveryFailure::description() const
{
    // Set only when the move was tried and failed; otherwise the request itself was refused.
    if (move) {
        return move->description();
    }
    return localized("Only a history that could not be opened can be moved aside.",
                     "Moving the history aside was asked after another kind of start-up failure");
}

AppController::AppController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_sheetEvents(std::make_unique<SheetEvents>())
{
    // The one part of the environment without a fallback, checked before anything below
    // dereferences it.
    if (!m_environment.defaults) {
        throw std::invalid_argument("AppController needs the user defaults");
    }
    if (!m_environment.makeServices) {
        m_environment.makeServices = [](const LaunchOptions& options,
                                        std::shared_ptr<PermissionProviding> permissions) {
            return AppServices::make(options, std::move(permissions));
        };
    }
    if (!m_environment.makeModel) {
        auto defaults = m_environment.defaults;
        auto searchItems = m_environment.searchItems;
        m_environment.makeModel = [defaults, searchItems](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = defaults;
            // A demo model is not handed the environment's search items.
            if (!services.isDemo) {
                overrides.spotlightIndex = searchItems;
            }
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
    }
    if (!m_environment.startModel) {
        m_environment.startModel = [](AppModel& model) {
            ModelTask::start(
                [model = QPointer<AppModel>(&model)](std::stop_token) -> QCoro::Task<> {
                    if (model) {
                        co_await model->start();
                    }
                });
        };
    }
    if (!m_environment.now) {
        m_environment.now = [] { return SystemClock{}.now(); };
    }
    UserDefaults& defaults = *m_environment.defaults;
    m_updates =
        std::make_unique<UpdateController>(m_environment.updates.value_or(UpdateConfiguration::make(
            std::nullopt, std::nullopt, BundleInfo::main().text("KorvaneReleasesURL"))));

    // The options, and the legal state below, have to be set before start(), which makes the
    // services from the one and lets the model begin according to the other.
    m_options = LaunchOptions::read(defaults);
    m_textSize = storedTextSize(defaults);
    const std::optional<std::string> accepted = [&]() -> std::optional<std::string> {
        // A stored value that is not a string counts as no acceptance.
        const auto value = defaults.value(acceptedTermsVersionDefaultsKey);
        if (value && value->is_string()) {
            return value->get<std::string>();
        }
        return std::nullopt;
    }();
    // Any difference asks again, so the terms need accepting anew whenever their version changes.
    m_needsLegalAcceptance = accepted != termsVersion();
    if (const auto& recordInstall = m_environment.companions.recordInstall) {
        recordInstall(!m_needsLegalAcceptance);
    }

    start();

    // The icon shows unless the preference says otherwise. The setter runs only on a difference,
    // so an ordinary launch neither writes the preference nor emits signals.
    const bool icon = defaults.storedBool(menuBarIconKey).value_or(true);
    if (icon != m_showsMenuBarIcon) {
        setShowsMenuBarIcon(icon);
    }
    DatalessPolicy::preventMaterialization();
}

AppController::~AppController()
{
    // The model stops here but is deleted later by the event loop, so it can outlive the
    // controller.
    retireModel();
}

void AppController::setOptions(LaunchOptions options)
{
    if (options != m_options) {
        m_options = options;
        emit optionsChanged();
    }
}

void AppController::setLegalSelection(std::optional<LegalDocument> document)
{
    if (document != m_legalSelection) {
        m_legalSelection = document;
        emit legalSelectionChanged();
    }
}

void AppController::setTextSize(int size)
{
    // Clamped before the comparison, so increasing at the largest size ends as no change, with
    // nothing written or emitted.
    size = std::clamp(size, 0, largestTextSize);
    if (size == m_textSize) {
        return;
    }
    m_textSize = size;
    store(*m_environment.defaults, textSizeKey, size);
    emit textSizeChanged(size);
}

void AppController::increaseTextSize()
{
    setTextSize(m_textSize + 1);
}

void AppController::setShowsMenuBarIcon(bool shown)
{
    if (shown == m_showsMenuBarIcon) {
        return;
    }
    m_showsMenuBarIcon = shown;
    emit showsMenuBarIconChanged(shown);
    store(*m_environment.defaults, menuBarIconKey, shown);
    if (shown) {
        emit activationPolicyRequested(true);
    } else {
        // With the icon gone, the main window is what remains to reach the app by.
        emit mainWindowRequested();
    }
}

std::string AppController::termsVersion() const
{
    return m_environment.termsVersion.value_or(legalTermsVersion());
}

bool AppController::countingAllowed(const UserDefaults& defaults)
{
    // Read as the launch options read it, so "-KorvaneDemoMode YES" counts.
    return !defaults.boolValue(demoModeDefaultsKey);
}

void AppController::retireModel()
{
    if (!m_model) {
        return;
    }
    // Happens at once although the deletion waits, so the old model has stopped before start()
    // makes services for the next.
    m_model->shutDown();
    m_model->stopObservingSheets();
    // Deleted once control returns to the event loop: the caller may be one
    // of the old model's own signal handlers.
    AppModel* old = m_model.release();
    // A parent would delete the model along with itself, perhaps before control is back in the
    // event loop.
    old->setParent(nullptr);
    old->deleteLater();
    // m_model is already null here, so listeners let go of the old model. When start() succeeds,
    // the signal comes a second time for the new one.
    emit modelChanged();
}

// Also serves as the retry after a failed start. On failure there is no model and m_startupError
// says why; on success the error is cleared.
void AppController::start()
{
    retireModel();

    std::shared_ptr<PermissionProviding> permissions =
        m_environment.makePermissions ? m_environment.makePermissions() : nullptr;
    auto services = m_environment.makeServices(m_options, std::move(permissions));
    // Kept to compare with afterwards: failing again with an equal error does not emit
    // startupErrorChanged.
    const std::optional<StartupError> previousError = m_startupError;
    if (!services) {
        m_startupError = services.error();
    } else {
        m_model = m_environment.makeModel(std::move(*services));
        // The sheets and the scan handler are connected before modelChanged, so listeners get a
        // model that is fully wired.
        m_model->startObservingSheets(*m_sheetEvents);
        installScanFinishedHandler();
        m_startupError.reset();
        emit modelChanged();
    }
    if (m_startupError != previousError) {
        emit startupErrorChanged();
    }

    // Until the terms are accepted the model exists, and can be shown, but is not started.
    if (m_model && !m_needsLegalAcceptance) {
        m_environment.startModel(*m_model);
    }
    // Goes up on failed attempts too, so a restart can be noticed even when model and error look
    // the same as before.
    ++m_generation;
    emit generationChanged();
}

void AppController::installScanFinishedHandler()
{
    // Holds the controller weakly: a model may outlive a controller that is
    // being destroyed.
    m_model->setScanFinishedHandler([controller = QPointer<AppController>(this)](bool automatic) {
        if (!controller) {
            return;
        }
        const Companions& companions = controller->m_environment.companions;
        // Called after each finished scan, automatic or not, and not just after the first. The
        // review is offered only after a scan that was not automatic.
        if (companions.recordFirstScan) {
            companions.recordFirstScan();
        }
        if (!automatic && companions.maybeShowReview) {
            companions.maybeShowReview();
        }
    });
}

void AppController::setDemoMode(bool enabled)
{
    // The running model knows which mode is really in use, since setOptions can change the options
    // without a restart. They decide only when there is no model.
    const bool current = m_model ? m_model->services().isDemo : m_options.demoMode;
    // Without a model even an unchanged value goes on, which makes this a way to retry after a
    // failed start.
    if (enabled == current && m_model) {
        return;
    }
    // The model's sheets go with it. A privacy set-up it offered at launch
    // ends as if closed, or the offer would come back at every launch; the
    // model going away starts no scan for it (its signals are held).
    if (m_model && m_model->showingPermissionSetup()) {
        const QSignalBlocker quiet(m_model.get());
        m_model->finishPermissionSetup();
    }
    store(*m_environment.defaults, demoModeDefaultsKey, enabled);
    // Comes before start(), which reads m_options to make the services.
    setOptions(LaunchOptions::read(*m_environment.defaults, enabled));
    start();
}

void AppController::acceptLegalTerms()
{
    UserDefaults& defaults = *m_environment.defaults;
    // This is the value the constructor compares at the next launch; the date and app version are
    // only stored beside it.
    store(defaults, acceptedTermsVersionDefaultsKey, termsVersion());
    store(defaults, acceptedTermsDateDefaultsKey, m_environment.now().secondsSince1970);
    store(defaults, acceptedTermsAppVersionDefaultsKey, m_environment.appVersion);
    if (m_needsLegalAcceptance) {
        m_needsLegalAcceptance = false;
        emit needsLegalAcceptanceChanged();
    }
    // Comes after the flag is cleared, so listeners have heard of the acceptance before the use is
    // noted.
    noteUseAndOpening();
}

void AppController::noteUseAndOpening()
{
    const Companions& companions = m_environment.companions;
    if (companions.noteUse) {
        companions.noteUse();
    }
    if (companions.appOpened) {
        companions.appOpened();
    }
}

bool AppController::shouldShowUsageCountsNotice() const
{
    const Companions& companions = m_environment.companions;
    // Shown only to an existing install that can still choose, outside demo mode and with the
    // terms accepted. A missing isExistingInstall counts as a new install, and a missing notice
    // preference as not yet shown.
    return usageCounts().canChange() && countingAllowed(*m_environment.defaults) &&
           companions.isExistingInstall && companions.isExistingInstall() &&
           m_environment.defaults->storedBool(UsageCounts::noticeShownKey) != true &&
           !m_needsLegalAcceptance;
}

// Hands the choice to the companion function and writes no preference itself, unlike
// setUsageCountsFromSettings, which stores the key directly.
void AppController::setUsageCountsEnabled(bool enabled)
{
    const Companions& companions = m_environment.companions;
    if (companions.setUsageCountsEnabled) {
        companions.setUsageCountsEnabled(enabled);
    }
    // usageCounts() reads the preferences afresh at each call, so this number is what tells views
    // to ask again.
    ++m_usageCountsRevision;
    emit usageCountsRevisionChanged();
    if (!m_needsLegalAcceptance) {
        noteUseAndOpening();
    }
}

UsageCountsSetting AppController::usageCounts() const
{
    return UsageCountsSetting{
        m_environment.usageCountsDestination,
        UsageCountsSetting::choiceOf(m_environment.defaults->storedBool(UsageCounts::enabledKey))};
}

std::string AppController::networkStatement() const
{
    return m_updates->networkStatement(usageCounts());
}

void AppController::setUsageCountsFromSettings(bool enabled)
{
    // A choice that cannot be changed is neither stored nor announced.
    if (!usageCounts().canChange())
        return;
    store(*m_environment.defaults, UsageCounts::enabledKey, enabled);
    ++m_usageCountsRevision;
    emit usageCountsRevisionChanged();
}

std::expected<std::string, AppController::RecoveryFailure>
AppController::recoverFromDamagedHistory()
{
    // Only a history failure with a known location gets further; for any other, nothing on disk is
    // touched.
    if (!m_startupError || m_startupError->kind != StartupError::Kind::history ||
        !m_startupError->location) {
        return std::unexpected(RecoveryFailure{RecoveryError::notAHistoryFailure, std::nullopt});
    }
    // The environment's clock gives seconds as a double; the cast turns them into system clock
    // ticks and drops any finer fraction.
    const auto moved = moveDamagedHistoryAside(
        *m_startupError->location,
        std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(m_environment.now().secondsSince1970))));
    if (!moved) {
        return std::unexpected(RecoveryFailure{std::nullopt, moved.error()});
    }
    persistenceLog().info("Moved a damaged history database aside");
    // Starts again now that the damaged file is out of the way. The result reports the move alone:
    // if this start fails as well, m_startupError says so.
    start();
    return *moved;
}

} // namespace korvane::app
