#pragma once

// The building blocks every Explore tool page shares: the notice banner of a
// tool, the start page shown before a first result, the results header, the
// details pane of the focused row (or its hint) and the empty-table text.
// Widgets only draw and forward; what they show comes from the tools model.

#include "model/StorageToolsModel.h"

#include <QWidget>

class QAbstractItemModel;
class QTableView;
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

// The last scan failure of the tool, else its notice, while no scan runs;
// nothing (no room) otherwise. "storageTools.scanFailure" for a failure.
class ExploreNotice : public QWidget {
public:
    ExploreNotice(StorageToolsModel& model, StorageToolSection section, QWidget* parent = nullptr);
    void refresh();

private:
    StorageToolsModel& m_model;
    StorageToolSection m_section;
    QVBoxLayout* m_layout;
    std::optional<std::pair<std::string, bool>> m_shown; // text, is failure
};

struct ExploreStartFolder {
    std::string name;
    std::string path;
    std::optional<std::string> help;
};

// A start page ("storageTools.start"): the tool's notice, its title,
// paragraphs, the folder it looks in, its buttons and a closing sentence.
QWidget* makeExploreStartPage(StorageToolsModel& model, StorageToolSection section,
                              const std::string& title, const std::vector<std::string>& paragraphs,
                              const std::optional<ExploreStartFolder>& folder,
                              const std::string& nextStep, const std::vector<QPushButton*>& actions);

struct ExploreHeaderNote {
    std::string text;
    std::optional<std::string> help;
    std::optional<std::string> identifier;
    bool operator==(const ExploreHeaderNote&) const = default;
};

// The results header ("storageTools.status"): title, details, notes and the
// tool's controls at the trailing edge. Made once; set() changes its texts
// and makes the note labels again only when the notes changed.
class ExploreResultsHeader : public QWidget {
public:
    explicit ExploreResultsHeader(const std::vector<QWidget*>& actions, QWidget* parent = nullptr);
    void set(const std::string& title, const std::string& details,
             const std::optional<std::string>& detailsHelp,
             const std::vector<ExploreHeaderNote>& notes);

private:
    QLabel* m_title;
    QLabel* m_details;
    QVBoxLayout* m_notes;
    std::vector<ExploreHeaderNote> m_shownNotes;
};

// What the details pane shows of the focused row.
struct ExploreDetails {
    std::string title;
    std::optional<std::string> subtitle;
    std::string path;
    std::vector<std::string> lines;
    std::vector<std::string> notes;
    std::optional<std::string> badge;
    std::string revealTitle;
    bool operator==(const ExploreDetails&) const = default;
};

// The details pane of the focused row ("storageTools.details") with its
// "storageTools.details.reveal" button, or in its place a hint as high as
// the pane. Made once; showing other details changes its texts.
class ExploreDetailsPane : public QWidget {
public:
    explicit ExploreDetailsPane(QWidget* parent = nullptr);
    void showHint(const std::string& text);
    // `reveal` runs when the button is pressed.
    void showDetails(const ExploreDetails& details, std::function<void()> reveal);

private:
    QLabel* m_hint;
    QWidget* m_pane;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_badge;
    QLabel* m_path;
    QVBoxLayout* m_lines;
    std::vector<QLabel*> m_lineLabels;
    QPushButton* m_reveal;
    std::function<void()> m_action;
};

// What stands in an empty table's place ("storageTools.emptyTable"); its
// card grows to fit the wrapped text at any text size.
class ExploreEmptyTable : public QWidget {
public:
    explicit ExploreEmptyTable(QWidget* parent = nullptr);
    void setText(const std::string& text);

private:
    QLabel* m_label;
};

// A push button with its identifier, the scan help and enabled while no
// Explore scan runs.
QPushButton* makeScanButton(StorageToolsModel& model, const std::string& title,
                            const std::string& identifier, std::function<void()> action,
                            bool prominent = false);
// The tools' "Choose Folders…" scan button; `choose` (none: the button does
// nothing) asks for the folders.
QPushButton* makeChooseFoldersButton(StorageToolsModel& model, const std::string& identifier,
                                     std::function<void()> choose);

// A table of `rows` as every Explore tool shows one: whole rows chosen one
// at a time, no row numbers or grid, rows and text at the current text
// scale, its context menu asked of the page.
QTableView* makeExploreTable(QAbstractItemModel* rows, const char* identifier,
                             const std::string& accessibleName, QWidget* parent = nullptr);

// The height a table needs for `rows` rows (header + rows × row + 8), at
// the current text scale.
int naturalTableHeight(int rows);
int naturalSectionedTableHeight(const std::vector<int>& rowsPerSection);

} // namespace korvane::app
