#include "entry/ProgramCompanions.h"

#include "model/ModelTask.h"
#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "services/UserDefaultsPreferences.h"
#include "support/Clock.h"

namespace korvane::app {

namespace {

double secondsNow()
{
    return SystemClock{}.now().secondsSince1970;
}

// Runs a usage-count step to its end; nothing waits for it.
void detach(std::function<QCoro::Task<>()> step)
{
    ModelTask::start([step = std::move(step)](std::stop_token) -> QCoro::Task<> {
        co_await step();
    });
}

} // namespace

ProgramCompanions::ProgramCompanions(std::shared_ptr<UserDefaults> defaults,
                                     std::optional<QUrl> destination)
    : m_defaults(std::move(defaults))
    , m_preferences(std::make_shared<UserDefaultsPreferences>(m_defaults))
{
    const auto allowed = [defaults = m_defaults] {
        return AppController::countingAllowed(*defaults);
    };
    UsageCounts::Sender send = [destination](UsageCounts::Message message) -> QCoro::Task<bool> {
        if (!destination)
            co_return false;
        co_return co_await UsageCounts::post(message, *destination, appShortVersion());
    };
    m_usageCounts = std::make_unique<UsageCounts>(UsageCounts::Environment{
        m_preferences, secondsNow, QTimeZone::systemTimeZone(), allowed, std::move(send)});
    m_reviewPrompt = std::make_unique<ReviewPrompt>(
        ReviewPrompt::Environment{m_preferences, secondsNow, QTimeZone::systemTimeZone(), allowed,
                                  ReviewPrompt::configuredReviewPage()});
}

ProgramCompanions::~ProgramCompanions() = default;

AppController::Companions ProgramCompanions::companions()
{
    AppController::Companions companions;
    UsageCounts* counts = m_usageCounts.get();
    ReviewPrompt* review = m_reviewPrompt.get();
    companions.recordInstall = [counts](bool existing) { counts->recordInstall(existing); };
    companions.appOpened = [counts] { detach([counts] { return counts->appOpened(); }); };
    companions.recordFirstScan = [counts] {
        detach([counts] { return counts->recordFirstScan(); });
    };
    companions.noteUse = [review] { review->noteUse(); };
    companions.maybeShowReview = [review] { review->maybeShow(); };
    companions.isExistingInstall = [preferences = m_preferences] {
        return preferences->stringValue(UsageCounts::installKey) == "existing";
    };
    companions.setUsageCountsEnabled = [counts](bool enabled) { counts->answerNotice(enabled); };
    return companions;
}

} // namespace korvane::app
