#include "components/internal/StorageMotion.h"

#include "components/StorageCharts.h"
#include "components/Theme.h"

#include <QVariantAnimation>
#include <QWidget>

namespace korvane::app {

namespace {

// Runs `progress` from 0 to 1 over `duration` milliseconds (the animation is
// made on first use), repainting `owner` at each step; with no duration it
// stands at 1 at once.
void run(QVariantAnimation*& animation, double& progress, int duration, QObject* parent,
         QWidget& owner)
{
    if (animation)
        animation->stop();
    if (duration == 0) {
        progress = 1;
        return;
    }
    if (!animation) {
        animation = new QVariantAnimation(parent);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(animation, &QVariantAnimation::valueChanged, parent,
                         [&progress, &owner](const QVariant& v) {
                             progress = v.toDouble();
                             owner.update();
                         });
    }
    animation->setDuration(duration);
    progress = 0;
    animation->start();
}

} // namespace

StorageMotion::StorageMotion(QWidget& owner)
    : QObject(&owner)
    , m_owner(owner)
{
}

void StorageMotion::recordChanged(bool moves)
{
    run(m_recordAnimation, m_record, moves ? storageRecordDuration(reduceMotion()) : 0, this,
        m_owner);
}

void StorageMotion::highlightChanged(std::optional<std::string> from, std::optional<std::string> to)
{
    m_from = std::move(from);
    m_to = std::move(to);
    run(m_highlightAnimation, m_highlight, storageHighlightDuration(reduceMotion()), this, m_owner);
}

double StorageMotion::opacity(const std::string& partID) const
{
    return storagePartOpacity(partID, m_from, m_to, m_highlight);
}

bool StorageMotion::isMoving() const
{
    const auto running = [](const QVariantAnimation* animation) {
        return animation && animation->state() == QAbstractAnimation::Running;
    };
    return running(m_recordAnimation) || running(m_highlightAnimation);
}

} // namespace korvane::app
