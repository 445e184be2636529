#include "components/Components.h"

#include "components/ComponentRules.h"
#include "components/QtText.h"
#include "components/RollingDigitsLabel.h"
#include "components/SmoothDisclosure.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane::app {

QLabel* plainLabel(const std::string& text, double baseSize, std::optional<QFont::Weight> weight,
                   QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(qt(text));
    label->setFont(TextScale::font(baseSize, weight));
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QLabel* secondaryLabel(const std::string& text, double baseSize, QWidget* parent)
{
    QLabel* label = plainLabel(text, baseSize, std::nullopt, parent);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QLabel* symbolLabel(const std::string& symbol, const QColor& color, double size, double width)
{
    auto* label = plainLabel(symbol.empty() ? std::string() : symbolGlyph(symbol), size);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFixedWidth(static_cast<int>(width));
    setTextColor(label, color);
    label->setAccessibleName({});
    return label;
}

QFont monospacedFont(QFont base)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    base.setFamilies({fixed.family(), "DejaVu Sans Mono", "Liberation Mono", "monospace"});
    base.setStyleHint(QFont::Monospace);
    base.setFixedPitch(true);
    return base;
}

// --- FlowLayout --------------------------------------------------------------

FlowLayout::FlowLayout(double h, double v, QWidget* parent)
    : QLayout(parent)
    , m_horizontal(h)
    , m_vertical(v)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}
int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}
QLayoutItem* FlowLayout::itemAt(int i) const
{
    return i >= 0 && i < count() ? m_items[static_cast<std::size_t>(i)] : nullptr;
}
QLayoutItem* FlowLayout::takeAt(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(i)];
    m_items.erase(m_items.begin() + i);
    return item;
}

FlowPlacement FlowLayout::place(double width) const
{
    std::vector<FlowSize> sizes;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({double(hint.width()), double(hint.height())});
    }
    return flowPlacement(sizes, m_horizontal, m_vertical, width);
}

