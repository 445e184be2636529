#pragma once

// Small widget helpers the home pages share: labels in the secondary text
// colour, rows of a symbol and a title, and the coalesced redraw that follows
// the model.

#include "components/RowButton.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace korvane::app {

class AppModel;

QLabel* wrappingLabel(const std::string& text, double size, std::optional<int> weight,
                      QWidget* parent);
// A whole-width clickable row: symbol, title, optional detail and a chevron.
// The symbol takes `tint`, else the accent colour. Its texts change in place.
class HomeRow : public RowButton {
public:
    HomeRow(const std::string& symbol, const std::string& title,
            const std::optional<std::string>& detail, std::function<void()> action,
            const std::string& objectName, QWidget* parent = nullptr,
            std::optional<QColor> tint = std::nullopt);
    void setTexts(const std::string& title, const std::optional<std::string>& detail);

private:
    HomeRow(QWidget* row, const std::string& symbol, const std::string& title,
            const std::optional<std::string>& detail, std::function<void()> action,
            const std::string& objectName, QWidget* parent, std::optional<QColor> tint);

    QLabel* m_title;
    QLabel* m_detail;
};
// `light` in light appearances, `dark` in dark ones.
QColor appearanceColor(const QColor& light, const QColor& dark);

// A change signal of the model and the parts of a page it touches (a mask of
// the page's own part bits).
struct HomeChange {
    void (AppModel::*signal)();
    unsigned parts;
};
// Calls `redraw` with the parts touched by `changes` since the last call: on
// the next turn of the event loop after a quiet tenth of a second, else once
// for the rest of the burst (at most ten times a second); only while `owner`
// is visible; changes made while it is hidden redraw it when it is shown.
// The first call, when `owner` is first shown, gets every part of `changes`.
void followHomeModel(AppModel& model, QWidget& owner, const std::vector<HomeChange>& changes,
                     std::function<void(unsigned parts)> redraw);

// Makes `symbol` pulse (its opacity falls and rises, about every 1.7 s)
// while it is shown, unless motion is reduced: then it stays still.
void pulseSymbol(QWidget& symbol);
// Whether `symbol` pulses now.
bool isPulsing(const QWidget& symbol);

} // namespace korvane::app
