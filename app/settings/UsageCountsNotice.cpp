#include "settings/UsageCountsNotice.h"

#include "components/Components.h"
#include "components/ProminentButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr const char* noticeComment = "Usage-counts notice";
}

UsageCountsNotice::UsageCountsNotice(std::function<void(bool)> choose, QWidget* parent)
    : QWidget(parent)
    , m_choose(std::move(choose))
{
    setObjectName("usageNotice");
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(plainLabel(symbolGlyph("chart.bar") + " " +
                                     localized("New: anonymous usage counts", noticeComment),
                                 17, QFont::DemiBold));
    auto* text = plainLabel(
        localized("Korvane now sends anonymous counts (opened, first scan, days used) to help "
                  "improve it. They never include your files, file names or anything that "
                  "identifies you or your Mac. You can turn this off now, or any time in Settings.",
                  noticeComment),
        13);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* turnOff = new QPushButton(QString::fromStdString(localized("Turn Off", noticeComment)));
    turnOff->setObjectName("usageNotice.turnOff");
    turnOff->setAutoDefault(false);
    connect(turnOff, &QPushButton::clicked, this, [this] {
        if (m_choose)
            m_choose(false);
    });
    buttons->addWidget(turnOff);
    auto* ok = new QPushButton(QString::fromStdString(localized("OK", noticeComment)));
    ok->setObjectName("usageNotice.ok");
    ok->setDefault(true);
    applyProminentButtonStyle(*ok);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_choose)
            m_choose(true);
    });
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

} // namespace korvane::app