QSize FlowLayout::sizeHint() const
{
    const FlowPlacement p = place(std::numeric_limits<double>::infinity());
    return {int(std::ceil(p.size.width)), int(std::ceil(p.size.height))};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::heightForWidth(int width) const
{
    return int(std::ceil(place(width).size.height));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const FlowPlacement p = place(rect.width());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(
            QRect(QPoint(rect.x() + int(p.origins[i].width), rect.y() + int(p.origins[i].height)),
                  m_items[i]->sizeHint()));
}

// --- Card --------------------------------------------------------------------

Card::Card(double padding, QWidget* parent)
    : QFrame(parent)
{
    m_content = new QVBoxLayout(this);
    const int pad = int(padding);
    m_content->setContentsMargins(pad, pad, pad, pad);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = currentAppearance();
    const CardStroke stroke = cardBorderStroke(isHighContrast(a));
    const double line = stroke.width;
    QColor border = Palette::cardBorder(a);
    border.setAlphaF(float(border.alphaF() * stroke.opacity));
    const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setBrush(Palette::cardBackground(a));
    p.setPen(QPen(border, line));
    p.drawRoundedRect(r, 12, 12);
}

// --- page, grouped section, rows ------------------------------------------------

Page::Page(double maxWidth, double spacing, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(int(maxWidth));
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(int(spacing));
    m_content->setAlignment(Qt::AlignTop);
    // The column takes the width up to its maximum and the spacers the rest:
    // the layout then asks the column's height for the width it really gets,
    // so wrapped rows are never cut off (a centred item would be given its
    // preferred width while its height was reckoned for the full one).
    centre->addStretch(1);
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
}

namespace {
class GroupedRows : public QFrame {
public:
    using QFrame::QFrame;
    std::vector<std::pair<QWidget*, double>> rows;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = currentAppearance();
        QColor border = Palette::cardBorder(a);
        border.setAlphaF(border.alphaF() * 0.55f);
        p.setBrush(Palette::cardBackground(a));
        p.setPen(QPen(border, 0.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
        QColor divider = Palette::cardBorder(a);
        divider.setAlphaF(divider.alphaF() * 0.6f);
        // The first row's divider would cross the rounded top: only lines
        // between rows shown.
        bool first = true;
        for (const auto& [row, inset] : rows) {
            if (row->isHidden())
                continue;
            if (!first) {
                const QRect r = row->geometry();
                p.fillRect(QRectF(r.x() + inset, r.y(), r.width() - inset, 1), divider);
            }
            first = false;
        }
    }
};
} // namespace

GroupedSection::GroupedSection(const std::optional<std::string>& title,
                               const std::optional<std::string>& subtitle,
                               const std::optional<std::string>& info,
                               const std::optional<std::string>& footer, QWidget* accessory,
                               QWidget* parent)
    : QWidget(parent)
{
    const QColor secondary = Palette::secondaryText(currentAppearance());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (title || accessory) {
        m_header = new QWidget(this);
        auto* header = new QHBoxLayout(m_header);
        header->setContentsMargins(4, 0, 4, 0);
        header->setSpacing(8);
        auto* heading = new QVBoxLayout;
        heading->setSpacing(2);
        if (title) {
            auto* titleRow = new QHBoxLayout;
            titleRow->setSpacing(4);
            titleRow->addWidget(plainLabel(*title, 13, QFont::Bold, m_header));
            if (info)
                titleRow->addWidget(new InfoButton(*info, *title, m_header));
            titleRow->addStretch(1);
            heading->addLayout(titleRow);
        }
        if (subtitle) {
            auto* sub = plainLabel(*subtitle, 11, std::nullopt, m_header);
            sub->setWordWrap(true);
            setTextColor(sub, secondary);
            heading->addWidget(sub);
        }
        header->addLayout(heading, 1);
        if (accessory) {
            accessory->setParent(m_header);
            header->addWidget(accessory, 0, Qt::AlignRight);
        }
        column->addWidget(m_header);
    }
    m_rows = new GroupedRows(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    column->addWidget(m_rows);
    if (footer) {
        auto* foot = plainLabel(*footer, 10, std::nullopt, this);
        foot->setWordWrap(true);
        foot->setContentsMargins(4, 0, 4, 0);
        setTextColor(foot, secondary);
        column->addWidget(foot);
    }
}

void GroupedSection::addRow(QWidget* row, double dividerInset)
{
    insertRow(rowCount(), row, dividerInset);
}

int GroupedSection::rowCount() const
{
    return static_cast<int>(static_cast<GroupedRows*>(m_rows)->rows.size());
}

void GroupedSection::insertRow(int index, QWidget* row, double dividerInset)
{
    auto& rows = static_cast<GroupedRows*>(m_rows)->rows;
    index = std::clamp(index, 0, rowCount());
    row->setParent(m_rows);
    row->setMinimumHeight(38);
    rows.insert(rows.begin() + index, {row, dividerInset});
    m_rowLayout->insertWidget(index, row);
    m_rows->update();
}

void GroupedSection::takeRow(QWidget* row)
{
    auto& rows = static_cast<GroupedRows*>(m_rows)->rows;
    const auto found = std::ranges::find(rows, row, &std::pair<QWidget*, double>::first);
    if (found == rows.end())
        return;
    rows.erase(found);
    m_rowLayout->removeWidget(row);
    m_rows->update();
}

QWidget* makeFactRow(const std::string& label, const std::string& value,
                     const std::optional<std::string>& info, QLabel** valueLabel)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    auto* labelWidget = plainLabel(label, 13, std::nullopt, row);
    labelWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line->addWidget(labelWidget, 0, Qt::AlignTop);
    if (info)
        line->addWidget(new InfoButton(*info, label, row), 0, Qt::AlignTop);
    line->addSpacing(16);
    auto* valueWidget = plainLabel(value, 13, std::nullopt, row);
    valueWidget->setWordWrap(true);
    valueWidget->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setTextColor(valueWidget, Palette::secondaryText(currentAppearance()));
    line->addWidget(valueWidget, 1);
    row->setMinimumHeight(38);
    row->setAccessibleName(QString::fromStdString(label + ", " + value));
    if (valueLabel)
        *valueLabel = valueWidget;
    return row;
}

QWidget* makeSettingsRow(const std::optional<std::string>& symbol, const QColor& tint,
                         const std::string& title, const std::optional<std::string>& subtitle,
                         const std::optional<std::string>& info, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    if (symbol) {
        auto* icon = plainLabel(*symbol, 13, std::nullopt, row);
        icon->setFixedWidth(22);
        icon->setAlignment(Qt::AlignCenter);
        setTextColor(icon, tint);
        line->addWidget(icon);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addWidget(plainLabel(title, 13, std::nullopt, row));
    if (info)
        titleRow->addWidget(new InfoButton(*info, title, row));
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    if (subtitle) {
        auto* sub = plainLabel(*subtitle, 10, std::nullopt, row);
        sub->setWordWrap(true);
        setTextColor(sub, Palette::secondaryText(currentAppearance()));
        text->addWidget(sub);
    }
    line->addLayout(text, 1);
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing);
    }
    row->setMinimumHeight(38);
    return row;
}

// --- InfoButton --------------------------------------------------------------

QSize InfoButton::sizeHint() const
{
    const int side = fontMetrics().height() + 6;
    return {std::max(side, fontMetrics().horizontalAdvance(text()) + 8), side};
}

InfoButton::InfoButton(std::string text, std::optional<std::string> title, QWidget* parent)
    : QPushButton(QString::fromStdString(symbolGlyph("info.circle")), parent)
    , m_text(std::move(text))
    , m_title(std::move(title))
{
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(qt(infoButtonIdentifier(m_title)));
    setAccessibleName(qt(infoButtonAccessibleName(m_title)));
    setToolTip(qt(m_text));
    setTextColor(this, Palette::secondaryText(currentAppearance()));
    connect(this, &QPushButton::clicked, this, [this] {
        if (isShown()) {
            m_popup->hide();
            return;
        }
        if (!m_popup) {
            constexpr int width = 300;
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->setObjectName("info.popup");
            auto* column = new QVBoxLayout(m_popup);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(6);
            if (m_title) {
                auto* heading = plainLabel(*m_title, 13, QFont::Bold, m_popup);
                heading->setObjectName("info.title");
                heading->setWordWrap(true);
                column->addWidget(heading);
            }
            auto* body = plainLabel(m_text, 12, std::nullopt, m_popup);
            body->setObjectName("info.text");
            body->setWordWrap(true);
            column->addWidget(body);
            // A wrapped label's own size hint guesses its width; the popup is
            // as tall as its lines need at the width it has, so no line is
            // laid over another or cut at the bottom.
            m_popup->setFixedSize(width, column->totalHeightForWidth(width));
        }
        m_popup->move(mapToGlobal(QPoint(width() / 2 - 150, -m_popup->height())));
        m_popup->show();
    });
}

bool InfoButton::isShown() const
{
    return m_popup && m_popup->isVisible();
}

// --- labels ------------------------------------------------------------------

std::string safetySymbol(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe:
        return symbolGlyph("checkmark");
    case SafetyLevel::recoverable:
        return symbolGlyph("arrow.down.circle");
    case SafetyLevel::review:
        return symbolGlyph("smallcircle.filled.circle");
    case SafetyLevel::protected_:
        return symbolGlyph("lock.shield");
    case SafetyLevel::guided:
        return symbolGlyph("checklist");
    case SafetyLevel::unknown:
        return symbolGlyph("questionmark");
    }
    return "?";
}

