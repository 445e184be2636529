#include "intelligence/AICleanupSheet.h"

#include "cleanup/CleanupViewParts.h"
#include "components/ProminentButton.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "intelligence/AIPresentation.h"
#include "intelligence/AITechnicalDetails.h"
#include "intelligence/IntelligenceViewParts.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "window/DetailPages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace AP = AIPresentation;
using Phase = AICleanupFlow::Stage::Phase;

namespace {

// A scroll area over a leading column, a divider and a bar below.
struct SheetFrame {
    QWidget* root;
    QVBoxLayout* content;
    QHBoxLayout* bar;
};

SheetFrame scrollingFrame(QWidget* parent, int spacing)
{
    auto* root = new QWidget(parent);
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(root);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    outer->addWidget(makeDivider(Qt::Horizontal, root));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(12);
    outer->addLayout(bar);
    return {root, column, bar};
}

QLabel* sheetHeadline(const std::string& symbol, const QColor& tint, const std::string& text,
                      QWidget* parent)
{
    auto* label = plainLabel(symbolGlyph(symbol) + "  " + text, 17, QFont::DemiBold, parent);
    label->setWordWrap(true);
    // The symbol takes the tint, the text stays in the primary colour.
    label->setTextFormat(Qt::RichText);
    label->setText(QString("<span style=\"color:%1\">%2</span>&nbsp;&nbsp;%3")
                       .arg(tint.name(), qt(symbolGlyph(symbol)).toHtmlEscaped(),
                            qt(text).toHtmlEscaped()));
    label->setAccessibleName(qt(text));
    return label;
}

} // namespace

AICleanupSheet::AICleanupSheet(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("aiCleanup.sheet");
    setFixedSize(sheetWidth, sheetHeight);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&AppModel::aiCleanupChanged, &AppModel::aiFactsChanged,
                        &AppModel::systemChanged, &AppModel::showsRecoveryGuideChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { scheduleRefresh(); });
    refresh();
}

void AICleanupSheet::cancelSheet()
{
    const auto& flow = m_model.aiCleanup();
    if (!flow)
        return;
    if (!AP::allowsDismissal(flow->stage.phase)) {
        const auto working = AP::workingStage(flow->stage);
        if (!working || !working->cancelTitle)
            return; // caches being moved: nothing stops them
    }
    m_model.cancelAICleanup();
}

void AICleanupSheet::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void AICleanupSheet::refresh()
{
    m_pending = false;
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    const auto& flow = m_model.aiCleanup();
    if (!flow)
        return;
    switch (flow->stage.phase) {
    case Phase::preparing:
    case Phase::measuring:
    case Phase::removing:
    case Phase::verifying:
        m_body = makeWorkingStage(this);
        break;
    case Phase::confirm:
        m_body = makeConfirmStage(this);
        break;
    case Phase::finished:
        m_body = flow->stage.result ? makeResultStage(this) : makeFailedStage(this);
        break;
    case Phase::failed:
        m_body = makeFailedStage(this);
        break;
    }
    m_root->addWidget(m_body);
}

QWidget* AICleanupSheet::makeWorkingStage(QWidget* parent)
{
    const auto working = AP::workingStage(m_model.aiCleanup()->stage);
    auto* root = new QWidget(parent);
    root->setObjectName("aiCleanup.working");
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(16);
    body->addStretch(1);
    auto* progress = new QProgressBar(root);
    progress->setObjectName("aiCleanup.progress");
    progress->setTextVisible(false);
    if (working->progress) {
        progress->setRange(0, 1000);
        progress->setValue(static_cast<int>(*working->progress * 1000 + 0.5));
        progress->setFixedWidth(320);
    } else {
        progress->setRange(0, 0);
        progress->setFixedWidth(160);
    }
    body->addWidget(progress, 0, Qt::AlignHCenter);
    auto* title = plainLabel(working->title, 13, QFont::Bold, root);
    title->setObjectName("aiCleanup.workingTitle");
    body->addWidget(title, 0, Qt::AlignHCenter);
    auto* detail = makeSecondaryText(working->detail, 12, root);
    detail->setAlignment(Qt::AlignHCenter);
    body->addWidget(detail, 0, Qt::AlignHCenter);
    body->addStretch(1);
    outer->addLayout(body, 1);
    outer->addWidget(makeDivider(Qt::Horizontal, root));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->addStretch(1);
    if (working->cancelTitle) {
        auto* cancel = new QPushButton(buttonText(*working->cancelTitle), root);
        cancel->setObjectName("aiCleanup.cancelWork");
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelAICleanup(); });
        bar->addWidget(cancel);
    } else {
        auto* note = makeSecondaryText(localized("This takes a moment and can't be interrupted "
                                                 "halfway.",
                                                 "Apple Intelligence clean-up while caches move"),
                                       10, root);
        note->setObjectName("aiCleanup.uninterruptible");
        bar->addWidget(note);
    }
    outer->addLayout(bar);
    return root;
}

