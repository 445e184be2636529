#pragma once

// The legend of the map's colours ("map.legend"): one row when it fits, else
// the four change colours on a first row and the hatched ones on a second.

#include <QWidget>

namespace korvane::app {

class MapLegend : public QWidget {
public:
    explicit MapLegend(QWidget* parent = nullptr);
    void setShowsUnmeasured(bool shows);
    bool showsUnmeasured() const { return m_showsUnmeasured; }
    // Whether the items fit on one row at `width`.
    bool fitsOneRow(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double itemWidth(std::size_t index) const;
    bool m_showsUnmeasured = false;
};

} // namespace korvane::app
