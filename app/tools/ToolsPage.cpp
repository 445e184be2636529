#include "tools/ToolsPage.h"

#include "components/Components.h"
#include "components/SheetHost.h"
#include "components/PinnedBar.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "tools/AppUninstallSheet.h"
#include "tools/ApplicationsPage.h"
#include "tools/DuplicateRemovalSheet.h"
#include "tools/DuplicatesPage.h"
#include "tools/LargestFileRemovalSheet.h"
#include "tools/LargestFilesPage.h"
#include "tools/RemovalTexts.h"
#include "tools/TrashPage.h"
#include "window/DetailPages.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

MapViewFactory& mapViewFactory()
{
    static MapViewFactory factory;
    return factory;
}

FolderChooser& folderChooser()
{
    static FolderChooser chooser = [](QWidget* parent,
                                      std::function<void(std::vector<std::string>)> chosen) {
        // Qt's own dialog: the platform's folder dialogs choose one folder
        // only, this one lets several be chosen in its lists.
        auto* dialog = new QFileDialog(parent);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        for (QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>()) {
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [chosen](const QStringList& folders) {
                             // Only folders the user can read are scanned.
                             std::vector<std::string> paths;
                             for (const QString& folder : folders) {
                                 const QFileInfo info(folder);
                                 if (info.isDir() && info.isReadable() && info.isExecutable()) {
                                     paths.push_back(folder.toStdString());
                                 }
                             }
                             if (!paths.empty()) {
                                 chosen(std::move(paths));
                             }
                         });
        dialog->open();
    };
    return chooser;
}

// The tools of the picker; Duplicates opens only from a drive's page.
constexpr StorageToolSection pickerTools[] = {StorageToolSection::map,
                                              StorageToolSection::largestFiles,
                                              StorageToolSection::applications,
                                              StorageToolSection::trash};

std::string toolKey(StorageToolSection tool)
{
    switch (tool) {
    case StorageToolSection::map:
        return "map";
    case StorageToolSection::largestFiles:
        return "largestFiles";
    case StorageToolSection::applications:
        return "applications";
    case StorageToolSection::duplicates:
        return "duplicates";
    case StorageToolSection::trash:
        return "trash";
    }
    return {};
}

} // namespace

void setMapViewFactory(MapViewFactory factory)
{
    mapViewFactory() = std::move(factory);
}

void setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void registerToolsPages()
{
    registerDetailPage(DetailPageKind::storageTools,
                       [](AppModel& model, const DetailPage&) -> QWidget* {
                           return new ToolsPage(model);
                       });
    registerSheet(SheetKind::largestFileRemoval,
                  [](AppModel& model, std::function<void()> dismiss) -> QWidget* {
                      return new LargestFileRemovalSheet(model, std::move(dismiss));
                  });
    registerSheet(SheetKind::duplicateRemoval,
                  [](AppModel& model, std::function<void()> dismiss) -> QWidget* {
                      return new DuplicateRemovalSheet(model, std::move(dismiss));
                  });
    registerUninstallSheet();
}

