#include "tools/RemovalSheetParts.h"

#include "components/ProminentButton.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "support/Localized.h"
#include "tools/RemovalTexts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

RemovalMethodControls::RemovalMethodControls(RemovalMethod method,
                                             std::function<void(RemovalMethod)> chooseMethod,
                                             std::function<void(std::string)> typeConfirmation,
                                             QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The picker: its title beside two segments.
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("removal.method"));
    picker->setAccessibleName(qt(localized("Removal method", "Removal method picker")));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(plainLabel(localized("Removal method", "Removal method picker"), 13,
                              std::nullopt, picker));
    row->addSpacing(12);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (const RemovalMethod each : {RemovalMethod::trash, RemovalMethod::permanent}) {
        auto* segment = new QPushButton(buttonText(title(each)), picker);
        segment->setCheckable(true);
        segment->setChecked(each == method);
        segment->setAutoDefault(false);
        segment->setObjectName(qt("removal.method." + std::string(rawValue(each))));
        group->addButton(segment);
        row->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [chooseMethod, each, method] {
            if (each != method) {
                chooseMethod(each);
            }
        });
    }
    row->addStretch(1);
    layout->addWidget(picker);

    if (isPermanent(method)) {
        auto* warning = new InlineNotice(InlineNotice::Style::failure, permanentWarningTitle(),
                                         permanentWarningMessage(), std::nullopt, {}, this);
        warning->setObjectName(QStringLiteral("removal.permanentWarning"));
        layout->addWidget(warning);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("removal.permanentConfirmation"));
        m_field->setPlaceholderText(qt(confirmationPlaceholder()));
        connect(m_field, &QLineEdit::textEdited, this,
                [typeConfirmation](const QString& text) { typeConfirmation(text.toStdString()); });
        layout->addWidget(m_field);
    } else {
        QLabel* note = removalSecondaryLabel(removalMethodNote(), 10, this);
        note->setObjectName(QStringLiteral("removal.trashNote"));
        layout->addWidget(note);
    }
}

void RemovalMethodControls::showConfirmation(const std::string& typed)
{
    if (m_field && m_field->text() != qt(typed)) {
        m_field->setText(qt(typed));
    }
}

QLabel* removalSecondaryLabel(const std::string& text, double size, QWidget* parent)
{
    QLabel* label = plainLabel(text, size, std::nullopt, parent);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QWidget* removalDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::cardBorder(currentAppearance()));
    line->setPalette(colours);
    return line;
}

QWidget* removalStage(const char* name, QSize size, int spacing, const QMargins& margins,
                      QVBoxLayout** layout, QWidget* parent)
{
    auto* stage = new QWidget(parent);
    stage->setObjectName(QString::fromLatin1(name));
    stage->setFixedSize(size);
    auto* column = new QVBoxLayout(stage);
    column->setSpacing(spacing);
    column->setContentsMargins(margins);
    *layout = column;
    return stage;
}

QWidget* removalOutcomeIcon(bool succeeded, QWidget* parent)
{
    QLabel* icon = plainLabel(symbolGlyph(succeeded ? "checkmark.circle.fill"
                                                    : "exclamationmark.triangle.fill"),
                              42, std::nullopt, parent);
    // A fixed size: the symbol does not grow with the text scale.
    QFont font = icon->font();
    font.setPixelSize(42);
    icon->setFont(font);
    icon->setAlignment(Qt::AlignCenter);
    setTextColor(icon, succeeded ? Palette::greenText(currentAppearance())
                                 : Palette::amberText(currentAppearance()));
    icon->setObjectName(QString::fromLatin1(succeeded ? "removal.icon.succeeded"
                                                      : "removal.icon.attention"));
    return icon;
}

QPushButton* removalConfirmButton(const std::string& title, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(title), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefault(true);
    applyProminentButtonStyle(*button);
    button->setAutoDefault(true);
    return button;
}

} // namespace korvane::app
