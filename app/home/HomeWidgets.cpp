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

HomeRow::HomeRow(const std::string& symbol, const std::string& title,
                 const std::optional<std::string>& detail, std::function<void()> action,
                 const std::string& objectName, QWidget* parent, std::optional<QColor> tint)
    : HomeRow(new QWidget, symbol, title, detail, std::move(action), objectName, parent, tint)
{
}

HomeRow::HomeRow(QWidget* row, const std::string& symbol, const std::string& title,
                 const std::optional<std::string>& detail, std::function<void()> action,
                 const std::string& objectName, QWidget* parent, std::optional<QColor> tint)
    : RowButton(row, parent)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    auto* icon = plainLabel(symbolGlyph(symbol), 15, std::nullopt, row);
    setTextColor(icon, tint.value_or(Palette::accentText(currentAppearance())));
    icon->setFixedWidth(22);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = wrappingLabel({}, 13, std::nullopt, row);
    texts->addWidget(m_title);
    m_detail = secondaryLabel({}, 12, row);
    texts->addWidget(m_detail);
    line->addLayout(texts, 1);
    auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, QFont::DemiBold, row);
    setTextColor(chevron, Palette::secondaryText(currentAppearance()));
    line->addWidget(chevron);
    setObjectName(QString::fromStdString(objectName));
    QObject::connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    setTexts(title, detail);
}

void HomeRow::setTexts(const std::string& title, const std::optional<std::string>& detail)
{
    m_title->setText(QString::fromStdString(title));
    m_detail->setText(detail ? QString::fromStdString(*detail) : QString());
    m_detail->setVisible(detail.has_value());
    setAccessibleName(QString::fromStdString(detail ? title + ". " + *detail : title));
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
    HomeRedraw(QWidget& owner, unsigned everything, std::function<void(unsigned)> redraw)
        : QObject(&owner)
        , m_owner(owner)
        , m_redraw(std::move(redraw))
        , m_dirty(everything)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { run(); });
        owner.installEventFilter(this);
    }

    void schedule(unsigned parts)
    {
        m_dirty |= parts;
        if (!m_owner.isVisible() || m_timer.isActive())
            return;
        const bool quiet = !m_lastRun.isValid() || m_lastRun.elapsed() >= interval;
        m_timer.start(quiet ? 0 : static_cast<int>(interval - m_lastRun.elapsed()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_owner && event->type() == QEvent::Show && m_dirty && !m_timer.isActive())
            m_timer.start(0);
        return false;
    }

private:
    static constexpr qint64 interval = 100; // milliseconds

    void run()
    {
        if (!m_owner.isVisible() || !m_dirty)
            return;
        const unsigned parts = m_dirty;
        m_dirty = 0;
        m_lastRun.start();
        m_redraw(parts);
    }

    QWidget& m_owner;
    std::function<void(unsigned)> m_redraw;
    QTimer m_timer;
    QElapsedTimer m_lastRun; // invalid until the first redraw
    unsigned m_dirty;        // drawn first when first shown
};

} // namespace

void followHomeModel(AppModel& model, QWidget& owner, const std::vector<HomeChange>& changes,
                     std::function<void(unsigned)> redraw)
{
    unsigned everything = 0;
    for (const HomeChange& change : changes)
        everything |= change.parts;
    auto* follower = new HomeRedraw(owner, everything, std::move(redraw));
    for (const HomeChange& change : changes)
        QObject::connect(&model, change.signal, follower,
                         [follower, parts = change.parts] { follower->schedule(parts); });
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
