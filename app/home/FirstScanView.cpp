#include "home/FirstScanView.h"

#include "components/QtText.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/Theme.h"
#include "components/TextScale.h"
#include "home/FirstScanRing.h"
#include "home/HomeWidgets.h"
#include "model/AppModel.h"
#include "support/Localized.h"

#include <QFrame>
#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QLabel* centred(QLabel* label, int maxWidth)
{
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // A wrapping label placed with an alignment takes its narrowest width:
    // it gets the width of its column instead.
    label->setFixedWidth(maxWidth);
    label->setMinimumHeight(label->heightForWidth(maxWidth));
    return label;
}

// A goal card: the goal's symbol and title over its explanation.
QPushButton* goalCard(FirstScanGoal goal, std::function<void()> start, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    card->setObjectName(qt(cardIdentifier(goal)));
    card->setFlat(true);
    card->setCursor(Qt::PointingHandCursor);
    card->setAccessibleName(qt(title(goal)));
    card->setAccessibleDescription(qt(explanation(goal)));
    card->setFixedWidth(196);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto* heading = wrappingLabel(symbolGlyph(symbolName(goal)) + "  " + title(goal), 13,
                                  QFont::DemiBold, card);
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(heading);
    auto* detail = secondaryLabel(explanation(goal), 10, card);
    detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(detail);
    const Appearance a = currentAppearance();
    card->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid %2; border-radius: "
                                "8px; text-align: left; }")
                            .arg(Palette::cardBackground(a).name(QColor::HexArgb),
                                 Palette::cardBorder(a).name(QColor::HexArgb)));
    card->setMinimumHeight(column->sizeHint().height());
    QObject::connect(card, &QPushButton::clicked, card, [start] { start(); });
    return card;
}

} // namespace

FirstScanView::FirstScanView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("overview.firstScanPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    m_stack = new QStackedWidget;
    scroll->setWidget(m_stack);
    m_welcome = makeWelcome();
    m_progress = makeProgress();
    m_stack->addWidget(m_welcome);
    m_stack->addWidget(m_progress);
    connect(&m_model, &AppModel::scanStateChanged, this, [this] { follow(); });
    connect(&m_model, &AppModel::scanProgressChanged, this, [this] { follow(); });
    for (auto changed : {&AppModel::latestScanChanged, &AppModel::snapshotsChanged})
        connect(&m_model, changed, this, [this] { follow(); });
    follow();
}

