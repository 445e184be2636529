#pragma once

// The small shared widgets every screen is built from. Texts that come from
// the model are shown as plain text, never as markup. Accessibility
// identifiers are object names.

#include "components/ComponentRules.h"
#include "components/Theme.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/SafetyLevel.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

class QVariantAnimation;
class QVBoxLayout;
class QShortcut;

namespace korvane::app {

class RollingDigitsLabel;

// A label that shows its text literally (file names with "<" stay as written).
QLabel* plainLabel(const std::string& text, double baseSize = 13,
                   std::optional<QFont::Weight> weight = std::nullopt, QWidget* parent = nullptr);
// Colours a widget's text.
void setTextColor(QWidget* widget, const QColor& color);
// Takes every widget and inner layout out of `layout`, at any depth, hiding
// the widgets and deleting them later.
void clearLayout(QLayout* layout);
// A wrapping plain label in the secondary text colour.
QLabel* secondaryLabel(const std::string& text, double baseSize = 12, QWidget* parent = nullptr);
// A row's icon: a symbol's glyph at `size` points (scaled) in `color`,
// `width` points wide, centred at the top; empty for no symbol, for a row
// that fills it in later.
QLabel* symbolLabel(const std::string& symbol, const QColor& color, double size = 13,
                    double width = 18);
// `base` (its size and weight) in the system's monospaced family; monospaced
// families are asked for by name too, as some platforms' fixed font resolves
// to a proportional face.
QFont monospacedFont(QFont base);

// Children left to right, wrapping onto further rows when the width runs out.
class FlowLayout : public QLayout {
public:
    FlowLayout(double horizontalSpacing, double verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    FlowPlacement place(double width) const;

    double m_horizontal;
    double m_vertical;
    std::vector<QLayoutItem*> m_items;
};

// A rounded card surface; its border is stronger with increased contrast.
class Card : public QFrame {
public:
    explicit Card(double padding = 16, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* m_content;
};

// A scrolling column of at most `maxWidth`, centred with 24-px margins.
class Page : public QWidget {
public:
    explicit Page(double maxWidth = 1040, double spacing = 24, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }

private:
    QVBoxLayout* m_content;
};

// A titled group of rows on one rounded surface; no header at all without a
// title or accessory. Rows after the first draw a 1-px divider at their top,
// starting after their inset.
class GroupedSection : public QWidget {
public:
    GroupedSection(const std::optional<std::string>& title,
                   const std::optional<std::string>& subtitle,
                   const std::optional<std::string>& info, const std::optional<std::string>& footer,
                   QWidget* accessory = nullptr, QWidget* parent = nullptr);
    // Adds a row; `dividerInset` is 16, or 50 for rows with an icon. Hidden
    // rows take no divider.
    void addRow(QWidget* row, double dividerInset = 16);
    // Puts a row at `index` among the rows (clamped to them).
    void insertRow(int index, QWidget* row, double dividerInset = 16);
    // Takes a row out of the section without deleting it; the caller owns it.
    void takeRow(QWidget* row);
    int rowCount() const;
    bool hasHeader() const { return m_header != nullptr; }

private:
    QWidget* m_header = nullptr;
    QFrame* m_rows;
    QVBoxLayout* m_rowLayout;
};

// A label and a value, the value trailing and wrapping; at least 38 high.
// `valueLabel`, when given, receives the value's label (to update it later).
QWidget* makeFactRow(const std::string& label, const std::string& value,
                     const std::optional<std::string>& info = std::nullopt,
                     QLabel** valueLabel = nullptr);
// An optional icon, a title with subtitle and a trailing control.
QWidget* makeSettingsRow(const std::optional<std::string>& symbol, const QColor& tint,
                         const std::string& title, const std::optional<std::string>& subtitle,
                         const std::optional<std::string>& info, QWidget* trailing);

// The small "i" button that explains a topic in a popup.
class InfoButton : public QPushButton {
public:
    InfoButton(std::string text, std::optional<std::string> title, QWidget* parent = nullptr);
    bool isShown() const;
    // As wide as its glyph in the current font: a push button's usual
    // minimum width would leave a gap between a title and its info mark.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    std::string m_text;
    std::optional<std::string> m_title;
    QFrame* m_popup = nullptr;
};

// A safety level as its symbol and label in its colour, on one line.
class SafetyLabel : public QLabel {
public:
    explicit SafetyLabel(SafetyLevel level, QWidget* parent = nullptr);
};
// The glyph standing in for the level's symbol.
std::string safetySymbol(SafetyLevel level);

// A short coloured tag on a capsule.
class Tag : public QLabel {
public:
    Tag(const std::string& text, const QColor& tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_tint;
};

// The dots and words of a confidence.
class ConfidenceText : public QWidget {
public:
    explicit ConfidenceText(Confidence confidence, QWidget* parent = nullptr);
};

// A byte count; an estimate reads "About 4 GB" and is spoken "about 4 GB".
class BytesText : public QLabel {
public:
    BytesText(std::int64_t bytes, bool isEstimate, QWidget* parent = nullptr);
    // Shows another count in place, in the same form or in the one given.
    void setBytes(std::int64_t bytes);
    void setBytes(std::int64_t bytes, bool isEstimate);

private:
    bool m_isEstimate;
};

// A titled number with an optional caption.
class StatTile : public QWidget {
public:
    StatTile(const std::string& title, const std::string& value,
             const std::optional<std::string>& caption, bool isEstimate, QWidget* parent = nullptr);
};

// A notice with a symbol, a title, an optional message and an optional action.
class InlineNotice : public QFrame {
public:
    enum class Style { information, attention, success, failure };
    InlineNotice(Style style, const std::string& title, const std::optional<std::string>& message,
                 const std::optional<std::string>& actionTitle, std::function<void()> action,
                 QWidget* parent = nullptr);
    static QColor tint(Style style, Appearance appearance);
    static std::string symbol(Style style);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style m_style;
};

// A size inside a sentence ("Moved %@ to the Trash") that counts to its
// value: from 0 each time it comes on screen, and from the previous value
// (not the number on screen) when the value changes while it shows, over
// 0.8 s on an ease-out cubic (easedCount); straight to the value when the
// desktop turns animations off (reduceMotion). Pages make it once a figure is
// final (a finished run's), so it never counts a running total. Assistive
// technology hears only the final text, from the start.
class CountUpBytesText : public QLabel {
public:
    static constexpr int countMilliseconds = 800;

