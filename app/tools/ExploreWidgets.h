#pragma once

// The building blocks every Explore tool page shares: the notice banner of a
// tool, the start page shown before a first result, the results header, the
// details pane of the focused row (or its hint) and the empty-table text.
// Widgets only draw and forward; what they show comes from the tools model.

#include "model/StorageToolsModel.h"

#include <QWidget>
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
};

// The results header ("storageTools.status"): title, details, notes and the
// tool's buttons at the trailing edge.
QWidget* makeExploreResultsHeader(const std::string& title, const std::string& details,
                                  const std::optional<std::string>& detailsHelp,
                                  const std::vector<ExploreHeaderNote>& notes,
                                  const std::vector<QPushButton*>& actions);

// The details pane of the focused row ("storageTools.details"), with its
// "storageTools.details.reveal" button.
QWidget* makeExploreDetails(const std::string& title, const std::optional<std::string>& subtitle,
                            const std::string& path, const std::vector<std::string>& lines,
                            const std::vector<std::string>& notes,
                            const std::optional<std::string>& badge,
                            const std::string& revealTitle, std::function<void()> reveal);
// The hint shown in the details pane's place, as high as the pane.
QWidget* makeExploreDetailsHint(const std::string& text);
// What stands in an empty table's place.
QWidget* makeExploreEmptyTable(const std::string& text);

// A push button with its identifier, the scan help and enabled while no
// Explore scan runs.
QPushButton* makeScanButton(StorageToolsModel& model, const std::string& title,
                            const std::string& identifier, std::function<void()> action,
                            bool prominent = false);

// The height a table needs for `rows` rows (header + rows × row + 8), at
// the current text scale.
int naturalTableHeight(int rows);
int naturalSectionedTableHeight(const std::vector<int>& rowsPerSection);

} // namespace korvane::app