QWidget* AICleanupSheet::makeConfirmStage(QWidget* parent)
{
    const AICleanupFlow& flow = *m_model.aiCleanup();
    const auto blockers = m_model.aiCleanupBlockers();
    SheetFrame frame = scrollingFrame(parent, 24);
    frame.root->setObjectName("aiCleanup.confirmStage");
    QWidget* content = frame.content->parentWidget();
    const auto secondary = Palette::secondaryText(currentAppearance());

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = plainLabel(localized("Remove Apple Intelligence Caches", "Sheet title"), 17,
                             QFont::DemiBold, content);
    title->setObjectName("aiCleanup.title");
    header->addWidget(title);
    header->addWidget(makeSecondaryText(
        m_model.services().isDemo
            ? localized("Demo Mode: nothing on this Mac will change.",
                        "Apple Intelligence clean-up in Demo Mode")
            : localized("Check what will happen. Nothing is removed until you confirm.",
                        "Apple Intelligence clean-up subtitle"),
        13, content));
    frame.content->addLayout(header);
    frame.content->addWidget(makeSwitchStep(content));

    const auto entries = flow.measuredEntries();
    auto* items = new GroupedSection(
        localized("2. Move these caches to the Trash",
                  "Remove Apple Intelligence Caches: the second step"),
        localized("Apple Intelligence rebuilds them if it needs them. You can put them back from "
                  "the Trash until you empty it.",
                  "Remove Apple Intelligence Caches: the second step"),
        std::nullopt, std::nullopt, nullptr, content);
    items->setObjectName("aiCleanup.items");
    for (const auto& entry : entries) {
        auto* row = new QWidget;
        row->setObjectName("aiCleanup.item");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(plainLabel(entry.title, 13, std::nullopt, row));
        names->addWidget(makeSecondaryText(entry.detail, 10, row));
        line->addLayout(names, 1);
        line->addSpacing(12);
        auto* size = new BytesText(entry.bytes.value_or(0), false, row);
        size->setFont(TextScale::font(12));
        line->addWidget(size, 0, Qt::AlignTop);
        items->addRow(insetRow(row, 16, 10));
    }
    if (entries.size() >= 2) {
        auto* row = new QWidget;
        row->setObjectName("aiCleanup.total");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(plainLabel(localized("Total", "The sum of the sizes above"), 13,
                                   QFont::DemiBold, row));
        line->addStretch(1);
        auto* total = new BytesText(flow.totalBytes(), false, row);
        QFont font = total->font();
        font.setWeight(QFont::DemiBold);
        total->setFont(font);
        line->addWidget(total);
        items->addRow(insetRow(row, 16, 10));
    }
    if (entries.empty()) {
        auto* none = makeSecondaryText(localized("There are no Apple Intelligence caches to remove "
                                                 "right now.",
                                                 "Apple Intelligence clean-up: nothing to list"),
                                       13);
        none->setObjectName("aiCleanup.noItems");
        items->addRow(insetRow(none, 16, 10));
    }
    frame.content->addWidget(items);

    auto* kept = new GroupedSection(localized("Left as it is", "Apple Intelligence clean-up"),
                                    std::nullopt, std::nullopt, std::nullopt, nullptr, content);
    kept->setObjectName("aiCleanup.kept");
    kept->addRow(makeSettingsRow(symbolGlyph("gearshape"), secondary,
                     AP::leftAsItIsTitle(flow.breakdown, AIStorageKind::systemManaged,
                                         localized("Apple Intelligence models",
                                                   "Apple Intelligence clean-up: what stays")),
                     localized("macOS downloads, protects and removes these itself. No app can "
                               "remove them while your Mac is running.",
                               "Apple Intelligence clean-up: what stays"),
                     std::nullopt, nullptr),
                 50);
    kept->addRow(makeSettingsRow(symbolGlyph("lock.shield"), secondary,
                     AP::leftAsItIsTitle(flow.breakdown, AIStorageKind::protected_,
                                         localized("Siri, dictation and translation assets",
                                                   "Apple Intelligence clean-up: what stays")),
                     localized("Other macOS features use these.",
                               "Apple Intelligence clean-up: what stays"),
                     std::nullopt, nullptr),
                 50);
    kept->addRow(makeSettingsRow(symbolGlyph("person.badge.key"), secondary,
                                 localized("No administrator password needed",
                                           "Apple Intelligence clean-up: what stays"),
                                 localized("The caches belong to your user account, so Korvane "
                                           "doesn't ask for extra permissions.",
                                           "Apple Intelligence clean-up: what stays"),
                                 std::nullopt, nullptr),
                 50);
    frame.content->addWidget(kept);
    frame.content->addStretch(1);

    auto* cancel = new QPushButton(buttonText(localized("Cancel", "Button")), frame.root);
    cancel->setObjectName("aiCleanup.cancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelAICleanup(); });
    frame.bar->addWidget(cancel);
    frame.bar->addStretch(1);
    if (auto message = AP::blockerMessage(blockers)) {
        auto* text = makeSecondaryText(*message, 10, frame.root);
        text->setObjectName("aiCleanup.blocker");
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setMaximumWidth(330);
        frame.bar->addWidget(text, 1);
    }
    auto* confirm = new QPushButton(buttonText(AP::confirmButtonTitle(entries.size())), frame.root);
    confirm->setObjectName("aiCleanup.confirm");
    confirm->setDefault(true);
    applyProminentButtonStyle(*confirm);
    confirm->setEnabled(blockers.empty());
    connect(confirm, &QPushButton::clicked, this, [this] { m_model.confirmAICleanup(); });
    frame.bar->addWidget(confirm);
    return frame.root;
}

QWidget* AICleanupSheet::makeSwitchStep(QWidget* parent)
{
    const auto blockers = m_model.aiCleanupBlockers();
    auto* section = new GroupedSection(
        localized("1. Turn off Apple Intelligence",
                  "Remove Apple Intelligence Caches: the first step"),
        std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName("aiCleanup.switchStep");
    const auto secondary = Palette::secondaryText(currentAppearance());
    QPointer<AppModel> model(&m_model);
    const auto settingsButton = [&] {
        auto* button = new QPushButton(
            qt(localized("Open System Settings", "Button that opens the Apple Intelligence "
                                                 "settings")));
        button->setObjectName("aiCleanup.openSettings");
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [model] {
            if (model)
                model->openSystemSettings(appleIntelligenceSettingsAddress,
                                          appleIntelligenceSettingsName());
        });
        return button;
    };
    switch (AP::switchStepForm(blockers, m_model.aiFacts())) {
    case AP::SwitchStepForm::unsupported: {
        const auto blocker = std::ranges::find_if(blockers, [](const AICleanupBlocker& b) {
            return b.kind == AICleanupBlocker::Kind::unsupportedMac;
        });
        auto* row = makeSettingsRow(symbolGlyph("xmark.circle"), secondary,
                                    localized("Not available on this Mac",
                                              "Apple Intelligence clean-up: the first step"),
                                    blocker->reason, std::nullopt, nullptr);
        row->setObjectName("aiCleanup.unsupported");
        section->addRow(row, 50);
        break;
    }
    case AP::SwitchStepForm::stillEnabled: {
        auto* on = makeSettingsRow(symbolGlyph("exclamationmark.circle"), Palette::amber(currentAppearance()),
            localized("Apple Intelligence is on", "Apple Intelligence clean-up: the first step"),
            AICleanupBlocker::of(AICleanupBlocker::Kind::stillEnabled).message() + " " +
                localized("Apps can't change this setting for you.",
                          "Apple Intelligence clean-up: the first step"),
            std::nullopt, settingsButton());
        on->setObjectName("aiCleanup.stillOn");
        section->addRow(on, 50);
        auto* check = new QPushButton(buttonText(localized("Check Again", "Button that reads the setting "
                                                                  "again")));
        check->setObjectName("aiCleanup.checkAgain");
        check->setAutoDefault(false);
        connect(check, &QPushButton::clicked, this, [model] {
            ModelTask::start([model](std::stop_token) -> QCoro::Task<> {
                if (model)
                    co_await model->refreshAIStorage();
            });
        });
        section->addRow(makeSettingsRow(symbolGlyph("arrow.clockwise"), secondary,
                                        localized("Korvane checks again when you come back.",
                                                  "Apple Intelligence clean-up: the first step"),
                                        std::nullopt, std::nullopt, check),
                        50);
        break;
    }
    case AP::SwitchStepForm::cannotCheck: {
        auto* row = makeSettingsRow(symbolGlyph("questionmark.circle"), secondary,
            localized("Korvane can't check this setting on macOS %@",
                      "The placeholder is a macOS version, e.g. 27.1",
                      {m_model.system().osVersion}),
            localized("Turn off Apple Intelligence in System Settings, then confirm below. "
                      "Otherwise it rebuilds these caches straight away.",
                      "Apple Intelligence clean-up: the first step"),
            std::nullopt, settingsButton());
        row->setObjectName("aiCleanup.cannotCheck");
        section->addRow(row, 50);
        auto* confirmed = new QCheckBox(
            qt(localized("I've turned off Apple Intelligence", "Apple Intelligence clean-up")));
        confirmed->setObjectName("aiCleanup.confirmedOff");
        confirmed->setChecked(m_model.aiCleanup() && m_model.aiCleanup()->confirmedOff);
        connect(confirmed, &QCheckBox::toggled, this, [model](bool on) {
            if (!model || !model->aiCleanup())
                return;
            auto flow = *model->aiCleanup();
            flow.confirmedOff = on;
            model->setAiCleanup(std::move(flow));
        });
        section->addRow(insetRow(confirmed, 16, 10));
        break;
    }
    case AP::SwitchStepForm::off: {
        const bool notEligible = m_model.aiFacts() && m_model.aiFacts()->availability.kind ==
                                                          AIAvailability::Kind::deviceNotEligible;
        auto* row = makeSettingsRow(symbolGlyph("checkmark.circle"), Palette::statusGreen(),
            notEligible ? localized("Apple Intelligence isn't available on this Mac",
                                    "Apple Intelligence clean-up: the first step")
                        : localized("Apple Intelligence is off",
                                    "Apple Intelligence clean-up: the first step"),
            localized("Nothing to do here.", "Apple Intelligence clean-up: the first step"),
            std::nullopt, nullptr);
        row->setObjectName("aiCleanup.isOff");
        section->addRow(row, 50);
        break;
    }
    }
    return section;
}

QWidget* AICleanupSheet::makeResultStage(QWidget* parent)
{
    const AICleanupResult& result = *m_model.aiCleanup()->stage.result;
    SheetFrame frame = scrollingFrame(parent, 16);
    frame.root->setObjectName("aiCleanup.resultStage");
    QWidget* content = frame.content->parentWidget();
    const auto appearance = currentAppearance();
    const auto secondary = Palette::secondaryText(appearance);
    QPointer<AppModel> model(&m_model);

    const auto headline = AP::resultHeadline(result.completion);
    const QColor tint = headline.tint == AP::Headline::Tint::green   ? Palette::statusGreen()
                        : headline.tint == AP::Headline::Tint::amber ? Palette::amber(appearance)
                                                                     : secondary;
    auto* done = sheetHeadline(headline.symbol, tint, headline.text, content);
    done->setObjectName("aiCleanup.done");
    frame.content->addWidget(done);

    if (result.wasVerified) {
        auto* card = new Card(16, content);
        card->setObjectName("aiCleanup.measured");
        card->content()->setSpacing(12);
        auto* top = new QVBoxLayout;
        top->setSpacing(2);
        top->addWidget(makeSecondaryText(localized("Removed from Apple Intelligence caches",
                                                   "Apple Intelligence clean-up result"),
                                         10, card));
        auto* removed = plainLabel(ByteFormat::string(AP::removedBytes(result)), 13, std::nullopt,
                                   card);
        removed->setObjectName("aiCleanup.removedBytes");
        applyBigNumberStyle(removed);
        top->addWidget(removed);
        top->addWidget(makeSecondaryText(localized("Measured by scanning before and after the "
                                                   "cleanup.",
                                                   "Apple Intelligence clean-up result"),
                                         10, card));
        card->content()->addLayout(top);
        card->content()->addWidget(makeDivider(Qt::Horizontal, card));
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(16);
        tiles->addWidget(new StatTile(
                             localized("Moved to the Trash", "Apple Intelligence clean-up result"),
                             ByteFormat::string(result.movedBytes),
                             localizedPlural("%lld folder", "%lld folders", result.movedCount,
                                             "How many cache folders moved to the Trash"),
                             false, card),
                         1, Qt::AlignTop);
        tiles->addWidget(
            new StatTile(localized("Rebuilt since", "Apple Intelligence clean-up result"),
                         ByteFormat::string(result.recreatedBytes),
                         result.recreatedBytes < 1
                             ? localized("Nothing rebuilt yet", "Apple Intelligence clean-up result")
                             : localized("macOS recreated some caches",
                                         "Apple Intelligence clean-up result"),
                         false, card),
            1, Qt::AlignTop);
        if (result.freeSpaceChange) {
            auto* tile = new StatTile(
                localized("Free space change", "Apple Intelligence clean-up result"),
                ByteFormat::signed_(*result.freeSpaceChange),
                result.movedCount >= 1
                    ? std::optional<std::string>(localized("Grows when you empty the Trash",
                                                           "Apple Intelligence clean-up result"))
                    : std::nullopt,
                false, card);
            tile->setObjectName("aiCleanup.freeSpaceChange");
            tiles->addWidget(tile, 1, Qt::AlignTop);
        }
        card->content()->addLayout(tiles);
        frame.content->addWidget(card);
    } else {
        auto* notice = new InlineNotice(
            InlineNotice::Style::information,
            localized("The result wasn't measured", "Apple Intelligence clean-up result"),
            localizedPlural("Korvane moved %lld folder to the Trash but didn't finish measuring "
                            "afterwards, so it doesn't report an amount. Open the Apple "
                            "Intelligence page again to measure.",
                            "Korvane moved %lld folders to the Trash but didn't finish measuring "
                            "afterwards, so it doesn't report an amount. Open the Apple "
                            "Intelligence page again to measure.",
                            result.movedCount, "Apple Intelligence clean-up result"),
            std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.unverified");
        frame.content->addWidget(notice);
    }
    if (result.movedCount >= 1) {
        auto* notice = new InlineNotice(
            InlineNotice::Style::information,
            localized("The caches are in the Trash", "Apple Intelligence clean-up result"),
            localized("Space is released when you empty the Trash. Until then you can put them "
                      "back from the Trash or from Clean Up \u25B8 Cleanup History.",
                      "Apple Intelligence clean-up result"),
            std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.inTrash");
        frame.content->addWidget(notice);
    }
    if (result.recreatedBytes >= 1) {
        auto* notice = new InlineNotice(
            InlineNotice::Style::attention,
            localized("macOS rebuilt %@ of caches", "The placeholder is a size",
                      {ByteFormat::string(result.recreatedBytes)}),
            localized("An Apple Intelligence service was still running or started again. If Apple "
                      "Intelligence is on, turn it off in System Settings to stop this.",
                      "Apple Intelligence clean-up result"),
            std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.rebuilt");
        frame.content->addWidget(notice);
    }
    for (const auto& failure : result.failures) {
        auto* notice = new InlineNotice(
            InlineNotice::Style::failure,
            localized("%@ wasn't removed", "The placeholder is a cache folder's name",
                      {AP::failedFolderName(failure.path)}),
            failure.reason, std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.failure");
        frame.content->addWidget(notice);
    }
    if (!result.alreadyGone.empty()) {
        const auto [title, message] = AP::alreadyGoneTexts(result.alreadyGone.size());
        auto* notice = new InlineNotice(InlineNotice::Style::information, title, message,
                                        std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.alreadyGone");
        frame.content->addWidget(notice);
    }
    if (result.removedByMacOSBytes && *result.removedByMacOSBytes >= 1) {
        auto* notice = new InlineNotice(
            InlineNotice::Style::success,
            localized("macOS removed %@ of Apple Intelligence models", "The placeholder is a size",
                      {ByteFormat::string(*result.removedByMacOSBytes)}),
            localized("Korvane measured this; macOS removed them itself.",
                      "Apple Intelligence clean-up result"),
            std::nullopt, {}, content);
        notice->setObjectName("aiCleanup.removedByMacOS");
        frame.content->addWidget(notice);
    }
    if (result.remainingSystemManagedBytes && *result.remainingSystemManagedBytes >= 1) {
        const bool guides = m_model.showsRecoveryGuide();
        std::function<void()> review;
        if (guides)
            review = [model] {
                if (!model)
                    return;
                model->setAiCleanup(std::nullopt);
                auto path = model->path();
                path.push_back(AppRoute::appleIntelligenceRecoveryGuide());
                model->setPath(std::move(path));
            };
        auto* notice = new InlineNotice(
            InlineNotice::Style::information,
            localized("%@ of models remain",
                      "Apple Intelligence models left on the Mac; the placeholder is a size",
                      {ByteFormat::string(*result.remainingSystemManagedBytes)}),
            guides ? localized("macOS manages and protects these, so Korvane leaves them. To "
                               "remove them yourself, follow the macOS Recovery guide.",
                               "Apple Intelligence clean-up result")
                   : localized("macOS manages and protects these, so Korvane leaves them.",
                               "Apple Intelligence clean-up result"),
            guides ? std::optional<std::string>(localized("Review Removal Steps",
                                                          "Button that opens the recovery guide"))
                   : std::nullopt,
            std::move(review), content);
        notice->setObjectName("aiCleanup.modelsRemain");
        frame.content->addWidget(notice);
    }
    frame.content->addStretch(1);

    if (result.movedCount > 0 || !result.failures.empty()) {
        auto* history = new QPushButton(
            qt(localized("View in Cleanup History", "Button that opens the clean-up history")),
            frame.root);
        history->setObjectName("aiCleanup.viewHistory");
        history->setAutoDefault(false);
        connect(history, &QPushButton::clicked, this, [model] {
            if (!model)
                return;
            model->setAiCleanup(std::nullopt);
            model->showActivity(ActivityTab::cleanups);
        });
        frame.bar->addWidget(history);
    }
    frame.bar->addStretch(1);
    auto* close = new QPushButton(buttonText(localized("Done", "Button that closes a sheet")), frame.root);
    close->setObjectName("aiCleanup.close");
    close->setDefault(true);
    applyProminentButtonStyle(*close);
    connect(close, &QPushButton::clicked, this, [model] {
        if (model)
            model->setAiCleanup(std::nullopt);
    });
    frame.bar->addWidget(close);
    return frame.root;
}

QWidget* AICleanupSheet::makeFailedStage(QWidget* parent)
{
    const auto& stage = m_model.aiCleanup()->stage;
    auto* root = new QWidget(parent);
    root->setObjectName("aiCleanup.failedStage");
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(16);
    body->addWidget(sheetHeadline("info.circle", Palette::secondaryText(currentAppearance()),
                                  localized("Nothing was changed",
                                            "Apple Intelligence clean-up failed"),
                                  root));
    auto* notice = new InlineNotice(
        InlineNotice::Style::failure,
        localized("The cleanup didn't start", "Apple Intelligence clean-up failed"), stage.message,
        std::nullopt, {}, root);
    notice->setObjectName("aiCleanup.failure");
    body->addWidget(notice);
    body->addStretch(1);
    outer->addLayout(body, 1);
    outer->addWidget(makeDivider(Qt::Horizontal, root));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->addStretch(1);
    auto* close = new QPushButton(buttonText(localized("Close", "Button that closes a sheet")), root);
    close->setObjectName("aiCleanup.closeFailed");
    close->setDefault(true);
    applyProminentButtonStyle(*close);
    QPointer<AppModel> model(&m_model);
    connect(close, &QPushButton::clicked, this, [model] {
        if (model)
            model->setAiCleanup(std::nullopt);
    });
    bar->addWidget(close);
    outer->addLayout(bar);
    return root;
}

void registerAICleanupSheet()
{
    // The sheet ends by clearing the model's flow, which closes it.
    registerSheet(SheetKind::aiCleanup, [](AppModel& model, std::function<void()>) {
        return new AICleanupSheet(model);
    });
}

} // namespace korvane::app
