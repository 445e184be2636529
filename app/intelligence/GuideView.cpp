#include "intelligence/GuideView.h"

#include "cleanup/CleanupViewParts.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/GuideStepView.h"
#include "intelligence/IntelligenceViewParts.h"
#include "intelligence/QRSheet.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace GP = GuidePresentation;

namespace {

// A symbol in front of a wrapping text, both at `size`.
QWidget* guideSymbolText(const std::string& symbol, const QColor& tint, const std::string& text,
                    double size, bool selectable, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(makeSymbolLabel(symbol, size, tint, row), 0, Qt::AlignTop);
    auto* label = makeWrappingText(text, size, std::nullopt, row);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(label, 1, Qt::AlignTop);
    return row;
}

} // namespace

GuideView::GuideView(AppModel& model, std::string guideID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_guideID(std::move(guideID))
{
    setObjectName("guide");
    chooseSaveLocation = GuideOutput::fileDialogChooser();
    presentSaveError = GuideOutput::messageBoxPresenter();
    printGuide = [this](const RecoveryGuide& guide) { GuideOutput::print(this, guide); };
    showQR = [this](const std::string& text) { presentQRSheet(*this, text); };
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&AppModel::pendingRecoveryChanged, &AppModel::recoveryComparisonChanged,
                        &AppModel::aiReportChanged, &AppModel::aiFactsChanged,
                        &AppModel::systemChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    refresh();
}

void GuideView::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void GuideView::refresh()
{
    m_pending = false;
    m_guide = GP::guide(m_model, m_guideID);
    // What the page shows: the guide (its date is only printed), the
    // pending comparison and its result. A change of anything else, or a new
    // guide that reads the same, leaves the page and its scroll position be.
    Shown shown{m_guide, m_model.pendingRecovery().has_value(), m_model.recoveryComparison()};
    if (shown.guide)
        shown.guide->generatedAt = {};
    if (m_body && shown == m_shown)
        return;
    m_shown = std::move(shown);
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    setWindowTitle(m_guide ? qt(m_guide->title) : QString()); // the window's title over this page
    if (!m_guide) {
        m_body = makeUnavailableView(
            "list.bullet.clipboard", localized("Guide not available", "Guide page: unknown guide"),
            localized("This version of Korvane has no guide for this item.",
                      "Guide page: unknown guide"),
            this);
        m_body->setObjectName("guide.unavailable");
        m_root->addWidget(m_body);
        return;
    }
    const RecoveryGuide& guide = *m_guide;
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar(guide, m_body));

    auto* page = new Page(780, 24, m_body);
    page->setObjectName("guide.page");
    QWidget* content = page->content()->parentWidget();
    page->content()->addWidget(widthStrut(780, content));
    page->content()->addWidget(makeHeader(guide, content));
    if (!guide.applicability.applicable) {
        auto* card = new Card(16, content);
        card->setObjectName("guide.notApplicable");
        card->content()->addWidget(makeUnavailableView(
            "checkmark.circle", localized("Nothing to remove", "Guide page: the guide doesn't apply"),
            guide.applicability.reason, card));
        page->content()->addWidget(card);
    } else {
        page->content()->addWidget(makeContent(guide, content));
        if (guide.requiresRecovery && m_model.recoveryComparison())
            page->content()->addWidget(makeComparisonCard(*m_model.recoveryComparison(), content));
    }
    page->content()->addStretch(1);
    column->addWidget(page, 1);
    m_root->addWidget(m_body);
}

QWidget* GuideView::makeToolbar(const RecoveryGuide& guide, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName("guide.toolbar");
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(24, 8, 24, 0);
    line->setSpacing(8);
    line->addStretch(1);
    const auto button = [&](const std::string& symbol, const std::string& title,
                            const char* identifier, std::function<void()> action) {
        auto* b = new QPushButton(buttonText(symbolGlyph(symbol) + "  " + title), bar);
        if (identifier)
            b->setObjectName(identifier);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(action));
        line->addWidget(b);
        return b;
    };
    auto* print = button("printer", localized("Print", "Guide toolbar button"), "guide.print",
                         [this, guide] {
                             if (printGuide)
                                 printGuide(guide);
                         });
    print->setObjectName("guide.print");
    button("arrow.down.doc", localized("Save as PDF", "Guide toolbar button"), "guide.savePDF",
           [this, guide] {
               GuideOutput::saveAsPDF(this, m_model, guide, chooseSaveLocation, presentSaveError);
           });
    button("qrcode", localized("QR Code", "Guide toolbar button"), "guide.qr", [this, guide] {
        if (showQR)
            showQR(guide.qrText());
    });
    return bar;
}

