#include "components/internal/StorageMotion.h"

#include "components/StorageCharts.h"
#include "components/Theme.h"

#include <QVariantAnimation>
#include <QWidget>

namespace korvane::app {

namespace {

QVariantAnimation* makeAnimation(QObject* parent, double& value, QWidget& owner)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, parent,
                     [&value, &owner](const QVariant& v) {
                         value = v.toDouble();
                         owner.update();
                     });
    return animation;
}

} // namespace

StorageMotion::StorageMotion(QWidget& owner)
    : QObject(&owner)
    , m_owner(owner)
{
}

void StorageMotion::recordChanged(bool moves)
{
    const int duration = moves ? storageRecordDuration(reduceMotion()) : 0;
    if (m_recordAnimation)
        m_recordAnimation->stop();
    if (duration == 0) {
        m_record = 1;
        return;
    }
    if (!m_recordAnimation)
        m_recordAnimation = makeAnimation(this, m_record, m_owner);
    m_recordAnimation->setDuration(duration);
    m_record = 0;
    m_recordAnimation->start();
}

void StorageMotion::highlightChanged(std::optional<std::string> from, std::optional<std::string> to)
{
    m_from = std::move(from);
    m_to = std::move(to);
    const int duration = storageHighlightDuration(reduceMotion());
    if (m_highlightAnimation)
        m_highlightAnimation->stop();
    if (duration == 0) {
        m_highlight = 1;
        return;
    }
    if (!m_highlightAnimation)
        m_highlightAnimation = makeAnimation(this, m_highlight, m_owner);
    m_highlightAnimation->setDuration(duration);
    m_highlight = 0;
    m_highlightAnimation->start();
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
