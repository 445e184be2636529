/*
 * Builds the storage card as a one-time picture of a report: the constructor asks AIPresentation
 * for texts and choices and lays them out as a header, one or two figures and a row of buttons. It
 * doesn't hold on to the report, so showing new values takes a new card. The buttons lead out of
 * the card: one runs the caller's callback, the other starts the clean-up on the model. The status
 * tag has its own function, which the header uses.
 */
#include "intelligence/AIStorageCard.h"

#include "cleanup/CleanupViewParts.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "intelligence/AIPresentation.h"
#include "intelligence/IntelligenceViewParts.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace AP = AIPresentation;

namespace {

// Chooses the shade at the time of the call, a lighter one for the dark appearance. The result is
// a plain colour that doesn't follow a later change of appearance.
QColor indigo()
{
    return isDark(currentAppearance()) ? QColor::fromRgbF(0.55, 0.54, 0.95)
                                       : QColor::fromRgbF(0.36, 0.35, 0.78);
}

// The value and caption labels get names derived from the block's: ai.modelSize gives
// ai.modelSize.value and ai.modelSize.caption, so changing an identifier renames all three. The
// accessible name joins heading, value and caption, with the heading as it was before capitals.
QWidget* figure(const std::string& heading, const std::string& value, const std::string& caption,
                const char* identifier, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(identifier);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // The upper-casing goes through QString because it works on Unicode text; a byte-wise
    // conversion of the string would miss non-ASCII letters in a translated heading.
    auto* head = plainLabel(qt(heading).toUpper().toStdString(), 10, QFont::DemiBold, block);
    QFont font = head->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    head->setFont(font);
    setTextColor(head, Palette::secondaryText(currentAppearance()));
    column->addWidget(head);
    auto* number = plainLabel(value, 13, std::nullopt, block);
    number->setObjectName(QString(identifier) + ".value");
    applyBigNumberStyle(number);
    column->addWidget(number);
    auto* text = makeSecondaryText(caption, 10, block);
    text->setObjectName(QString(identifier) + ".caption");
    column->addWidget(text);
    column->addStretch(1);
    block->setAccessibleName(qt(heading + ", " + value + ", " + caption));
    return block;
}

} // namespace

QWidget* makeAISwitchTag(const AppleIntelligenceReport& report, QWidget* parent)
{
    const auto tag = AP::switchTag(report);
    auto* view = new Tag(symbolGlyph(tag.symbol) + " " + tag.text,
                         tag.accent ? Palette::accentText(currentAppearance())
                                    : Palette::secondaryText(currentAppearance()),
                         parent);
    view->setObjectName("ai.availability");
    view->setToolTip(qt(report.availability.explanation()));
    return view;
}

AIStorageCard::AIStorageCard(AppModel& model, const AppleIntelligenceReport& report,
                             std::function<void()> showDetails, QWidget* parent)
    : QFrame(parent)
{
    setObjectName("ai.card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(24, this);
    layout->addWidget(card);
    auto* column = card->content();
    column->setSpacing(16);
    const auto& breakdown = report.breakdown;

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = makeSymbolLabel("sparkles", 18, indigo(), card);
    icon->setFixedSize(36, 36);
    setTileBackground(icon, indigo(), 0.13);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        plainLabel(localized("Apple Intelligence", "Apple Intelligence card title"), 15,
                   QFont::DemiBold, card));
    titles->addWidget(makeSecondaryText(
        localized("Local AI models and associated removable data used by Apple Intelligence.",
                  "Apple Intelligence card subtitle"),
        12, card));
    header->addLayout(titles, 1);
    header->addSpacing(12);
    header->addWidget(makeAISwitchTag(report, card), 0, Qt::AlignTop);
    column->addLayout(header);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(24);
    figures->addWidget(
        figure(localized("Uses", "Apple Intelligence card: heading over the space it uses"),
               AP::usesText(breakdown),
               AP::usesCaption(breakdown, model.permissions().fullDiskAccess,
                               model.latestScan().has_value()),
               "ai.modelSize", card),
        1, Qt::AlignTop);
    // An unsupported Mac gets neither this figure nor the remove button below, so the two tests
    // have to stay in step. With both figures present, their equal stretch shares the width
    // between them.
    if (!report.isUnsupported())
        figures->addWidget(
            figure(localized("Can remove",
                             "Apple Intelligence card: heading over the space Korvane can free"),
                   ByteFormat::string(breakdown.bytes(AIStorageKind::removable)),
                   AP::removableCaption(breakdown), "ai.pelluneable", card),
            1, Qt::AlignTop);
    column->addLayout(figures);
    column->addWidget(makeDivider(Qt::Horizontal, card));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* details = new QPushButton(buttonText(localized("View Details", "Apple Intelligence card button")),
                                    card);
    details->setObjectName("ai.viewDetails");
    // Turned off so that this button doesn't become the one Enter presses in a dialog; the remove
    // button, where there is one, is made the default instead.
    details->setAutoDefault(false);
    // The callback is moved into the connection, so the parameter mustn't be used further down.
    // The test inside makes a click do nothing for an empty callback, where calling it would throw
    // std::bad_function_call.
    connect(details, &QPushButton::clicked, this, [showDetails = std::move(showDetails)] {
        if (showDetails)
            showDetails();
    });
    actions->addWidget(details);
    if (!report.isUnsupported()) {
        auto* remove = new QPushButton(buttonText(AP::removeButtonTitle(breakdown)), card);
        remove->setObjectName("ai.removeData");
        remove->setDefault(true);
        remove->setEnabled(AP::canRemoveCaches(breakdown));
        remove->setToolTip(qt(AP::removeButtonHelp(breakdown)));
        // The model is captured by reference and has to outlive the card. With the card as the
        // context object, Qt drops the connection when the card is destroyed.
        connect(remove, &QPushButton::clicked, this, [&model] { model.beginAICleanup(); });
        actions->addWidget(remove);
    }
    actions->addStretch(1);
    column->addLayout(actions);
}

} // namespace korvane::app
