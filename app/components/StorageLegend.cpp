#include "components/StorageLegend.h"

#include "components/ComponentRules.h"
#include "components/StorageBar.h"
#include "support/Localized.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
QLabel* plainLabel(const std::string& text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

class Swatch : public QWidget {
public:
    Swatch(QColor fill, std::optional<QColor> stripe, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_stripe(stripe)
    {
        setFixedSize(14, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(rect(), 4, 4);
        p.setClipPath(capsule);
        if (m_stripe)
            paintHatch(p, rect(), m_fill, *m_stripe);
        else
            p.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
    std::optional<QColor> m_stripe;
};
} // namespace

class StorageLegendRow : public QWidget {
public:
    StorageLegendRow(StorageLegend* legend, const StoragePart& part, const StorageRecord& storage)
        : QWidget(legend)
        , m_legend(legend)
        , m_id(part.id)
    {
        const Appearance a = currentAppearance();
        setObjectName(QString::fromStdString("overview.legend." + part.id));
        setAccessibleName(QString::fromStdString(part.accessibilityLabel()));
        setFocusPolicy(legend->open ? Qt::StrongFocus : Qt::NoFocus);
        if (legend->open) {
            setToolTip(QString::fromStdString(
                localized("Show what's in %@", "Storage legend: a row's tooltip", {part.title})));
            setAccessibleDescription(QString::fromStdString(
                localized("Shows what's in it", "VoiceOver hint of a storage legend row")));
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 3, 4, 3);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new Swatch(storagePartColor(part, storage, a), std::nullopt, this));
        auto* title = plainLabel(part.title, this);
        title->setWordWrap(true);
        line->addWidget(title, 1);
        line->addSpacing(12);
        auto* size = plainLabel(part.shown, this);
        size->setStyleSheet(
            QString("color: %1").arg(Palette::secondaryText(a).name(QColor::HexArgb)));
        line->addWidget(size);
        if (legend->open) {
            m_chevron = new QLabel(QString::fromStdString(symbolGlyph("chevron.right")), this);
            m_chevron->setFont(TextScale::font(10, QFont::DemiBold));
            line->addWidget(m_chevron);
        }
        column->addLayout(line);
        const QString secondary =
            QString("color: %1").arg(Palette::secondaryText(a).name(QColor::HexArgb));
        if (const auto cleanable = part.cleanableText()) {
            auto* cleanLine = new QHBoxLayout;
            cleanLine->setSpacing(8);
            cleanLine->addWidget(
                new Swatch(storagePartColor(part, storage, a), storageStripeColor(part, a), this));
            auto* text = plainLabel(*cleanable, this);
            text->setFont(TextScale::font(12));
            text->setStyleSheet(secondary);
            text->setWordWrap(true);
            cleanLine->addWidget(text, 1);
            column->addLayout(cleanLine);
        }
        if (part.explanation) {
            auto* text = plainLabel(*part.explanation, this);
            text->setFont(TextScale::font(12));
            text->setStyleSheet(secondary);
            text->setWordWrap(true);
            text->setContentsMargins(22, 0, 0, 0);
            column->addWidget(text);
        }
        updateChevron();
    }

    void updateChevron()
    {
        if (!m_chevron)
            return;
        QColor c = Palette::secondaryText(currentAppearance());
        c.setAlphaF(c.alphaF() * (isHighlighted() ? 1.0f : 0.55f));
        m_chevron->setStyleSheet(QString("color: %1").arg(c.name(QColor::HexArgb)));
    }

    bool isHighlighted() const { return m_legend->highlighted() == m_id; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!isHighlighted())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::primaryText(currentAppearance());
        fill.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 8, 8);
    }
    void enterEvent(QEnterEvent*) override { m_legend->rowHovered(m_id, true); }
    void leaveEvent(QEvent*) override { m_legend->rowHovered(m_id, false); }
    void mousePressEvent(QMouseEvent*) override { m_legend->rowActivated(m_id); }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_legend->open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                               event->key() == Qt::Key_Space)) {
            m_legend->rowActivated(m_id);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent*) override { m_legend->rowHovered(m_id, true); }
    void focusOutEvent(QFocusEvent*) override
    {
        // Focus leaving the legend clears the highlight; moving to a sibling row
        // sets it again from that row's focusInEvent.
        m_legend->rowHovered(m_id, false);
    }

private:
    StorageLegend* m_legend;
    std::string m_id;
    QLabel* m_chevron = nullptr;
};

StorageLegend::StorageLegend(QWidget* parent)
    : QWidget(parent)
{
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        m_columns = 0;
        rebuild();
    });
}

// Rows report focus and hover changes to the legend; remove them while the
// legend is still whole.
StorageLegend::~StorageLegend()
{
    for (auto* row : m_rows)
        delete row;
}

void StorageLegend::setStorage(const StorageRecord& storage)
{
    // The rows are made anew only for a record that differs.
    if (storage == m_storage && m_columns != 0)
        return;
    m_storage = storage;
    m_columns = 0;
    rebuild();
}

void StorageLegend::setHighlighted(std::optional<std::string> id)
{
    if (id == m_highlighted)
        return;
    m_highlighted = std::move(id);
    for (auto* row : m_rows) {
        row->updateChevron();
        row->update();
    }
}

void StorageLegend::rowHovered(const std::string& id, bool inside)
{
    if (inside)
        setHighlighted(id);
    else if (m_highlighted == id)
        setHighlighted(std::nullopt);
    else
        return;
    if (onHighlight)
        onHighlight(m_highlighted);
}

void StorageLegend::rowActivated(const std::string& id)
{
    if (open)
        open(id);
}

void StorageLegend::resizeEvent(QResizeEvent*)
{
    rebuild();
}

void StorageLegend::rebuild()
{
    const double factor = TextScale::shared().factor();
    const int columns = legendColumnCount(m_storage.parts, width(), factor);
    if (columns == m_columns && layout())
        return;
    m_columns = columns;
    for (auto* row : m_rows)
        delete row;
    m_rows.clear();
    delete layout();
    auto* grid = new QHBoxLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(static_cast<int>(legendColumnGap));
    const double w = legendColumnWidth(factor);
    for (const auto& parts : legendColumns(m_storage.parts, columns)) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        for (const StoragePart& part : parts) {
            auto* row = new StorageLegendRow(this, part, m_storage);
            m_rows.push_back(row);
            if (columns > 1) {
                row->setMinimumWidth(static_cast<int>(w * 0.85));
                row->setMaximumWidth(static_cast<int>(w * 1.3));
            }
            column->addWidget(row);
        }
        column->addStretch(1);
        grid->addLayout(column);
    }
    grid->addStretch(1);
}

} // namespace korvane::app
