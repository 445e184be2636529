#pragma once

// The Explore page: a picker of the tools above the scan status and the
// selected tool's page. It tells the model when it comes on screen and when
// the tool changes (so the model can load the tool), asks for the folders of
// a largest-files or duplicates scan, presents the removal sheets over the
// model's open flows and shows the tools' error message as an alert.

#include "components/SheetHost.h"
#include "model/StorageToolsModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {


class AppModel;
enum class SheetKind;

// Registers the Explore page (DetailPageKind::storageTools) with the detail
// column.
void registerToolsPages();

// The Map tool's page; a placeholder until a map view is given.
using MapViewFactory = std::function<QWidget*(AppModel& model, QWidget* parent)>;
void setMapViewFactory(MapViewFactory factory);

// Asks for folders and hands them on (nothing when cancelled). The standard
// chooser is the platform's folder dialog; tests replace it.
using FolderChooser =
    std::function<void(QWidget* parent, std::function<void(std::vector<std::string>)> chosen)>;
void setFolderChooser(FolderChooser chooser);

class ToolsPage : public QWidget {
public:
    explicit ToolsPage(AppModel& model, QWidget* parent = nullptr);
    ~ToolsPage() override;

    QWidget* toolPage() const { return m_toolPage; }

private:
    void showTool();
    void refreshPicker();
    void refreshStatus();
    void refreshAlert();
    void followFlow(SheetKind kind, bool open);
    void chooseFolders(bool duplicates);

    AppModel& m_model;
    StorageToolsModel& m_tools;
    QWidget* m_picker;
    std::vector<QPushButton*> m_segments;
    QWidget* m_status;
    QLabel* m_statusSymbol;
    QLabel* m_statusTitle;
    QLabel* m_statusText;
    QPushButton* m_view;
    QPushButton* m_pause;
    QPushButton* m_stop;
    QVBoxLayout* m_toolSlot;
    QWidget* m_toolPage = nullptr;
    std::optional<StorageToolSection> m_shownTool;
    std::map<SheetKind, QPointer<SheetHost>> m_sheets;
    QPointer<QMessageBox> m_alert;
};

} // namespace korvane::app
