#pragma once

// A place on a page for a part that is made from one value and has nothing to
// update in place: the part is made anew only when the value it shows changed,
// and the place is hidden while there is no value. Parts whose value stayed
// keep their widgets, with their focus and state. Main thread.

#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>

namespace korvane::app {

template <class V> class KeyedHolder : public QWidget {
public:
    explicit KeyedHolder(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        hide();
    }

    // Shows `make(value)`, made only when `value` differs from the value of
    // the part shown; hides the place without a value.
    void showValue(const std::optional<V>& value, const std::function<QWidget*(const V&)>& make)
    {
        if (value == m_value && (m_part || !value)) {
            setVisible(m_part != nullptr);
            return;
        }
        m_value = value;
        if (m_part) {
            m_layout->removeWidget(m_part);
            m_part->hide();
            m_part->deleteLater();
            m_part = nullptr;
        }
        if (value)
            m_part = make(*value);
        if (m_part)
            m_layout->addWidget(m_part);
        setVisible(m_part != nullptr);
    }

    QWidget* part() const { return m_part; }
    const std::optional<V>& value() const { return m_value; }

private:
    QVBoxLayout* m_layout;
    QWidget* m_part = nullptr;
    std::optional<V> m_value;
};

} // namespace korvane::app
