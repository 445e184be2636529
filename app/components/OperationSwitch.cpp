#include "components/OperationSwitch.h"

#include <QPointer>

namespace korvane::app {

OperationSwitch::OperationSwitch(const QString& title, std::function<bool()> modelValue,
                                 Start start, QWidget* parent)
    : QCheckBox(title, parent)
    , m_modelValue(std::move(modelValue))
    , m_start(std::move(start))
{
    showModelValue();
    // Only a person's click starts the operation; showing a value does not.
    connect(this, &QCheckBox::clicked, this, [this](bool wanted) {
        QPointer<OperationSwitch> self(this);
        const auto ended = [self] {
            if (self)
                self->showModelValue();
        };
        if (m_start)
            m_start(wanted, ended);
        else
            ended();
    });
}

void OperationSwitch::showModelValue()
{
    setChecked(m_modelValue && m_modelValue());
}

} // namespace korvane::app
