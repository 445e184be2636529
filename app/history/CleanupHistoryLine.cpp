#include "history/CleanupHistoryLine.h"

#include "components/Components.h"
#include "components/TextScale.h"
#include "history/EventListRules.h"
#include "history/HistoryWidgets.h"
#include "model/AppModel.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane::app {

CleanupHistoryLine::CleanupHistoryLine(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("activity.cleanupLine");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Built once; a change of the records updates the count.
    m_count = plainLabel({}, 12, std::nullopt, this);
    m_count->setObjectName("activity.cleanupCount");
    setTextColor(m_count, historySecondaryColor());
    layout->addWidget(m_count);
    auto* dot = plainLabel("\u00B7", 12, std::nullopt, this);
    setTextColor(dot, historySecondaryColor());
    dot->setAccessibleName(QString());
    layout->addWidget(dot);
    AppModel* shown = &m_model;
    auto* link = new LinkButton(localized("View Cleanup History", "Opens Cleanup History"),
                                [shown] { shown->showActivity(ActivityTab::cleanups); }, this);
    link->setObjectName("activity.viewAllActions");
    link->setFont(TextScale::font(12));
    layout->addWidget(link);
    // The three parts stay together at the line's start.
    layout->addStretch(1);
    for (auto signal : {&AppModel::receiptsChanged, &AppModel::operationsChanged})
        connect(&m_model, signal, this, [this] { refresh(); });
    refresh();
}

void CleanupHistoryLine::refresh()
{
    const Date now = m_model.services().now ? m_model.services().now() : Date{};
    const auto text = cleanupCountText(cleanupDates(m_model.receipts(), m_model.operations()),
                                       !m_model.receipts().empty() || !m_model.operations().empty(),
                                       now);
    setVisible(text.has_value());
    m_count->setText(QString::fromStdString(text.value_or("")));
}

} // namespace korvane::app