ToolsPage::ToolsPage(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tools(model.storageTools())
{
    setObjectName("storageTools.page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tool picker, centred in its bar.
    m_picker = new QWidget(this);
    m_picker->setObjectName("storageTools.picker");
    m_picker->setAccessibleName(qt(localized("Storage tool", "Explore tool picker")));
    auto* pickerRow = new QHBoxLayout(m_picker);
    pickerRow->setContentsMargins(24, 12, 24, 12);
    pickerRow->setSpacing(0);
    pickerRow->addStretch(1);
    auto* group = new QButtonGroup(m_picker);
    group->setExclusive(true);
    for (const StorageToolSection tool : pickerTools) {
        auto* segment = new QPushButton(buttonText(storageToolTitle(tool)), m_picker);
        segment->setCheckable(true);
        segment->setObjectName(qt("storageTools.picker." + toolKey(tool)));
        segment->setProperty("tool", static_cast<int>(tool));
        group->addButton(segment);
        pickerRow->addWidget(segment);
        m_segments.push_back(segment);
        connect(segment, &QPushButton::clicked, this, [this, tool] {
            // The page follows the selection; the model loads the tool.
            m_tools.selectTool(tool);
        });
    }
    pickerRow->addStretch(1);
    layout->addWidget(m_picker);

    // The scan status: what runs, with view, pause, resume and stop.
    m_status = new QWidget(this);
    m_status->setObjectName("storageTools.scanStatus");
    m_status->setMaximumWidth(1040);
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(16, 8, 16, 8);
    statusRow->setSpacing(12);
    m_statusSymbol = plainLabel({}, 13, std::nullopt, m_status);
    setTextColor(m_statusSymbol, Palette::secondaryText(currentAppearance()));
    statusRow->addWidget(m_statusSymbol);
    auto* statusTexts = new QWidget(m_status);
    statusTexts->setObjectName("storageTools.scanState");
    auto* statusLines = new QVBoxLayout(statusTexts);
    statusLines->setContentsMargins(0, 0, 0, 0);
    statusLines->setSpacing(2);
    m_statusTitle = plainLabel({}, 12, QFont::Medium, statusTexts);
    m_statusTitle->setObjectName("storageTools.scanStatus.title");
    statusLines->addWidget(m_statusTitle);
    m_statusText = plainLabel({}, 12, std::nullopt, statusTexts);
    m_statusText->setObjectName("storageTools.scanStatus.text");
    setTextColor(m_statusText, Palette::secondaryText(currentAppearance()));
    statusLines->addWidget(m_statusText);
    statusRow->addWidget(statusTexts, 1);
    m_view = new QPushButton(buttonText(localized("View", "Shows the tool whose scan runs")), m_status);
    m_view->setObjectName("storageTools.viewActiveScan");
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (m_tools.activeScan() && m_tools.activeScan()->tool != m_tools.selection()) {
            m_tools.selectTool(m_tools.activeScan()->tool);
        }
    });
    statusRow->addWidget(m_view);
    m_pause = new QPushButton(m_status);
    m_pause->setObjectName("storageTools.pause");
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (m_tools.activeScan() && m_tools.activeScan()->isPaused) {
            m_tools.resumeScan();
        } else {
            m_tools.pauseScan();
        }
    });
    statusRow->addWidget(m_pause);
    m_stop = new QPushButton(buttonText(localized("Stop", "Stops the Explore scan")), m_status);
    m_stop->setObjectName("storageTools.stop");
    connect(m_stop, &QPushButton::clicked, this, [this] { m_tools.stopScan(); });
    statusRow->addWidget(m_stop);
    auto* statusBand = new QHBoxLayout;
    statusBand->setContentsMargins(24, 12, 24, 0);
    statusBand->addWidget(m_status);
    layout->addLayout(statusBand);

    m_toolSlot = new QVBoxLayout;
    m_toolSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_toolSlot, 1);

    connect(&m_tools, &StorageToolsModel::selectionChanged, this, [this] {
        showTool();
        refreshPicker();
        refreshStatus();
    });
    for (auto signal : {&StorageToolsModel::activeScanChanged, &StorageToolsModel::scanProgressChanged})
        connect(&m_tools, signal, this, [this] { refreshStatus(); });
    connect(&m_tools, &StorageToolsModel::errorMessageChanged, this, [this] { refreshAlert(); });
    connect(&m_tools, &StorageToolsModel::uninstallFlowChanged, this,
            [this] { followFlow(SheetKind::appUninstall, m_tools.uninstallFlow().has_value()); });
    connect(&m_tools, &StorageToolsModel::largestFileRemovalFlowChanged, this, [this] {
        followFlow(SheetKind::largestFileRemoval, m_tools.largestFileRemovalFlow().has_value());
    });
    connect(&m_tools, &StorageToolsModel::duplicateRemovalFlowChanged, this, [this] {
        followFlow(SheetKind::duplicateRemoval, m_tools.duplicateRemovalFlow().has_value());
    });

    showTool();
    refreshPicker();
    refreshStatus();
    // Coming on screen loads the selected tool when it needs it. A flow that
    // is already open shows its sheet: the pages keep their ticks disabled
    // while a flow is open, so a flow without its sheet could never close.
    QPointer<ToolsPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->m_tools.selectTool(self->m_tools.selection());
        self->followFlow(SheetKind::appUninstall, self->m_tools.uninstallFlow().has_value());
        self->followFlow(SheetKind::largestFileRemoval,
                         self->m_tools.largestFileRemovalFlow().has_value());
        self->followFlow(SheetKind::duplicateRemoval,
                         self->m_tools.duplicateRemovalFlow().has_value());
        self->refreshAlert();
    });
}

ToolsPage::~ToolsPage() = default; // its sheets close with it

