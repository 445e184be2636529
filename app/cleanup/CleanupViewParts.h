#pragma once

// Small widgets the Clean Up page and the finding page share: the empty
// state of a page, a symbol drawn as a label, secondary texts and the
// heading of a plan section.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <optional>
#include <set>
#include <string>

namespace korvane::app {

// A centred symbol, a title and a description (at most 480 wide, wrapped in
// full): what a page shows when it has nothing to list.
QWidget* makeUnavailableView(const std::string& symbol, const std::string& title,
                             const std::string& description, QWidget* parent = nullptr);
// The design's symbol as its glyph, at the scaled size, in `tint`.
QLabel* makeSymbolLabel(std::string_view symbol, double baseSize, const QColor& tint,
                        QWidget* parent = nullptr);
// A plain, wrapping text in the secondary colour.
QLabel* makeSecondaryText(const std::string& text, double baseSize = 12, QWidget* parent = nullptr);
// A plain text that wraps onto as many lines as it needs.
QLabel* makeWrappingText(const std::string& text, double baseSize = 12,
                         std::optional<QFont::Weight> weight = std::nullopt,
                         QWidget* parent = nullptr);
// The title (15, semibold) over the subtitle (12, secondary), with an
// optional trailing widget on the right; `subtitleLabel`, when given,
// receives the subtitle's label (to update it later).
QWidget* makeSectionHeading(const std::string& title, const std::string& subtitle,
                            QWidget* trailing = nullptr, QWidget* parent = nullptr,
                            QLabel** subtitleLabel = nullptr);

// A thin horizontal (or vertical) divider line in the separator colour.
QWidget* makeDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

// Keeps in `open` whether the row `id` shows its details, so that the row
// shows them again when its page is filled anew.
void rememberDisclosure(std::set<std::string>& open, const std::string& id, bool isOpen);

} // namespace korvane::app
