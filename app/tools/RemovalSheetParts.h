#pragma once

// What the largest-file and duplicate removal sheets share: the removal
// method controls (the picker, and with permanent deletion the warning and
// the typed confirmation), and the small pieces their stages are made of.
// The controls keep no state: they show the flow's values and hand every
// edit to the sheet, which writes it through the model.

#include "records/RemovalMethod.h"

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class RemovalMethodControls : public QWidget {
public:
    RemovalMethodControls(RemovalMethod method, std::function<void(RemovalMethod)> chooseMethod,
                          std::function<void(std::string)> typeConfirmation,
                          QWidget* parent = nullptr);

    // Shows what the flow holds now; the field keeps its cursor when the
    // text is already the one shown.
    void showConfirmation(const std::string& typed);
    QLineEdit* confirmationField() const { return m_field; }

private:
    QLineEdit* m_field = nullptr;
};

// A secondary-coloured wrapping label.
QLabel* removalSecondaryLabel(const std::string& text, double size, QWidget* parent);
// A 1-px line across the sheet.
QWidget* removalDivider(QWidget* parent);
// A stage's container: fixed size, named, its layout returned.
QWidget* removalStage(const char* name, QSize size, int spacing, const QMargins& margins,
                      QVBoxLayout** layout, QWidget* parent);
// The success check or the amber triangle of a done stage, 42 px.
QWidget* removalOutcomeIcon(bool succeeded, QWidget* parent);
// The prominent confirm button (the default of the sheet).
QPushButton* removalConfirmButton(const std::string& title, const char* name, QWidget* parent);

} // namespace korvane::app
