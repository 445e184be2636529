#include "settings/SettingsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

SettingsForm::SettingsForm(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingsForm::rebuildNow(std::function<void(QVBoxLayout*)> build)
{
    m_pending = nullptr;
    // A control keeps the keyboard focus and the column its scroll position
    // across a rebuild: the control with the same identifier takes it back.
    // Rows repeat identifiers (one switch per drive): the n-th of its name.
    QWidget* focused = QApplication::focusWidget();
    const QString focusedName = focused && m_content && m_content->isAncestorOf(focused)
                                    ? focused->objectName()
                                    : QString();
    const qsizetype focusedIndex =
        focusedName.isEmpty() ? -1 : m_content->findChildren<QWidget*>(focusedName).indexOf(focused);
    const int scrolled = verticalScrollBar()->value();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(20);
    build(column);
    column->addStretch(1);
    // The old rows may hold the control whose signal asked for this: deleted later.
    if (QWidget* old = takeWidget())
        old->deleteLater();
    setWidget(content);
    m_content = content;
    if (focusedIndex >= 0)
        if (const auto again = content->findChildren<QWidget*>(focusedName);
            focusedIndex < again.size())
            again[focusedIndex]->setFocus(Qt::OtherFocusReason);
    if (scrolled > 0) {
        content->adjustSize();
        verticalScrollBar()->setValue(scrolled);
    }
}

void SettingsForm::rebuild(std::function<void(QVBoxLayout*)> build)
{
    const bool scheduled = static_cast<bool>(m_pending);
    m_pending = std::move(build);
    if (scheduled)
        return; // the latest state wins
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuildNow(m_pending);
    });
}

void SettingsForm::present(std::function<void(QVBoxLayout*)> build, bool now)
{
    if (now)
        rebuildNow(std::move(build));
    else
        rebuild(std::move(build));
}

QLabel* helpText(const std::string& text)
{
    auto* label = plainLabel(text, 10);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    label->setContentsMargins(16, 0, 16, 8);
    return label;
}

QWidget* controlRow(const std::string& title, QWidget* control, const std::string& identifier)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto* label = plainLabel(title, 13);
    line->addWidget(label, 1);
    if (control) {
        control->setParent(row);
        if (!identifier.empty())
            control->setObjectName(QString::fromStdString(identifier));
        control->setAccessibleName(QString::fromStdString(title));
        line->addWidget(control);
    }
    row->setMinimumHeight(38);
    return row;
}

QWidget* singleRow(QWidget* control)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    control->setParent(row);
    line->addWidget(control, 1);
    row->setMinimumHeight(38);
    return row;
}

GroupedSection* section(const std::optional<std::string>& title,
                        const std::optional<std::string>& footer)
{
    return new GroupedSection(title, std::nullopt, std::nullopt, footer);
}

QCheckBox* switchControl(const std::string& title, bool on, const std::string& identifier,
                         std::function<void(bool)> changed)
{
    auto* box = new QCheckBox(QString::fromStdString(title));
    box->setObjectName(QString::fromStdString(identifier));
    box->setChecked(on);
    // A person's click, not a value the form shows.
    QObject::connect(box, &QCheckBox::clicked, box, [changed = std::move(changed)](bool value) {
        if (changed)
            changed(value);
    });
    return box;
}

} // namespace korvane::app
