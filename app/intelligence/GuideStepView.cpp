#include "intelligence/GuideStepView.h"

#include "cleanup/CleanupViewParts.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/IntelligenceViewParts.h"
#include "support/Localized.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace GP = GuidePresentation;

namespace {

// The step number on a tinted circle.
class NumberBadge : public QLabel {
public:
    NumberBadge(int number, QWidget* parent)
        : QLabel(QString::number(number), parent)
    {
        setObjectName("guide.stepNumber");
        QFont font = TextScale::font(12, QFont::Bold);
        font.setStyleHint(QFont::Monospace);
        setFont(font);
        setAlignment(Qt::AlignCenter);
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        painter.end();
        QLabel::paintEvent(event);
    }
};

// "Label: value" with the label in medium weight, the value regular.
QLabel* explanationLine(const std::string& label, const std::string& value, QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setTextFormat(Qt::RichText);
    line->setText("<span style=\"font-weight:500\">" + qt(label).toHtmlEscaped() + "</span>" +
                  qt(value).toHtmlEscaped());
    line->setFont(TextScale::font(10));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(line, Palette::secondaryText(currentAppearance()));
    return line;
}

QWidget* commandBlock(const GuideCommand& command, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName("guide.command");
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* box = new QFrame(block);
    box->setObjectName("guide.commandBox");
    QColor fill = Palette::primaryText(currentAppearance());
    fill.setAlphaF(0.05);
    box->setStyleSheet(QString("#guide\\.commandBox { background: rgba(%1,%2,%3,%4); "
                               "border-radius: 8px; }")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue())
                           .arg(fill.alphaF()));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);
    auto* text = new QLabel(qt(command.text), box);
    text->setObjectName("guide.commandText");
    text->setTextFormat(Qt::PlainText);
    text->setFont(monospacedFont(TextScale::font(12)));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text, 1, Qt::AlignTop);
    auto* copy = new QToolButton(box);
    copy->setObjectName("guide.copyCommand");
    copy->setAutoRaise(true);
    copy->setText(qt(symbolGlyph("doc.on.doc")));
    const QString copyLabel = qt(localized("Copy command", "Guide: the copy button's help"));
    copy->setToolTip(copyLabel);
    copy->setAccessibleName(copyLabel);
    QObject::connect(copy, &QToolButton::clicked, copy,
                     [text = command.text] { copyCommand(text); });
    line->addWidget(copy, 0, Qt::AlignTop);
    column->addWidget(box);

    column->addWidget(explanationLine(GP::whatItDoesLabel(), command.explanation, block));
    column->addWidget(explanationLine(GP::expectedResultLabel(), command.expectedResult, block));
    column->addWidget(explanationLine(GP::ifItFailsLabel(), command.ifItFails, block));

    const auto appearance = currentAppearance();
    auto* tag = new Tag(symbolGlyph(command.changesFiles ? "pencil" : "eye") + " " +
                            GP::commandTag(command.changesFiles),
                        command.changesFiles ? Palette::amberText(appearance)
                                             : Palette::secondaryText(appearance),
                        block);
    tag->setObjectName("guide.commandTag");
    column->addWidget(tag, 0, Qt::AlignLeft);
    return block;
}

} // namespace

GuideStepView::GuideStepView(const GuideStep& step, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("guide.step");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new NumberBadge(step.number, this), 0, Qt::AlignTop);
    auto* title = plainLabel(step.title, 12, QFont::DemiBold, this);
    title->setObjectName("guide.stepTitle");
    title->setWordWrap(true);
    header->addWidget(title, 1);
    if (step.kind == GuideStep::Kind::afterReturn) {
        auto* tag = new Tag(symbolGlyph("arrow.clockwise") + " " +
                                localized("After restarting",
                                          "Guide: tag on a step done after restarting the Mac"),
                            Palette::secondaryText(currentAppearance()), this);
        tag->setObjectName("guide.afterRestarting");
        header->addWidget(tag, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    auto* body = makeWrappingText(step.body, 12, std::nullopt, this);
    body->setObjectName("guide.stepBody");
    column->addWidget(body);
    for (const auto& command : step.commands)
        column->addWidget(commandBlock(command, this));
    if (step.abortNote) {
        auto* note = makeSecondaryText(symbolGlyph("hand.raised") + " " + *step.abortNote, 10, this);
        note->setObjectName("guide.stepAbortNote");
        column->addWidget(note);
    }
    setAccessibleName(qt(std::to_string(step.number) + ". " + step.title));
}

void copyCommand(const std::string& text)
{
    // A fresh mime object holds only the plain text, so nothing of the
    // clipboard's earlier content in any other type stays.
    auto* data = new QMimeData;
    data->setText(qt(text));
    QApplication::clipboard()->setMimeData(data);
}

} // namespace korvane::app