SafetyLabel::SafetyLabel(SafetyLevel level, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(qt(safetySymbol(level) + " " + title(level)));
    setFont(TextScale::font(10, QFont::Medium));
    setTextColor(this, tint(level, currentAppearance()));
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(qt(definition(level)));
    setAccessibleName(qt(localized("Safety: %@. %@", "VoiceOver: a finding's safety level",
                                   {title(level), definition(level)})));
}

Tag::Tag(const std::string& text, const QColor& tint, QWidget* parent)
    : QLabel(parent)
    , m_tint(tint)
{
    setTextFormat(Qt::PlainText);
    setText(qt(text));
    setFont(TextScale::font(10, QFont::Medium));
    setTextColor(this, tint);
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Tag::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    fill.setAlphaF(0.1f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.end();
    QLabel::paintEvent(event);
}

namespace {
class ConfidenceDots : public QWidget {
public:
    ConfidenceDots(Confidence c, QWidget* parent)
        : QWidget(parent)
        , m_index(int(c))
    {
        setFixedSize(3 * 5 + 2 * 2, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor c = Palette::secondaryText(currentAppearance());
            if (i > m_index)
                c.setAlphaF(c.alphaF() * 0.25f);
            p.setBrush(c);
            p.drawEllipse(QRectF(i * 7, 0, 5, 5));
        }
    }

private:
    int m_index;
};
} // namespace

ConfidenceText::ConfidenceText(Confidence confidence, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new ConfidenceDots(confidence, this));
    auto* text = plainLabel(title(confidence), 10, std::nullopt, this);
    setTextColor(text, Palette::secondaryText(currentAppearance()));
    row->addWidget(text);
    setAccessibleName(qt(title(confidence)));
}