QWidget* GuideView::makeHeader(const RecoveryGuide& guide, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName("guide.header");
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    const QColor blue = Palette::statusBlue();
    auto* icon = makeSymbolLabel(
        guide.requiresRecovery ? "wrench.and.screwdriver" : "list.bullet.clipboard", 17, blue,
        header);
    icon->setFixedSize(48, 48);
    setTileBackground(icon, blue, 0.12);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = plainLabel(guide.title, 17, QFont::DemiBold, header);
    title->setObjectName("guide.title");
    title->setWordWrap(true);
    texts->addWidget(title);
    if (!guide.summary.empty()) {
        auto* summary = makeSecondaryText(guide.summary, 12, header);
        summary->setObjectName("guide.summary");
        texts->addWidget(summary);
    }
    line->addLayout(texts, 1);
    return header;
}

QWidget* GuideView::makeContent(const RecoveryGuide& guide, QWidget* parent)
{
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const auto secondary = Palette::secondaryText(currentAppearance());

    auto* before = new GroupedSection(
        localized("Before you start", "Guide: heading of the first section"), std::nullopt,
        std::nullopt,
        localized("Korvane explains each step; you perform it. Nothing here runs automatically.",
                  "Guide: footer of the first section"),
        nullptr, content);
    before->setObjectName("guide.beforeYouStart");
    before->addRow(insetRow(makeWrappingText(guide.whyManual, 13), 16, 12));
    for (const auto& disclaimer : guide.disclaimers) {
        auto* row = guideSymbolText("exclamationmark.triangle", Palette::amberText(currentAppearance()),
                               disclaimer, 12, false, nullptr);
        row->setObjectName("guide.disclaimer");
        before->addRow(insetRow(row, 16, 10));
    }
    if (guide.requiresRecovery)
        before->addRow(insetRow(makeComparisonRow(nullptr), 16, 12));
    column->addWidget(before);

    auto* steps = new GroupedSection(
        localized("Steps", "Guide: heading over the numbered steps"), std::nullopt, std::nullopt,
        std::nullopt, nullptr, content);
    steps->setObjectName("guide.steps");
    for (const auto& step : guide.steps)
        steps->addRow(insetRow(new GuideStepView(step), 16, 16));
    column->addWidget(steps);

    if (!guide.abortInstructions.empty() || !guide.undoInstructions.empty()) {
        auto* stopping = new GroupedSection(
            localized("Stopping and undoing", "Guide: heading of the section on stopping"),
            std::nullopt, std::nullopt, std::nullopt, nullptr, content);
        stopping->setObjectName("guide.abort");
        for (const auto& instruction : guide.abortInstructions)
            stopping->addRow(
                insetRow(guideSymbolText("hand.raised", secondary, instruction, 12, false, nullptr), 16,
                          10));
        for (const auto& instruction : guide.undoInstructions)
            stopping->addRow(insetRow(
                guideSymbolText("arrow.uturn.backward", secondary, instruction, 12, true, nullptr), 16,
                10));
        column->addWidget(stopping);
    }
    return content;
}

QWidget* GuideView::makeComparisonRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName("guide.comparisonRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    QPointer<AppModel> model(&m_model);
    if (!m_model.pendingRecovery()) {
        line->addWidget(makeSecondaryText(localized("Korvane can remember your free space now and "
                                                    "compare when you're back.",
                                                    "Guide: the Recovery comparison offer"),
                                          12, row),
                        1);
        auto* ready = new QPushButton(buttonText(localized("I'm Ready", "Guide: start the comparison")),
                                      row);
        ready->setObjectName("guide.prepare");
        ready->setDefault(true);
        connect(ready, &QPushButton::clicked, this, [model] {
            ModelTask::start([model](std::stop_token) -> QCoro::Task<> {
                if (model)
                    co_await model->startRecoveryComparison();
            });
        });
        line->addWidget(ready, 0, Qt::AlignVCenter);
    } else {
        auto* pending = guideSymbolText("checkmark.circle", Palette::greenText(currentAppearance()),
                                   localized("Korvane will compare free space when you return.",
                                             "Guide: a Recovery comparison is pending"),
                                   12, false, row);
        pending->setObjectName("guide.pending");
        line->addWidget(pending, 1);
        auto* cancel = new QPushButton(buttonText(localized("Cancel", "Button")), row);
        cancel->setObjectName("guide.cancelComparison");
        connect(cancel, &QPushButton::clicked, this, [model] {
            ModelTask::start([model](std::stop_token) -> QCoro::Task<> {
                if (model)
                    co_await model->cancelRecoveryComparison();
            });
        });
        line->addWidget(cancel, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* GuideView::makeComparisonCard(const RecoveryComparison& comparison, QWidget* parent)
{
    auto* section = new GroupedSection(
        localized("Welcome back", "Guide: heading of the Recovery comparison"), std::nullopt,
        std::nullopt,
        localized("Space is released only after you delete the holding folder in /Users/Shared. "
                  "Korvane is watching for the models returning.",
                  "Guide: footer of the Recovery comparison"),
        nullptr, parent);
    section->setObjectName("guide.comparison");
    for (const auto& [label, value] : GP::comparisonRows(comparison))
        section->addRow(makeFactRow(label, value));
    return section;
}

} // namespace korvane::app