void ToolsPage::showTool()
{
    const StorageToolSection tool = m_tools.selection();
    if (m_shownTool == tool) {
        return;
    }
    m_shownTool = tool;
    if (m_toolPage) {
        m_toolSlot->removeWidget(m_toolPage);
        m_toolPage->hide();
        m_toolPage->deleteLater();
    }
    switch (tool) {
    case StorageToolSection::map:
        // The program sets the map's maker before its first window.
        m_toolPage = mapViewFactory() ? mapViewFactory()(m_model, this) : new QWidget(this);
        break;
    case StorageToolSection::largestFiles:
        m_toolPage = new LargestFilesPage(m_tools, [this] { chooseFolders(false); }, this);
        break;
    case StorageToolSection::applications:
        m_toolPage = new ApplicationsPage(m_tools, this);
        break;
    case StorageToolSection::duplicates:
        m_toolPage = new DuplicatesPage(m_tools, [this] { chooseFolders(true); }, this);
        break;
    case StorageToolSection::trash:
        m_toolPage = new TrashPage(m_model, this);
        break;
    }
    m_toolSlot->addWidget(m_toolPage);
}

void ToolsPage::refreshPicker()
{
    const StorageToolSection selection = m_tools.selection();
    m_picker->setVisible(selection != StorageToolSection::duplicates);
    for (QPushButton* segment : m_segments) {
        segment->setChecked(segment->property("tool").toInt() == static_cast<int>(selection));
    }
}

void ToolsPage::refreshStatus()
{
    const auto& scan = m_tools.activeScan();
    // The Trash page shows its own measuring.
    const bool shown = scan && scan->tool != StorageToolSection::trash;
    m_status->setVisible(shown);
    if (!shown) {
        return;
    }
    m_statusSymbol->setText(qt(symbolGlyph(scan->isPaused ? "pause.circle" : "doc.text.magnifyingglass")));
    m_statusTitle->setText(qt(scanStatusTitle(*scan)));
    m_statusText->setText(qt(scanStatusDetail(*scan)));
    m_view->setVisible(scan->tool != m_tools.selection());
    m_pause->setVisible(scan->canPause());
    m_pause->setText(qt(scan->isPaused ? localized("Resume", "Resumes the Explore scan")
                                       : localized("Pause", "Pauses the Explore scan")));
    m_pause->setToolTip(qt(
        scan->isPaused
            ? localized("Carry on from where the scan stopped", "Help of Resume")
            : localized("Stop reading the disk for now, and carry on later",
                        "Help of Pause")));
}

void ToolsPage::refreshAlert()
{
    const auto& message = m_tools.errorMessage();
    if (!message) {
        if (m_alert) {
            m_alert->close();
        }
        return;
    }
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning,
                                  qt(localized("Storage Tools", "Explore alert title")), {},
                                  QMessageBox::Ok, this);
        m_alert->setObjectName("storageTools.alert");
        connect(m_alert, &QMessageBox::finished, this,
                [this] { m_tools.setErrorMessage(std::nullopt); });
    }
    m_alert->setText(qt(*message));
    m_alert->open();
}

void ToolsPage::followFlow(SheetKind kind, bool open)
{
    QPointer<SheetHost>& sheet = m_sheets[kind];
    if (!open) {
        if (sheet) {
            sheet->dismiss();
        }
        return;
    }
    if (sheet) {
        return;
    }
    // However the sheet closes, its flow ends with it (a run that goes on
    // keeps running; its result is recorded without the flow).
    QPointer<StorageToolsModel> tools(&m_tools);
    sheet = SheetHost::present(
        *this,
        [this, kind](std::function<void()> dismiss) {
            return makeSheet(kind, m_model, std::move(dismiss));
        },
        [tools, kind] {
            if (!tools) {
                return;
            }
            switch (kind) {
            case SheetKind::appUninstall:
                tools->setUninstallFlow(std::nullopt);
                break;
            case SheetKind::largestFileRemoval:
                if (tools->largestFileRemovalFlow()) {
                    tools->setLargestFileRemovalFlow(std::nullopt);
                }
                break;
            case SheetKind::duplicateRemoval:
                if (tools->duplicateRemovalFlow()) {
                    tools->setDuplicateRemovalFlow(std::nullopt);
                }
                break;
            default:
                break;
            }
        },
        QStringLiteral("storageTools.sheet"));
}

void ToolsPage::chooseFolders(bool duplicates)
{
    if (!folderChooser()) {
        return;
    }
    QPointer<ToolsPage> self(this);
    folderChooser()(this, [self, duplicates](std::vector<std::string> folders) {
        if (!self) {
            return;
        }
        if (duplicates) {
            self->m_tools.findDuplicates(folders);
        } else {
            self->m_tools.findLargestFiles(folders);
        }
    });
}

} // namespace korvane::app
