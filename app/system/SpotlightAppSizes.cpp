/*
 * Passes measurements and removals on to the search index as the setting allows. The public
 * methods check that there is an index before they use it, and index() relies on that check.
 */
#include "SpotlightAppSizes.h"

namespace korvane::app {

SpotlightAppSizes::SpotlightAppSizes(std::shared_ptr<SpotlightAppIndex> index, bool isDemo)
    : m_index(isDemo ? nullptr : std::move(index))
    , m_isDemo(isDemo)
{
}

void SpotlightAppSizes::index(const Measurement& measurement)
{
    m_index->replace(
        SpotlightAppEntry::make(measurement.result, measurement.checkedAt, TextLocale::current()));
}

void SpotlightAppSizes::update(const ApplicationScanResult& result, Date checkedAt)
{
    if (m_isDemo || !m_index) {
        return;
    }
    // Kept even while the setting is off, so that switching it on can fill the index at once
    // without a new measurement.
    m_latest = Measurement{result, checkedAt};
    if (m_enabled) {
        index(*m_latest);
    }
}

bool SpotlightAppSizes::setEnabled(bool on)
{
    m_enabled = on;
    if (m_isDemo || !m_index) {
        return false;
    }
    if (!on) {
        m_index->removeAll();
        return false;
    }
    if (m_latest) {
        index(*m_latest);
        return false;
    }
    return true;
}

void SpotlightAppSizes::removeUninstalled(
    const OperationRecord& record, const std::function<std::string(const std::string&)>& resolve)
{
    if (m_isDemo || !m_index || !m_enabled || record.kind != OperationRecord::Kind::appUninstall) {
        return;
    }
    using State = OperationItem::State;
    for (const auto& item : record.items) {
        if (item.role == OperationItem::Role::applicationBundle &&
            (item.state == State::movedToTrash || item.state == State::rollbackFailed ||
             item.state == State::permanentlyDeleted)) {
            // The resolved path has to equal the entry's id, which is the application's path as it
            // was measured; SearchItemStore compares the two exactly.
            m_index->removeItem(resolve(item.originalPath));
        }
    }
}

} // namespace korvane::app
