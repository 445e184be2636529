#pragma once

// A list model over plain values that each have a key: setItems() compares
// the new list with the one held and tells its views only what changed (rows
// removed, moved, inserted, or changed in place), so a view keeps the rows it
// already shows, with their focus and state. Keys are texts; two values with
// the same key are told apart by their order ("key", "key#2", ...).
//
// The display role of a row is its key. Main thread, like every item model.

#include <QAbstractListModel>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane::app {

template <class T> class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = std::function<std::string(const T&)>;

    explicit KeyedListModel(KeyOf keyOf, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_keyOf(std::move(keyOf))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
            return {};
        return QString::fromStdString(m_keys[static_cast<std::size_t>(index.row())]);
    }

    const std::vector<T>& items() const { return m_items; }
    const T& at(int row) const { return m_items.at(static_cast<std::size_t>(row)); }
    const std::string& keyAt(int row) const { return m_keys.at(static_cast<std::size_t>(row)); }

    // Makes the list `next`: rows whose key is gone are removed, rows whose
    // key moved are moved, new keys are inserted, and rows whose key stayed
    // but whose value differs signal dataChanged. Nothing is signalled for
    // an equal list.
    void setItems(std::vector<T> next)
    {
        const std::vector<std::string> nextKeys = uniqueKeys(next);
        const std::set<std::string> wanted(nextKeys.begin(), nextKeys.end());
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (wanted.contains(m_keys[static_cast<std::size_t>(row)]))
                continue;
            beginRemoveRows({}, row, row);
            m_items.erase(m_items.begin() + row);
            m_keys.erase(m_keys.begin() + row);
            endRemoveRows();
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            const int row = static_cast<int>(i);
            if (i < m_keys.size() && m_keys[i] == nextKeys[i]) {
                replace(row, std::move(next[i]));
                continue;
            }
            const auto found = std::find(m_keys.begin() + row, m_keys.end(), nextKeys[i]);
            if (found != m_keys.end()) {
                const int from = static_cast<int>(found - m_keys.begin());
                // Up from `from` to before `row`.
                beginMoveRows({}, from, from, {}, row);
                std::rotate(m_keys.begin() + row, m_keys.begin() + from, m_keys.begin() + from + 1);
                std::rotate(m_items.begin() + row, m_items.begin() + from,
                            m_items.begin() + from + 1);
                endMoveRows();
                replace(row, std::move(next[i]));
                continue;
            }
            beginInsertRows({}, row, row);
            m_items.insert(m_items.begin() + row, std::move(next[i]));
            m_keys.insert(m_keys.begin() + row, nextKeys[i]);
            endInsertRows();
        }
    }

private:
    std::vector<std::string> uniqueKeys(const std::vector<T>& items) const
    {
        std::vector<std::string> keys;
        std::map<std::string, int> seen;
        for (const T& item : items) {
            std::string key = m_keyOf(item);
            const int count = ++seen[key];
            if (count > 1)
                key += "#" + std::to_string(count);
            keys.push_back(std::move(key));
        }
        return keys;
    }
    void replace(int row, T value)
    {
        T& held = m_items[static_cast<std::size_t>(row)];
        if (held == value)
            return;
        held = std::move(value);
        emit dataChanged(index(row), index(row));
    }

    KeyOf m_keyOf;
    std::vector<T> m_items;
    std::vector<std::string> m_keys;
};

} // namespace korvane::app