BytesText::BytesText(std::int64_t bytes, bool isEstimate, QWidget* parent)
    : QLabel(parent)
    , m_isEstimate(isEstimate)
{
    setTextFormat(Qt::PlainText);
    setBytes(bytes);
}

void BytesText::setBytes(std::int64_t bytes, bool isEstimate)
{
    m_isEstimate = isEstimate;
    setBytes(bytes);
}

void BytesText::setBytes(std::int64_t bytes)
{
    setText(qt(m_isEstimate ? ByteFormat::estimate(bytes) : ByteFormat::string(bytes)));
    setAccessibleName(qt(m_isEstimate ? localized("about %@", "VoiceOver: an estimated size",
                                                  {ByteFormat::string(bytes)})
                                      : ByteFormat::string(bytes)));
}

StatTile::StatTile(const std::string& title, const std::string& value,
                   const std::optional<std::string>& caption, bool isEstimate, QWidget* parent)
    : QWidget(parent)
{
    const QColor secondary = Palette::secondaryText(currentAppearance());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* titleLabel = plainLabel(title, 10, std::nullopt, this);
    setTextColor(titleLabel, secondary);
    column->addWidget(titleLabel);
    const std::string shown =
        isEstimate ? localized("About %@", "An estimated amount in a stat tile", {value}) : value;
    column->addWidget(plainLabel(shown, 15, QFont::DemiBold, this));
    if (caption) {
        auto* captionLabel = plainLabel(*caption, 10, std::nullopt, this);
        setTextColor(captionLabel, secondary);
        column->addWidget(captionLabel);
    }
    setAccessibleName(qt(title + ", " + shown));
}

QColor InlineNotice::tint(Style style, Appearance a)
{
    switch (style) {
    case Style::information:
        return Palette::accentText(a);
    case Style::attention:
        return Palette::amberText(a);
    case Style::success:
        return Palette::greenText(a);
    case Style::failure:
        return Palette::statusRed();
    }
    return Palette::accentText(a);
}

std::string InlineNotice::symbol(Style style)
{
    switch (style) {
    case Style::information:
        return symbolGlyph("info.circle");
    case Style::attention:
        return symbolGlyph("exclamationmark");
    case Style::success:
        return symbolGlyph("checkmark");
    case Style::failure:
        return symbolGlyph("xmark");
    }
    return "";
}

InlineNotice::InlineNotice(Style style, const std::string& title,
                           const std::optional<std::string>& message,
                           const std::optional<std::string>& actionTitle,
                           std::function<void()> action, QWidget* parent)
    : QFrame(parent)
    , m_style(style)
{
    const Appearance a = currentAppearance();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* icon = plainLabel(symbol(style), 13, QFont::Bold, this);
    setTextColor(icon, tint(style, a));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // Titles carry names and versions of any length: they wrap rather than
    // lose their end.
    auto* heading = plainLabel(title, 12, QFont::DemiBold, this);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (message) {
        auto* body = plainLabel(*message, 12, std::nullopt, this);
        body->setWordWrap(true);
        setTextColor(body, Palette::secondaryText(a));
        column->addWidget(body);
    }
    row->addLayout(column, 1);
    if (actionTitle && action) {
        auto* button = new QPushButton(buttonText(*actionTitle), this);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        row->addWidget(button, 0, Qt::AlignTop);
    }
}

void InlineNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint(m_style, currentAppearance());
    fill.setAlphaF(0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), 8, 8);
}

// --- counting sizes ------------------------------------------------------------

CountUpBytesText::CountUpBytesText(std::function<std::string(const std::string&)> sentence,
                                   QWidget* parent)
    : QLabel(parent)
    , m_sentence(std::move(sentence))
{
    setTextFormat(Qt::PlainText);
    setBytes(0);
}

std::string CountUpBytesText::format(std::int64_t bytes) const
{
    const std::string size = ByteFormat::string(bytes);
    return m_sentence ? m_sentence(size) : size;
}

void CountUpBytesText::showValue(std::int64_t value)
{
    m_shown = value;
    setText(qt(format(value)));
}

void CountUpBytesText::setBytes(std::int64_t bytes)
{
    const bool changed = bytes != m_bytes;
    const std::int64_t previous = m_bytes;
    m_bytes = bytes;
    // Set before the text, so the label never announces a passing value.
    setAccessibleName(qt(format(bytes)));
    if (!isVisible()) {
        // Laid out at its final text; the count starts as it comes on screen.
        showValue(bytes);
    } else if (changed) {
        count(previous);
    } else if (!m_animation || m_animation->state() != QAbstractAnimation::Running) {
        showValue(m_shown); // the sentence may read differently now
    }
}

