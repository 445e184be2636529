#pragma once

// The owner details page: everything known of one storage owner, its size
// and growth, the categories it stores, its recent events, the clean-up
// opportunities among its data and the storage alerts that watch it. Built
// once; when a value it shows changes, the parts whose values changed are
// shown anew and the lists change only the rows that came, went or changed.
//
// Main thread.

#include "components/KeyedListModel.h"
#include "trends/OwnerSummary.h"

#include <QWidget>
#include <string>

class QLabel;

namespace korvane::app {

class AppModel;
class GroupedSection;
template <class T> class KeyedHolder;

class OwnerDetailView : public QWidget {
public:
    OwnerDetailView(AppModel& model, std::string ownerID, QWidget* parent = nullptr);

    // What the summary card shows.
    struct Card {
        std::string title;
        std::optional<std::string> attribution;
        std::vector<OwnerSummary::Figure> figures;
        std::vector<StorageCategory> categories;
        bool operator==(const Card&) const = default;
    };
    // One recent event's row.
    struct EventRow {
        std::string id;
        std::string symbol;
        std::string title;
        std::string time;
        bool operator==(const EventRow&) const = default;
    };
    // What the alerts section shows.
    struct Alerts {
        std::vector<BudgetRule> alerts;
        std::optional<StorageFinding> firstFinding; // what a new alert would watch
        bool operator==(const Alerts&) const = default;
    };

private:
    void refresh();

    AppModel& m_model;
    std::string m_ownerID;
    KeyedHolder<Card>* m_card = nullptr;
    GroupedSection* m_eventsSection = nullptr;
    KeyedListModel<EventRow> m_events;
    QWidget* m_noOpportunity = nullptr;
    KeyedListModel<PlanItem> m_opportunities;
    KeyedHolder<Alerts>* m_alerts = nullptr;
};

} // namespace korvane::app
