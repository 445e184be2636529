/*
 * Builds a card whose labels start empty and are filled by setCoverage, which also decides whether
 * the access button is shown. The two controls act on different models: the button moves the
 * application's navigation, while the check box writes the filter into the map. The map owns the
 * filter's value, and setCoverage copies it back into the check box, so the caller must run it
 * after the filter changes elsewhere.
 */
#include "map/MapCoverageBar.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "model/AppModel.h"
#include "model/Navigation.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

MapCoverageBar::MapCoverageBar(AppModel& model, MapModel& map, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_map(map)
{
    setObjectName(QStringLiteral("map.coverage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_symbol = plainLabel("", 13, std::nullopt, this);
    setTextColor(m_symbol, Palette::secondaryText(currentAppearance()));
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_measured = plainLabel("", 13, QFont::Medium, this);
    m_measured->setObjectName(QStringLiteral("map.coverage.measured"));
    m_measured->setWordWrap(true);
    m_hidden = plainLabel("", 12, std::nullopt, this);
    m_hidden->setObjectName(QStringLiteral("map.coverage.hidden"));
    m_hidden->setWordWrap(true);
    setTextColor(m_hidden, Palette::secondaryText(currentAppearance()));
    texts->addWidget(m_measured);
    texts->addWidget(m_hidden);
    // The texts take the spare width and the controls keep their natural one, so the two wrapping
    // lines are what gives way in a narrow window.
    row->addLayout(texts, 1);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(4);
    m_access = new QPushButton(
        buttonText(localized("Privacy & Access…", "Storage map: the page that explains Full Disk "
                                                  "Access, for space Korvane couldn't read")),
        this);
    m_access->setObjectName(QStringLiteral("map.coverage.access"));
    connect(m_access, &QPushButton::clicked, this, [this] {
        // The selection is settled before the path is set: a main section stays selected, while no
        // selection or another kind of item moves to today. The path then becomes a single route,
        // so whatever was open before is replaced rather than stacked under it.
        if (!m_model.selection() || !isMainSection(*m_model.selection()))
            m_model.setSelection(SidebarItem::today);
        m_model.setPath({AppRoute::privacyAccess()});
    });
    m_measuredOnly = new QCheckBox(
        qt(localized("Measured only", "Storage map: hide space Korvane couldn't measure")), this);
    m_measuredOnly->setObjectName(QStringLiteral("map.coverage.measuredOnly"));
    m_measuredOnly->setToolTip(
        qt(localized("Show only what Korvane measured. The space it couldn't measure is still "
                     "used; it's just left off the map.",
                     "Storage map: the Measured only switch")));
    connect(m_measuredOnly, &QCheckBox::toggled, this,
            [this](bool on) { m_map.setMeasuredOnly(on); });
    controls->addWidget(m_access, 0, Qt::AlignRight);
    controls->addWidget(m_measuredOnly, 0, Qt::AlignRight);
    row->addLayout(controls);
}

void MapCoverageBar::setCoverage(const MapCoverage& coverage, bool needsAccess)
{
    m_symbol->setText(qt(symbolGlyph(coverageSymbol(coverage))));
    m_measured->setText(qt(coverageMeasuredLine(coverage)));
    m_hidden->setText(qt(coverageHiddenLine(coverage, needsAccess)));
    m_access->setVisible(coverageOffersAccess(coverage, needsAccess));
    // Blocks toggled while the box is brought in line with the map. Without it the signal would
    // send the map's own value back through setMeasuredOnly, where it would be dropped as
    // unchanged.
    const QSignalBlocker blocker(m_measuredOnly);
    m_measuredOnly->setChecked(m_map.measuredOnly());
}

void MapCoverageBar::paintEvent(QPaintEvent*)
{
    // The background is painted here and QFrame's own painting is not called. The appearance is
    // read at each paint, so a repaint is enough to pick up a new card colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::cardBackground(currentAppearance()));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace korvane::app
