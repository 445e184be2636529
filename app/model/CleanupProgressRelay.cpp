#include "model/CleanupProgressRelay.h"

#include <QTimer>
#include <mutex>
#include <optional>

namespace korvane::app {

struct CleanupProgressRelay::Latest {
    std::mutex mutex;
    std::optional<CleanupProgress> report; // guarded by mutex; taken by the main thread
};

CleanupProgressRelay::CleanupProgressRelay(QObject* context,
                                           std::function<void(const CleanupProgress&)> apply,
                                           std::chrono::milliseconds interval)
    : m_latest(std::make_shared<Latest>())
    , m_timer(new QTimer(context))
{
    m_timer->setInterval(interval);
    QObject::connect(m_timer, &QTimer::timeout, m_timer,
                     [latest = m_latest, apply = std::move(apply)] {
                         std::optional<CleanupProgress> report;
                         {
                             std::lock_guard lock(latest->mutex);
                             report.swap(latest->report);
                         }
                         if (report && apply)
                             apply(*report);
                     });
    m_timer->start();
}

CleanupProgressRelay::~CleanupProgressRelay()
{
    delete m_timer; // none when its context went first
}

CleanupExecuting::ProgressSink CleanupProgressRelay::sink() const
{
    return [latest = m_latest](const CleanupProgress& report) {
        std::lock_guard lock(latest->mutex);
        latest->report = report;
    };
}

} // namespace korvane::app
