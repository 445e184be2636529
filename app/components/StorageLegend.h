#pragma once

#include "components/StorageCharts.h"

#include <QWidget>
#include <functional>

class QGridLayout;

namespace korvane::app {

class StorageLegendRow;

// The storage parts listed with swatch, title, size, cleanable line and
// explanation, in three, two or one columns by the width offered.
class StorageLegend : public QWidget {
public:
    explicit StorageLegend(QWidget* parent = nullptr);
    ~StorageLegend() override;

    void setStorage(const StorageRecord& storage);
    void setHighlighted(std::optional<std::string> id);
    const std::optional<std::string>& highlighted() const { return m_highlighted; }
    std::function<void(std::optional<std::string>)> onHighlight;
    std::function<void(const std::string&)> open;
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    friend class StorageLegendRow;
    void rebuild();
    void rowHovered(const std::string& id, bool inside);
    void rowActivated(const std::string& id);

    StorageRecord m_storage;
    std::optional<std::string> m_highlighted;
    int m_columns = 0;
    std::vector<StorageLegendRow*> m_rows;
};

} // namespace korvane::app
