#pragma once

// A switch whose change is an operation of the model (saving a login item,
// an alert, a watch): a click starts the operation with the wanted value;
// while it runs the switch shows what was asked, and when it ends the switch
// shows the model's value again, whether or not the operation changed it (a
// refused or failed save shows the old value). It keeps no state of its own:
// showModelValue() reads the model, and its owner calls it whenever the
// model's value may have changed.
//
// Main thread only.

#include <QCheckBox>
#include <functional>

namespace korvane::app {

class OperationSwitch : public QCheckBox {
public:
    // `start` begins the operation and calls `ended` once it is over (also
    // when it could not start); `ended` is harmless once the switch is gone.
    using Start = std::function<void(bool wanted, std::function<void()> ended)>;

    OperationSwitch(const QString& title, std::function<bool()> modelValue, Start start,
                    QWidget* parent = nullptr);

    // Shows the model's value now.
    void showModelValue();

private:
    std::function<bool()> m_modelValue;
    Start m_start;
};

} // namespace korvane::app