void CountUpBytesText::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // Coming on screen (not a window coming back from the desktop's hiding).
    if (!event->spontaneous())
        count(0);
}

void CountUpBytesText::count(std::int64_t from)
{
    if (m_animation)
        m_animation->stop();
    const std::int64_t to = m_bytes;
    if (reduceMotion() || from == to) {
        m_lastCountFrom.reset();
        showValue(to);
        return;
    }
    m_lastCountFrom = from;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(countMilliseconds);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
    }
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this, from, to](const QVariant& progress) {
                showValue(easedCount(from, to, progress.toDouble()));
            });
    connect(m_animation, &QVariantAnimation::finished, this, [this, to] { showValue(to); });
    showValue(from);
    m_animation->start();
}

void applyBigNumberStyle(QWidget* widget)
{
    QFont font = TextScale::font(40, QFont::DemiBold);
    font.setPixelSize(bigNumberPixelSize(TextScale::shared().factor()));
    widget->setFont(font);
}

// --- change bar and rows -----------------------------------------------------------

QColor changeGrewColor(Appearance a)
{
    return isDark(a) ? QColor::fromRgbF(1.0, 0.62, 0.30) : QColor::fromRgbF(0.90, 0.45, 0.10);
}
QColor changeShrankColor(Appearance a)
{
    return isDark(a) ? QColor::fromRgbF(0.40, 0.82, 0.55) : QColor::fromRgbF(0.16, 0.62, 0.34);
}

ChangeBar::ChangeBar(double fraction, bool shrank, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_shrank(shrank)
{
    setFixedHeight(6);
    setMinimumWidth(40);
}

void ChangeBar::setFraction(double fraction)
{
    m_fraction = fraction;
    update();
}

double ChangeBar::barWidth() const
{
    if (!(m_fraction > 0))
        return 0;
    return std::max(changeBarMinimum, changeBarWidth(m_fraction, width(), true) * m_growth);
}

void ChangeBar::showEvent(QShowEvent*)
{
    if (m_drawn)
        return;
    m_drawn = true;
    if (reduceMotion()) {
        m_growth = 1;
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(800);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_growth = v.toDouble();
        update();
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChangeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = currentAppearance();
    QColor track = Palette::primaryText(a);
    track.setAlphaF(0.07f);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 3, 3);
    const double w = barWidth();
    if (w <= 0)
        return;
    p.setBrush(m_shrank ? changeShrankColor(a) : changeGrewColor(a));
    p.drawRoundedRect(QRectF(0, 0, w, height()), 3, 3);
}

WhatChangedRows::WhatChangedRows(const std::vector<HeroRow>& rows, bool showsBars, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("whatChanged.rows");
    const Appearance a = currentAppearance();
    const double scale = double(whatChangedScale(rows));
    auto* list = new QVBoxLayout(this);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeroRow& row = rows[i];
        if (i > 0) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            list->addWidget(divider);
        }
        auto* cell = new QWidget(this);
        cell->setMinimumHeight(28);
        cell->setAccessibleName(qt(whatChangedSpokenLabel(row.title, row.shown)));
        auto* column = new QVBoxLayout(cell);
        const int pad = showsBars ? 8 : 4;
        column->setContentsMargins(0, pad, 0, pad);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        if (showsBars) {
            auto* arrow = plainLabel(changeArrowGlyph(row.bytes), 10, QFont::DemiBold, cell);
            arrow->setObjectName(qt(changeArrowSymbol(row.bytes)));
            arrow->setFixedWidth(14);
            arrow->setAlignment(Qt::AlignCenter);
            setTextColor(arrow, Palette::secondaryText(a));
            line->addWidget(arrow);
        }
        line->addWidget(plainLabel(row.title, 13, std::nullopt, cell), 1);
        line->addWidget(plainLabel(row.shown, 13, QFont::Medium, cell));
        column->addLayout(line);
        if (showsBars) {
            auto* bar = new ChangeBar(std::abs(double(row.bytes)) / scale, row.bytes < 0, cell);
            auto* barRow = new QHBoxLayout;
            barRow->setContentsMargins(22, 0, 0, 0);
            barRow->addWidget(bar);
            column->addLayout(barRow);
        }
        list->addWidget(cell);
    }
}

// --- sparkline -----------------------------------------------------------------

