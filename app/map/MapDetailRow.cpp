/*
 * Shows a sentence and an optional note for the block in focus, and buttons for the selected
 * block. setLevel stores a copy of the level and fills the row, and the map's changed signal runs
 * refresh again for that stored level. Hover can therefore change the text while the buttons still
 * belong to the selection. A click hands the action, its block and the current level to the map,
 * which carries it out.
 */
#include "map/MapDetailRow.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "map/MapPresentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

MapDetailRow::MapDetailRow(AppModel& model, MapModel& map, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_map(map)
{
    setObjectName(QStringLiteral("map.detail"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_sentence = plainLabel("", 13, std::nullopt, this);
    m_sentence->setObjectName(QStringLiteral("map.sentence"));
    m_sentence->setWordWrap(true);
    m_note = plainLabel("", 12, std::nullopt, this);
    m_note->setObjectName(QStringLiteral("map.measurement"));
    m_note->setWordWrap(true);
    setTextColor(m_note, Palette::secondaryText(currentAppearance()));
    texts->addWidget(m_sentence);
    texts->addWidget(m_note);
    row->addLayout(texts, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    row->addLayout(m_buttons);
    // The minimum height is worked out once, at construction, from the text scale of that moment:
    // a factor of 1.5 gives 84.
    setMinimumHeight(int(roundHalfAway(56 * TextScale::shared().factor())));
    connect(&map, &MapModel::changed, this, &MapDetailRow::refresh);
}

void MapDetailRow::setLevel(const MapModel::Level& level)
{
    m_level = level;
    m_buttonsBlock.reset();
    m_buttonsActions.clear();
    refresh();
}

void MapDetailRow::refresh()
{
    const auto focus = focusBlock(m_level, m_map.hoveredID(), m_map.selectedID());
    m_sentence->setText(qt(detailSentence(m_level, focus)));
    // Without a block in focus the sentence speaks for no particular block, and the secondary
    // colour sets it apart.
    setTextColor(m_sentence, focus ? Palette::primaryText(currentAppearance())
                                   : Palette::secondaryText(currentAppearance()));
    const auto note = focus ? mapNote(*focus) : std::nullopt;
    // The note's label is hidden when there is nothing to say, so its previous text can stay in it
    // unseen.
    m_note->setVisible(note.has_value());
    if (note)
        m_note->setText(qt(symbolGlyph(note->symbol) + " " + note->text));

    // The actions come from the selected block alone, never from the hovered one, so moving the
    // pointer across the map on the way to a button does not change what that button acts on.
    const auto selected = selectedBlock(m_level, m_map.selectedID());
    std::vector<MapAction> actions;
    if (selected)
        actions = m_map.actions(*selected, m_level, m_model);
    if (selected == m_buttonsBlock && actions == m_buttonsActions && m_buttons->count() > 0)
        return;
    m_buttonsBlock = selected;
    m_buttonsActions = actions;
    // takeAt hands over the layout item, which is deleted here, but the button belongs to this row
    // and needs its own deletion. That is deferred because refresh may be running inside that
    // button's clicked signal, when the action has changed the map.
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!selected)
        return;
    for (MapAction action : actions) {
        auto* button = new QPushButton(
            qt(symbolGlyph(mapActionSymbol(action)) + "  " + mapActionTitle(action)), this);
        button->setObjectName(qt(mapActionIdentifier(action)));
        // The handler keeps its own copy of the block, since the selected one is local to refresh
        // and is gone by the time of a click.
        const MapBlock block = *selected;
        connect(button, &QPushButton::clicked, this, [this, action, block] {
            // Copied for the length of the call: an action that leads to setLevel would overwrite
            // m_level while perform still refers to it.
            const MapModel::Level level = m_level;
            m_map.perform(action, block, level, m_model);
        });
        m_buttons->addWidget(button);
    }
}

void MapDetailRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::cardBackground(currentAppearance()));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace korvane::app
