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
    for (auto signal : {&AppModel::receiptsChanged, &AppModel::operationsChanged})
        connect(&m_model, signal, this, [this] { refresh(); });
    refresh();
}

void CleanupHistoryLine::refresh()
{
    QLayout* layout = this->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const Date now = m_model.services().now ? m_model.services().now() : Date{};
    const auto text = cleanupCountText(cleanupDates(m_model.receipts(), m_model.operations()),
                                       !m_model.receipts().empty() || !m_model.operations().empty(),
                                       now);
    setVisible(text.has_value());
    if (!text)
        return;
    auto* count = plainLabel(*text, 12, std::nullopt, this);
    count->setObjectName("activity.cleanupCount");
    setTextColor(count, historySecondaryColor());
    layout->addWidget(count);
    auto* dot = plainLabel("\u00B7", 12, std::nullopt, this);
    setTextColor(dot, historySecondaryColor());
    dot->setAccessibleName(QString());
    layout->addWidget(dot);
    AppModel* model = &m_model;
    auto* link = new LinkButton(localized("View Cleanup History", "Opens Cleanup History"),
                                [model] { model->showActivity(ActivityTab::cleanups); }, this);
    link->setObjectName("activity.viewAllActions");
    link->setFont(TextScale::font(12));
    layout->addWidget(link);
    // The three parts stay together at the line's start.
    static_cast<QHBoxLayout*>(layout)->addStretch(1);
}

} // namespace korvane::app
