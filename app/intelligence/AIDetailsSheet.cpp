#include "intelligence/AIDetailsSheet.h"

#include "cleanup/CleanupViewParts.h"
#include "components/ProminentButton.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "intelligence/AIPresentation.h"
#include "intelligence/IntelligenceViewParts.h"
#include "model/AppModel.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace AP = AIPresentation;

namespace {

QWidget* detailsSectionTotal(AIStorageKind kind, const std::vector<AIStorageEntry>& entries)
{
    const auto texts = AP::kindSection(kind);
    auto* row = new QWidget;
    row->setObjectName("aiDetails.total");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* status = plainLabel(symbolGlyph(texts.symbol) + " " + texts.status, 12, QFont::Medium, row);
    setTextColor(status,
                 texts.green ? Palette::statusGreen() : Palette::secondaryText(currentAppearance()));
    line->addWidget(status);
    line->addStretch(1);
    auto* total = plainLabel(AP::sizeTotalText(entries), 12, QFont::DemiBold, row);
    total->setObjectName("aiDetails.totalText");
    line->addWidget(total);
    return insetRow(row, 16, 8, true);
}

QWidget* detailsKindSection(AppModel& model, AIStorageKind kind, const std::vector<AIStorageEntry>& entries,
                     bool showsLocations, QWidget* parent)
{
    const auto texts = AP::kindSection(kind);
    auto* section =
        new GroupedSection(texts.title, texts.subtitle, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName(qt(texts.identifier));
    section->addRow(detailsSectionTotal(kind, entries));
    if (entries.empty()) {
        auto* none = makeSecondaryText(localized("None found", "Apple Intelligence details: a kind "
                                                               "without entries"),
                                       13);
        none->setObjectName("aiDetails.none");
        section->addRow(insetRow(none, 16, 10));
    }
    const auto secondary = Palette::secondaryText(currentAppearance());
    for (const auto& entry : entries) {
        auto* row = new QWidget;
        row->setObjectName("aiDetails.entry");
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(plainLabel(entry.title, 13, std::nullopt, row));
        names->addWidget(makeSecondaryText(entry.detail, 10, row));
        line->addLayout(names, 1);
        line->addSpacing(12);
        QLabel* size = nullptr;
        if (entry.bytes) {
            size = new BytesText(*entry.bytes, false, row);
            size->setFont(TextScale::font(12));
        } else {
            size = plainLabel(localized("Size unknown", "An entry whose size couldn't be read"), 12,
                              std::nullopt, row);
            QColor tertiary = secondary;
            tertiary.setAlphaF(tertiary.alphaF() * 0.7);
            setTextColor(size, tertiary);
        }
        size->setObjectName("aiDetails.entrySize");
        line->addWidget(size, 0, Qt::AlignTop);
        column->addLayout(line);
        if (showsLocations) {
            for (const auto& location : entry.locations) {
                auto* path = plainLabel(model.services().pathContext.abbreviate(location), 10,
                                        std::nullopt, row);
                path->setObjectName("aiDetails.location");
                path->setFont(monospacedFont(path->font()));
                setTextColor(path, secondary);
                path->setTextInteractionFlags(Qt::TextSelectableByMouse);
                path->setToolTip(path->text());
                path->setMinimumWidth(1);
                path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                // One line, cut in the middle when too long.
                path->setText(path->fontMetrics().elidedText(path->text(), Qt::ElideMiddle, 560));
                column->addWidget(path);
            }
        }
        section->addRow(insetRow(row, 16, 10));
    }
    return section;
}

} // namespace

AIDetailsSheet::AIDetailsSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_dismiss(std::move(dismiss))
{
    setObjectName("aiDetails.sheet");
    setFixedSize(640, 600);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&AppModel::aiReportChanged, &AppModel::showsRecoveryGuideChanged})
        connect(&m_model, signal, this, [this] { scheduleRefresh(); });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { scheduleRefresh(); });
    refresh();
}

void AIDetailsSheet::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            refresh();
    });
}

void AIDetailsSheet::refresh()
{
    m_pending = false;
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* outer = new QVBoxLayout(m_body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(plainLabel(localized("Apple Intelligence Storage", "Details sheet title"), 17,
                                 QFont::DemiBold, content));
    header->addWidget(makeSecondaryText(
        localized("What Korvane measured, and what can be removed. Sizes macOS doesn't let apps "
                  "read are left blank instead of guessed.",
                  "Details sheet subtitle"),
        13, content));
    column->addLayout(header);
    const auto& report = m_model.aiReport();
    if (report)
        for (AIStorageKind kind :
             {AIStorageKind::removable, AIStorageKind::systemManaged, AIStorageKind::protected_})
            column->addWidget(detailsKindSection(m_model, kind, report->breakdown.entriesOf(kind),
                                          m_showsLocations, content));
    auto* locations =
        new QCheckBox(qt(localized("Show locations on disk", "Details sheet toggle")), content);
    locations->setObjectName("aiDetails.showLocations");
    locations->setChecked(m_showsLocations);
    connect(locations, &QCheckBox::toggled, this, [this](bool on) {
        m_showsLocations = on;
        scheduleRefresh();
    });
    column->addWidget(locations);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(makeDivider(Qt::Horizontal, m_body));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    if (m_model.showsRecoveryGuide()) {
        auto* review = new QPushButton(
            qt(localized("Review Removal Steps", "Button that opens the recovery guide")), m_body);
        review->setObjectName("aiDetails.viewGuide");
        review->setAutoDefault(false);
        review->setToolTip(qt(localized("The macOS Recovery guide for removing the models yourself.",
                                        "Details sheet: help of Review Removal Steps")));
        review->setEnabled(report && report->modelsPresent);
        QPointer<AppModel> model(&m_model);
        connect(review, &QPushButton::clicked, this, [this, model] {
            // The sheet goes first; the guide opens on the main window.
            const auto dismiss = m_dismiss;
            if (dismiss)
                dismiss();
            if (!model)
                return;
            auto path = model->path();
            path.push_back(AppRoute::appleIntelligenceRecoveryGuide());
            model->setPath(std::move(path));
        });
        bar->addWidget(review);
    }
    bar->addStretch(1);
    auto* done = new QPushButton(buttonText(localized("Done", "Button that closes a sheet")), m_body);
    done->setObjectName("aiDetails.done");
    done->setDefault(true);
    applyProminentButtonStyle(*done);
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    bar->addWidget(done);
    outer->addLayout(bar);
    m_root->addWidget(m_body);
}

} // namespace korvane::app
