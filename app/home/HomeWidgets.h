#pragma once

// Small widget helpers the home pages share: labels in the secondary text
// colour, rows of a symbol and a title, and the coalesced redraw that follows
// the model.

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QTimer;

namespace korvane::app {

class AppModel;

QLabel* wrappingLabel(const std::string& text, double size, std::optional<int> weight,
                      QWidget* parent);
// A whole-width clickable row: symbol, title, optional detail and a chevron.
// The symbol takes `tint`, else the accent colour.
QWidget* makeHomeRow(const std::string& symbol, const std::string& title,
                     const std::optional<std::string>& detail, std::function<void()> action,
                     const std::string& objectName, QWidget* parent,
                     std::optional<QColor> tint = std::nullopt);
// `light` in light appearances, `dark` in dark ones.
QColor appearanceColor(const QColor& light, const QColor& dark);

// Calls `redraw` after changes of the model fields the home pages read: on
// the next turn of the event loop after a quiet tenth of a second, else once
// for the rest of the burst (at most ten times a second); only while `owner`
// is visible; changes made while it is hidden redraw it when it is shown.
void followHomeModel(AppModel& model, QWidget& owner, std::function<void()> redraw);

// Makes `symbol` pulse (its opacity falls and rises, about every 1.7 s)
// while it is shown, unless motion is reduced: then it stays still.
void pulseSymbol(QWidget& symbol);
// Whether `symbol` pulses now.
bool isPulsing(const QWidget& symbol);

// The Page container of the components, emptied for a new drawing.

} // namespace korvane::app
