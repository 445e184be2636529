/*
 * Builds the Folders page: a line for each watched folder with its place, size and Remove button,
 * and an Add Folder button below them. show() copies the state into a closure for present(), which
 * runs build(); that asks FolderSettingsPresentation for the texts and only lays them out. Adding
 * and removing go out through m_actions, and the list on screen changes when show() is called with
 * a new state.
 */
#include "settings/FolderSettings.h"

#include "settings/FolderSettingsPresentation.h"
#include "support/Localized.h"
#include "text/TextLanguage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
// The note for translators that most strings on this page share.
constexpr const char* foldersComment = "Folders settings";
} // namespace

FolderSettings::FolderSettings(Actions actions, QWidget* parent)
    : SettingsForm(parent)
    , m_actions(std::move(actions))
{
    setObjectName("settings.foldersTab");
}

void FolderSettings::show(const State& state, bool now)
{
    // State is copied into the closure because the build may come after show() returns; a
    // reference to the caller's object could be dangling by then.
    present([this, state](QVBoxLayout* column) { build(column, state); }, now);
}

void FolderSettings::build(QVBoxLayout* column, const State& state)
{
    const Appearance a = currentAppearance();
    auto* folders = section(
        localized("Folders to keep an eye on", foldersComment),
        localized("Each gets its own line in What Changed when it changes by 100 MB or more, and "
                  "you can show it in Storage Trends. Folders in your home folder only, "
                  "including an app's folder in Library \u203A Application Support. Korvane only "
                  "measures them; it never removes anything in them.",
                  foldersComment));
    folders->setObjectName("settings.folders");
    const auto rows = FolderSettingsPresentation::rows(state.pinnedFolders, state.latestFolders);
    if (rows.empty()) {
        auto* none = plainLabel(localized("No folders yet.", foldersComment), 13);
        none->setObjectName("folders.empty");
        setTextColor(none, Palette::secondaryText(a));
        folders->addRow(singleRow(none));
    }
    // Looked up once for the whole list; it decides whether the place in each spoken label starts
    // in lower case.
    const std::string language = TextLanguage::code();
    for (const FolderSettingsPresentation::Row& row : rows) {
        auto* line = new QWidget;
        line->setObjectName("folders.row");
        auto* outer = new QHBoxLayout(line);
        outer->setContentsMargins(16, 8, 16, 8);
        outer->setSpacing(12);
        // Icon, name, place and size sit in a widget of their own so that one accessible name can
        // cover them, as in "Work, in Pictures, 2 GB". The Remove button stays outside it, in the
        // outer line, and keeps its own name.
        auto* folder = new QWidget(line);
        folder->setAccessibleName(qt(row.accessibilityLabel(language)));
        auto* inner = new QHBoxLayout(folder);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(12);
        auto* icon = plainLabel(symbolGlyph("folder"), 13);
        icon->setFixedWidth(18);
        setTextColor(icon, Palette::secondaryText(a));
        inner->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(row.name, 13);
        name->setObjectName("folders.name");
        texts->addWidget(name);
        auto* place = plainLabel(row.place, 10);
        place->setObjectName("folders.place");
        setTextColor(place, Palette::secondaryText(a));
        texts->addWidget(place);
        inner->addLayout(texts, 1);
        inner->addSpacing(12);
        auto* size = plainLabel(row.size, 13);
        size->setObjectName("folders.size");
        setTextColor(size, Palette::secondaryText(a));
        inner->addWidget(size);
        outer->addWidget(folder, 1);
        auto* remove = new QPushButton(buttonText(localized("Remove", foldersComment)));
        remove->setObjectName("folders.remove");
        // The visible text is the same on each line, so the spoken name adds the folder to tell
        // the buttons apart.
        remove->setAccessibleName(
            qt(localized("Stop keeping an eye on %@",
                         "VoiceOver: the button that stops watching a folder", {row.name})));
        // The handler keeps its own copy of the id, the home-relative path, since the rows are
        // local to build() and gone by the time of a click.
        connect(remove, &QPushButton::clicked, this, [this, id = row.id] {
            if (m_actions.stopKeepingAnEyeOn)
                m_actions.stopKeepingAnEyeOn(id);
        });
        outer->addWidget(remove);
        folders->addRow(line, 50);
    }
    // Added after the loop and outside the empty check, so a folder can be added from an empty
    // list too.
    auto* add = new QPushButton(
        qt(symbolGlyph("plus") + " " + localized("Add Folder\u2026", foldersComment)));
    add->setObjectName("folders.add");
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_actions.addFolder)
            m_actions.addFolder();
    });
    auto* addRow = singleRow(add);
    // Aligning left keeps the button at its natural width instead of letting it fill the row. This
    // relies on singleRow() having put the button directly into the row's layout.
    addRow->layout()->setAlignment(add, Qt::AlignLeft);
    folders->addRow(addRow);
    column->addWidget(folders);
}

} // namespace korvane::app
