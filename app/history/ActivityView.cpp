#include "history/ActivityView.h"

#include "history/EventListRules.h"
#include "history/ReceiptsView.h"
#include "history/WhatChangedView.h"
#include "model/AppModel.h"
#include "window/DetailPages.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane::app {

ActivityView::ActivityView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("activity.page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The window has no toolbar search; this field stands in for it on the
    // What Changed and Storage Trends tabs (Cleanup History has its own).
    m_search = new QLineEdit;
    m_search->setObjectName("activity.search");
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(240);
    m_search->setMaximumWidth(280);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addStretch(1);
    bar->addWidget(m_search);
    outer->addLayout(bar);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_content, 1);
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setSearchText(text.toStdString()); });
    connect(&m_model, &AppModel::searchTextChanged, this, [this] {
        if (m_search->text().toStdString() != m_model.searchText())
            m_search->setText(QString::fromStdString(m_model.searchText()));
    });
    connect(&m_model, &AppModel::activityTabChanged, this, [this] {
        // A change of tab, not the first showing, empties the search.
        m_model.setSearchText({});
        showTab();
    });
    m_search->setText(QString::fromStdString(m_model.searchText()));
    showTab();
}

void ActivityView::showTab()
{
    const ActivityTab tab = m_model.activityTab();
    if (m_shownTab == static_cast<int>(tab))
        return;
    m_shownTab = static_cast<int>(tab);
    if (m_tab) {
        m_content->removeWidget(m_tab);
        m_tab->hide();
        m_tab->deleteLater();
    }
    m_search->setVisible(tab != ActivityTab::cleanups);
    m_search->setPlaceholderText(QString::fromStdString(activitySearchPrompt(tab)));
    switch (tab) {
    case ActivityTab::history:
        m_tab = new WhatChangedView(m_model);
        break;
    case ActivityTab::trends:
        m_tab = makeDetailPage(m_model, DetailPage{DetailPageKind::trends, {}, std::nullopt});
        break;
    case ActivityTab::cleanups:
        m_tab = new ReceiptsView(m_model);
        break;
    }
    m_content->addWidget(m_tab);
}

} // namespace korvane::app
