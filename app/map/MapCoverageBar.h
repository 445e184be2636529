#pragma once

// The card above the top level of the startup disk's map ("map.coverage"):
// how much of the used space Korvane measured, what is missing and why, the
// way to Privacy & Access when permissions are the cause, and the "Measured
// only" switch.

#include "map/MapPresentation.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane::app {

class AppModel;

class MapCoverageBar : public QFrame {
public:
    MapCoverageBar(AppModel& model, MapModel& map, QWidget* parent = nullptr);
    void setCoverage(const MapCoverage& coverage, bool needsAccess);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& m_model;
    MapModel& m_map;
    QLabel* m_symbol;
    QLabel* m_measured;
    QLabel* m_hidden;
    QPushButton* m_access;
    QCheckBox* m_measuredOnly;
};

} // namespace korvane::app