QWidget* makeSparkline(const std::vector<std::pair<double, double>>& points, const QColor& color,
                       QWidget* parent)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // An area series does not own its boundary lines.
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    std::vector<double> values;
    for (const auto& [x, y] : points)
        values.push_back(y);
    const ValueRange range = sparklineRange(values);
    for (const auto& [x, y] : points) {
        upper->append(x, y);
        lower->append(x, range.min);
    }
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = color, bottom = color;
    top.setAlphaF(0.18f);
    bottom.setAlphaF(0.02f);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    area->setBrush(gradient);
    area->setPen(Qt::NoPen);
    auto* line = new QLineSeries;
    for (const auto& [x, y] : points)
        line->append(x, y);
    line->setPen(QPen(color, 1.5));
    chart->addSeries(area);
    chart->addSeries(line);
    auto* xAxis = new QValueAxis;
    auto* yAxis = new QValueAxis;
    if (!points.empty())
        xAxis->setRange(points.front().first, points.back().first);
    yAxis->setRange(range.min, range.max);
    for (auto* axis : {xAxis, yAxis})
        axis->setVisible(false);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (auto* series : std::initializer_list<QAbstractSeries*>{area, line}) {
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet("background: transparent");
    view->setFrameShape(QFrame::NoFrame);
    view->setObjectName("sparkline");
    view->setAccessibleName(QString());
    return view;
}

// --- selection bar, link -------------------------------------------------------

SelectionBar::SelectionBar(const std::string& actionTitle, const std::string& actionID,
                           std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(12);
    // The summary's digits roll when it changes.
    m_summary = new RollingDigitsLabel(this);
    m_summary->setObjectName("selectionBar.summary");
    m_summary->setFont(TextScale::font(13, QFont::Medium));
    row->addWidget(m_summary, 1);
    row->addSpacing(12); // the spacer before the button: never less than this
    m_button = new QPushButton(buttonText(actionTitle), this);
    m_button->setObjectName(qt(actionID));
    m_button->setDefault(true);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WindowShortcut);
    // A disabled action ignores its shortcut too.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_button->isEnabled() && m_action)
            m_action();
    });
    setMaximumWidth(1040 + 48);
}

void SelectionBar::setSummary(const std::string& summary)
{
    m_summary->setText(summary);
}
void SelectionBar::setActionEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
}

LinkButton::LinkButton(const std::string& title, std::function<void()> action, QWidget* parent)
    : QPushButton(buttonText(title), parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(28);
    setTextColor(this, Palette::accentText(currentAppearance()));
    connect(this, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
}

// --- path disclosure -----------------------------------------------------------

PathDisclosure::PathDisclosure(const std::string& title, std::vector<Item> items, std::string home,
                               std::function<void(const std::string&)> reveal, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(6);
    const QColor secondary = Palette::secondaryText(currentAppearance());
    for (std::size_t i = 0; i < pathDisclosureRowCount(items.size()); ++i) {
        const Item& item = items[i];
        auto* row = new QHBoxLayout;
        auto* path = plainLabel(abbreviatingHome(item.path, home), 10, std::nullopt, body);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(path->font().pointSizeF());
        path->setFont(mono);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setObjectName("path");
        row->addWidget(path, 1);
        if (item.measuredBytes) {
            auto* size = new BytesText(*item.measuredBytes, false, body);
            size->setFont(TextScale::font(10));
            setTextColor(size, secondary);
            row->addWidget(size);
        }
        auto* button = new QPushButton(QString::fromStdString(symbolGlyph("arrow.right")), body);
        button->setFlat(true);
        const QString revealText =
            qt(localized("Reveal in Finder", "Show a place in the file manager"));
        button->setToolTip(revealText);
        button->setAccessibleName(revealText);
        connect(button, &QPushButton::clicked, this, [reveal, p = item.path] {
            if (reveal)
                reveal(p);
        });
        row->addWidget(button);
        list->addLayout(row);
    }
    if (const auto more = pathDisclosureMoreText(items.size())) {
        auto* label = plainLabel(*more, 10, std::nullopt, body);
        label->setObjectName("more");
        setTextColor(label, secondary);
        list->addWidget(label);
    }
    m_disclosure = new SmoothDisclosure(plainLabel(title, 12, std::nullopt), body, this);
    column->addWidget(m_disclosure);
}

void PathDisclosure::setExpanded(bool expanded)
{
    m_disclosure->setExpanded(expanded);
}
bool PathDisclosure::isExpanded() const
{
    return m_disclosure->isExpanded();
}

} // namespace korvane::app
