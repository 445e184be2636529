#include "home/HomeWidgets.h"

#include "components/QtText.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/RowButton.h"
#include "components/Theme.h"
#include "model/AppModel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

QLabel* wrappingLabel(const std::string& text, double size, std::optional<int> weight,
                      QWidget* parent)
{
    QLabel* label = plainLabel(text, size,
                               weight ? std::optional<QFont::Weight>(static_cast<QFont::Weight>(*weight))
                                      : std::nullopt,
                               parent);
    label->setWordWrap(true);
    return label;
}

QWidget* makeHomeRow(const std::string& symbol, const std::string& title,
                     const std::optional<std::string>& detail, std::function<void()> action,
                     const std::string& objectName, QWidget* parent, std::optional<QColor> tint)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    auto* icon = plainLabel(symbolGlyph(symbol), 15, std::nullopt, row);
    setTextColor(icon, tint.value_or(Palette::accentText(currentAppearance())));
    icon->setFixedWidth(22);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappingLabel(title, 13, std::nullopt, row));
    if (detail)
        texts->addWidget(secondaryLabel(*detail, 12, row));
    line->addLayout(texts, 1);
    auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, QFont::DemiBold, row);
    setTextColor(chevron, Palette::secondaryText(currentAppearance()));
    line->addWidget(chevron);
    auto* button = new RowButton(row, parent);
    button->setObjectName(QString::fromStdString(objectName));
    button->setAccessibleName(QString::fromStdString(detail ? title + ". " + *detail : title));
    QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    return button;
}

QColor appearanceColor(const QColor& light, const QColor& dark)
{
    return isDark(currentAppearance()) ? dark : light;
}

namespace {

// Redraws its widget after model changes, at most ten times a second, and
// only while the widget is visible: a hidden page is redrawn when it is shown
// again. The first change after a quiet tenth of a second redraws on the next
// turn of the event loop, so a page shown with data (a start, a new section)
// draws it at once; later changes of a burst (a scan reports progress many
// times a second) wait for the rest of that tenth. Never inside the signal
// that reported the change: a control of the page may have sent it.
class HomeRedraw : public QObject {
public:
    HomeRedraw(QWidget& owner, std::function<void()> redraw)
        : QObject(&owner)
        , m_owner(owner)
        , m_redraw(std::move(redraw))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { run(); });
        owner.installEventFilter(this);
    }
    void schedule()
    {
        if (m_timer.isActive())
            return;
        const qint64 since = m_lastRun.isValid() ? m_lastRun.elapsed() : interval;
        m_timer.start(static_cast<int>(std::clamp<qint64>(interval - since, 0, interval)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_owner && event->type() == QEvent::Show && m_dirty)
            schedule();
        return false;
    }

private:
    static constexpr qint64 interval = 100; // milliseconds

    void run()
    {
        if (!m_owner.isVisible()) {
            m_dirty = true;
            return;
        }
        m_dirty = false;
        m_lastRun.start();
        m_redraw();
    }

    QWidget& m_owner;
    std::function<void()> m_redraw;
    QTimer m_timer;
    QElapsedTimer m_lastRun; // invalid until the first redraw
    bool m_dirty = true; // drawn first when first shown
};

} // namespace

void followHomeModel(AppModel& model, QWidget& owner, std::function<void()> redraw)
{
    auto* follower = new HomeRedraw(owner, std::move(redraw));
    const auto schedule = [follower] { follower->schedule(); };
    for (auto changed :
         {&AppModel::scanStateChanged, &AppModel::scanProgressChanged, &AppModel::latestScanChanged,
          &AppModel::snapshotsChanged,
          &AppModel::planChanged, &AppModel::planSelectionChanged, &AppModel::receiptsChanged,
          &AppModel::operationsChanged, &AppModel::budgetEvaluationsChanged,
          &AppModel::heroChanged, &AppModel::regrowthChanged, &AppModel::aiReportChanged,
          &AppModel::volumeReadingChanged, &AppModel::findingsChanged,
          &AppModel::historiesChanged, &AppModel::trashLineChanged, &AppModel::isLoadedChanged,
          &AppModel::eventsChanged, &AppModel::permissionsChanged})
        QObject::connect(&model, changed, follower, schedule);
}

namespace {

// Runs the pulse of one symbol while it is on screen and motion is not
// reduced (looked at each time it is shown); a hidden symbol costs nothing.
class SymbolPulse : public QObject {
public:
    explicit SymbolPulse(QWidget& symbol)
        : QObject(&symbol)
        , m_symbol(symbol)
    {
        setObjectName("pulse");
        symbol.installEventFilter(this);
        if (symbol.isVisible())
            start();
    }
    bool isRunning() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_symbol && event->type() == QEvent::Show)
            start();
        else if (watched == &m_symbol && event->type() == QEvent::Hide)
            stop();
        return false;
    }

private:
    void start()
    {
        if (reduceMotion()) {
            stop();
            return;
        }
        if (!m_animation) {
            auto* effect = new QGraphicsOpacityEffect(&m_symbol);
            m_symbol.setGraphicsEffect(effect);
            m_animation = new QPropertyAnimation(effect, "opacity", this);
            // The system's pulse at 0.6 of its speed.
            m_animation->setDuration(1670);
            m_animation->setKeyValueAt(0, 1.0);
            m_animation->setKeyValueAt(0.5, 0.35);
            m_animation->setKeyValueAt(1, 1.0);
            m_animation->setEasingCurve(QEasingCurve::InOutSine);
            m_animation->setLoopCount(-1);
        }
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    }
    void stop()
    {
        if (!m_animation)
            return;
        m_animation->stop();
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_symbol.graphicsEffect()))
            effect->setOpacity(1.0);
    }

    QWidget& m_symbol;
    QPropertyAnimation* m_animation = nullptr;
};

} // namespace

void pulseSymbol(QWidget& symbol)
{
    new SymbolPulse(symbol);
}

bool isPulsing(const QWidget& symbol)
{
    const auto* pulse = symbol.findChild<SymbolPulse*>("pulse", Qt::FindDirectChildrenOnly);
    return pulse && pulse->isRunning();
}


} // namespace korvane::app