QWidget* FirstScanView::makeWelcome()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch(1);
    const Appearance a = currentAppearance();

    auto* drive = plainLabel(symbolGlyph("internaldrive"), 42, std::nullopt, page);
    setTextColor(drive, Palette::secondaryText(a));
    column->addWidget(drive, 0, Qt::AlignHCenter);

    auto* heading = plainLabel(localized("See what is taking up space", "First run: the heading"),
                               26, QFont::DemiBold, page);
    heading->setObjectName("overview.firstRun");
    heading->setAlignment(Qt::AlignHCenter);
    auto* headingBlock = new QVBoxLayout;
    headingBlock->setSpacing(8);
    headingBlock->addWidget(heading, 0, Qt::AlignHCenter);
    headingBlock->addWidget(
        centred(secondaryLabel(localized("Korvane explains where your storage went and what is "
                                         "safe to remove.",
                                         "First run: under the heading"),
                               15, page),
                560),
        0, Qt::AlignHCenter);
    column->addLayout(headingBlock);

    auto* trust = new QVBoxLayout;
    trust->setSpacing(12);
    const std::pair<const char*, std::string> statements[] = {
        {"network.slash",
         localized("File contents never leave your Mac.", "First run: a trust statement")},
        {"checkmark.shield",
         localized("Nothing is removed without review.", "First run: a trust statement")},
        {"lock.open", localized("Extra permissions are optional.", "First run: a trust statement")},
    };
    auto* trustBox = new QWidget(page);
    trustBox->setFixedWidth(340);
    trustBox->setLayout(trust);
    for (const auto& [symbol, text] : statements) {
        auto* line = new QHBoxLayout;
        auto* icon = plainLabel(symbolGlyph(symbol), 12, std::nullopt, trustBox);
        setTextColor(icon, Palette::secondaryText(a));
        icon->setFixedWidth(22);
        line->addWidget(icon);
        line->addWidget(wrappingLabel(text, 12, std::nullopt, trustBox), 1);
        trust->addLayout(line);
    }
    column->addWidget(trustBox, 0, Qt::AlignHCenter);

    auto* scanBlock = new QVBoxLayout;
    scanBlock->setSpacing(8);
    auto* scan = new QPushButton(buttonText(localized("Scan My Mac", "First run: starts the first scan")), page);
    scan->setObjectName("overview.scanMac");
    scan->setDefault(true);
    scan->setAutoDefault(true);
    scan->setMinimumHeight(32);
    connect(scan, &QPushButton::clicked, this, [this] { start(std::nullopt); });
    scanBlock->addWidget(scan, 0, Qt::AlignHCenter);
    scanBlock->addWidget(
        centred(secondaryLabel(localized("The first scan checks the places Korvane knows, in a "
                                         "minute or two. Folders that need permission are shown "
                                         "as not measured.",
                                         "First run: what the first scan covers"),
                               10, page),
                420),
        0, Qt::AlignHCenter);
    column->addLayout(scanBlock);

    auto* goals = new QWidget(page);
    goals->setObjectName("overview.goals");
    const std::string orStart =
        localized("Or start with", "First run: before the optional choices of what to do first");
    goals->setAccessibleName(qt(orStart));
    auto* goalColumn = new QVBoxLayout(goals);
    goalColumn->setSpacing(8);
    goalColumn->addWidget(secondaryLabel(orStart, 12, goals), 0, Qt::AlignHCenter);
    auto* cards = new FlowLayout(8, 8);
    for (FirstScanGoal goal : allFirstScanGoals)
        cards->addWidget(goalCard(goal, [this, goal] { start(goal); }, goals));
    auto* cardBox = new QWidget(goals);
    cardBox->setLayout(cards);
    cardBox->setMaximumWidth(720);
    cardBox->setMinimumWidth(196);
    goalColumn->addWidget(cardBox, 0, Qt::AlignHCenter);
    column->addWidget(goals);

    auto* how = new LinkButton(localized("How Korvane works", "First run: opens the privacy page"),
                               [this] { showHowItWorks(); }, page);
    how->setObjectName("overview.privacy");
    column->addWidget(how, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* FirstScanView::makeProgress()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch(1);
    const Appearance a = currentAppearance();

    // The drive symbol stands in the middle of the ring, in one square.
    m_ring = new FirstScanRing(page);
    auto* square = new QVBoxLayout(m_ring);
    square->setContentsMargins(0, 0, 0, 0);
    // At the regular weight: a light face may lack the glyph.
    auto* drive = plainLabel(symbolGlyph("internaldrive"), 34, std::nullopt, m_ring);
    QFont fixed = drive->font(); // the symbol keeps its size whatever the text size
    fixed.setPointSizeF(TextScale::fontPointSize(34));
    drive->setFont(fixed);
    drive->setObjectName("overview.scanSymbol");
    drive->setAlignment(Qt::AlignCenter);
    setTextColor(drive, Palette::secondaryText(a));
    pulseSymbol(*drive);
    square->addWidget(drive, 0, Qt::AlignCenter);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);

    auto* heading = plainLabel(localized("Checking your Mac", "First run: while the scan runs"), 22,
                               QFont::DemiBold, page);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(
        centred(secondaryLabel(localized("Korvane is measuring file sizes and dates. Your files "
                                         "are not opened or changed.",
                                         "First run: while the scan runs"),
                               12, page),
                460),
        0, Qt::AlignHCenter);

    m_progressLine = plainLabel(progressLine(std::nullopt), 13, QFont::Bold, page);
    m_progressLine->setObjectName("overview.progressLine");
    column->addWidget(m_progressLine, 0, Qt::AlignHCenter);
    auto* steps = new QWidget(page);
    steps->setFixedWidth(340);
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setSpacing(4);
    m_latest = wrappingLabel(" ", 12, std::nullopt, steps);
    m_latest->setObjectName("overview.latestStep");
    m_earlier = secondaryLabel(" ", 12, steps);
    m_earlier->setObjectName("overview.earlierSteps");
    m_earlier->setMinimumHeight(m_earlier->fontMetrics().lineSpacing() * 3 + 8);
    m_earlier->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stepColumn->addWidget(m_latest);
    stepColumn->addWidget(m_earlier);
    column->addWidget(steps, 0, Qt::AlignHCenter);

    auto* stop = new QPushButton(buttonText(localized("Stop Scan", "Stops the running scan")), page);
    stop->setObjectName("overview.cancelScan");
    connect(stop, &QPushButton::clicked, this, [this] { m_model.cancelScan(); });
    column->addWidget(stop, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void FirstScanView::follow()
{
    const bool hasAnyScan = m_model.hasAnyScan();
    m_page.observe(m_model.scanState(), hasAnyScan);
    const auto content = m_page.content(m_model.scanState(), hasAnyScan);
    if (!content) {
        m_stack->setCurrentWidget(m_welcome);
        return;
    }
    m_stack->setCurrentWidget(m_progress);
    m_ring->setFraction(content->progress ? content->progress->fractionCompleted : 0.0);
    m_progressLine->setText(qt(progressLine(content->progress)));
    const FirstScanSteps& steps = m_page.steps;
    m_latest->setText(steps.latest ? qt(localized("Just checked: %@", "First run: the place measured last",
                                                  {*steps.latest}))
                                   : QString(" "));
    QStringList earlier;
    for (const std::string& label : steps.earlier)
        earlier << qt(symbolGlyph("checkmark") + "  " + label);
    m_earlier->setText(earlier.isEmpty() ? QString(" ") : earlier.join('\n'));
    std::string joined;
    for (const std::string& label : steps.earlier)
        joined += (joined.empty() ? "" : ", ") + label;
    m_earlier->setAccessibleName(
        steps.earlier.empty() ? QString()
                              : qt(localized("Before that: %@", "First run: the places measured before",
                                             {joined})));
}

void FirstScanView::start(std::optional<FirstScanGoal> goal)
{
    m_model.setFirstScanGoal(goal);
    m_model.startScan(ScanKind::baseline);
}

void FirstScanView::showHowItWorks()
{
    m_model.openPrivacyAccess();
}

} // namespace korvane::app