    explicit CountUpBytesText(std::function<std::string(const std::string&)> sentence = {},
                              QWidget* parent = nullptr);
    // The size to show; a change while shown counts from the previous value.
    void setBytes(std::int64_t bytes);
    std::int64_t bytes() const { return m_bytes; }
    // The value on screen now: on its way to bytes() while a count runs.
    std::int64_t shownBytes() const { return m_shown; }
    // The value the latest count started from (0 as it came on screen);
    // none before it first counted, and when it jumped to its value.
    std::optional<std::int64_t> lastCountFrom() const { return m_lastCountFrom; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void count(std::int64_t from);
    void showValue(std::int64_t value);
    std::string format(std::int64_t bytes) const;

    std::function<std::string(const std::string&)> m_sentence;
    std::int64_t m_bytes = 0;
    std::int64_t m_shown = 0;
    std::optional<std::int64_t> m_lastCountFrom;
    QVariantAnimation* m_animation = nullptr;
};

// Headline numbers: semibold, 40 × text scale.
void applyBigNumberStyle(QWidget* widget);

// A thin bar whose length shows a share of the largest change; grows in once.
class ChangeBar : public QWidget {
public:
    ChangeBar(double fraction, bool shrank, QWidget* parent = nullptr);
    void setFraction(double fraction);
    double barWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    double m_fraction;
    bool m_shrank;
    double m_growth = 0; // 0 → 1 while drawing in
    bool m_drawn = false;
    QVariantAnimation* m_animation = nullptr;
};
QColor changeGrewColor(Appearance appearance);
QColor changeShrankColor(Appearance appearance);

// The biggest changes of a headline summary, optionally with arrows and bars.
class WhatChangedRows : public QWidget {
public:
    WhatChangedRows(const std::vector<HeroRow>& rows, bool showsBars, QWidget* parent = nullptr);
};

// A small chart of a size over time without axes; the range follows the data.
QWidget* makeSparkline(const std::vector<std::pair<double, double>>& points, const QColor& color,
                       QWidget* parent = nullptr);

// The bar that sums up a selection and offers one action (Ctrl+Return).
class SelectionBar : public QWidget {
public:
    SelectionBar(const std::string& actionTitle, const std::string& actionID,
                 std::function<void()> action, QWidget* parent = nullptr);
    // Digits that changed roll into place (at once when motion is reduced).
    void setSummary(const std::string& summary);
    void setActionEnabled(bool enabled);
    QPushButton* button() const { return m_button; }
    RollingDigitsLabel* summary() const { return m_summary; }

private:
    RollingDigitsLabel* m_summary;
    QPushButton* m_button;
    std::function<void()> m_action;
};

// A text button drawn as a link in the accent text colour, at least 28 high.
class LinkButton : public QPushButton {
public:
    LinkButton(const std::string& title, std::function<void()> action, QWidget* parent = nullptr);
};

// A closed-by-default list of places with their sizes and a reveal button.
class PathDisclosure : public QWidget {
public:
    struct Item {
        std::string path;
        std::optional<std::int64_t> measuredBytes; // none when denied or failed
    };
    PathDisclosure(const std::string& title, std::vector<Item> items, std::string home,
                   std::function<void(const std::string&)> reveal, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const;

private:
    class SmoothDisclosure* m_disclosure;
};

} // namespace korvane::app
