#include "window/MenuBarPanel.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/StorageBar.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QLabel* secondary(const std::string& text, double size, QWidget* parent)
{
    auto* label = plainLabel(text, size, std::nullopt, parent);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QPushButton* rowButton(QWidget* content, const char* identifier, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    if (identifier)
        button->setObjectName(identifier);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(content);
    button->setMinimumHeight(content->sizeHint().height() + 4);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

QWidget* twoSided(const std::string& left, const std::string& right, QWidget* parent,
                  std::optional<QColor> leftColor = std::nullopt)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = plainLabel(left, 13, std::nullopt, row);
    if (leftColor)
        setTextColor(title, *leftColor);
    layout->addWidget(title, 1);
    auto* value = plainLabel(right, 13, std::nullopt, row);
    setTextColor(value, leftColor.value_or(Palette::secondaryText(currentAppearance())));
    layout->addWidget(value);
    row->setAccessibleName(qt(left + ", " + right));
    return row;
}

} // namespace

MenuBarPanel::MenuBarPanel(Source source, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_source(std::move(source))
{
    setObjectName("menuBar.panel");
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    m_content = new QWidget(this);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    outer->addWidget(m_content);
    // The search field lives across refreshes: its text is the panel's own state.
    m_search = new QLineEdit(this);
    m_search->setObjectName("menuBar.appSearch");
    m_search->setPlaceholderText(qt(localized("Find an app…", "Menu-bar panel search field")));
    m_search->setClearButtonEnabled(true);
    m_search->hide();
    connect(m_search, &QLineEdit::textEdited, this, [this] { queryEdited(); });
    m_results = nullptr;
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { refresh(); });
    refresh();
}

bool MenuBarPanel::userScanRunning(const AppModel& model) const
{
    return model.scanState().isScanning() && !model.isAutomaticScan();
}

std::optional<HomePresentation::Storage> MenuBarPanel::storageOf(const AppModel& model)
{
    // The home page's storage without a selection: the same parts, System
    // Data breakdown and latest snapshot as Home shows.
    return model.homeStorage({});
}

void MenuBarPanel::refresh()
{
    setFixedWidth(menuBarPanelWidth(TextScale::shared().factor()));
    rebuild();
    showSearchResults();
}

void MenuBarPanel::rebuild()
{
    // Everything but the search field is drawn afresh.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != m_search) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_results = nullptr;
    const Appearance a = currentAppearance();
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    m_actionsAllowed = false;
    std::optional<MenuBarPresentation::ScanControl> control;

    if (!model) {
        auto* text = plainLabel(localized("Korvane couldn't start. Open it to see why.",
                                          "Menu-bar panel when the services failed to start"),
                                13, std::nullopt, m_content);
        text->setWordWrap(true);
        m_layout->addWidget(text);
        m_search->hide();
    } else {
        MenuBarPresentation::Inputs in;
        in.needsLegalAcceptance = m_source.needsLegalAcceptance && m_source.needsLegalAcceptance();
        in.isDemo = model->services().isDemo;
        in.isLoaded = model->isLoaded();
        in.loadError = model->loadError();
        in.storage = storageOf(*model);
        in.volume = model->currentVolume();
        in.lastCheck = model->latestMeasurementDate();
        in.selectedCleanupBytes = model->selectedPlanBytes();
        const auto now = Date::fromSecondsSince1970(
            static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        const std::string stored = m_source.freeSpaceShows ? m_source.freeSpaceShows() : "freeNow";
        const auto p =
            MenuBarPresentation::make(in, freeSpaceStyle(stored), now, TextLocale::current());
        control = MenuBarPresentation::scanControl(p.state, userScanRunning(*model));
        m_actionsAllowed = control->actionsAllowed;
        const auto& scan = model->scanState();
        const auto statusLine = MenuBarPresentation::scanStatusLine(
            scan.isScanning(),
            scan.progress ? std::optional<double>(scan.progress->fractionCompleted) : std::nullopt);

        if (p.isDemo) {
            auto* demo = secondary(
                localized("Demo Mode · sample data", "Menu-bar panel in Demo Mode"), 10, m_content);
            demo->setObjectName("menuBar.demo");
            m_layout->addWidget(demo);
        }
        using Kind = MenuBarPresentation::State::Kind;
        const auto message = [&](const std::string& text) {
            auto* label = plainLabel(text, 13, std::nullopt, m_content);
            label->setObjectName("menuBar.message");
            label->setWordWrap(true);
            m_layout->addWidget(label);
        };
        switch (p.state.kind) {
        case Kind::blocked:
            message(p.state.message);
            break;
        case Kind::loading:
            message(MenuBarPresentation::loadingText());
            break;
        case Kind::historyUnavailable:
            message(MenuBarPresentation::historyUnavailableText());
            break;
        case Kind::notScanned:
            message(statusLine.value_or(MenuBarPresentation::notScannedText()));
            break;
        case Kind::ready: {
            auto* header = new QWidget(m_content);
            header->setObjectName("menuBar.header");
            auto* headerColumn = new QVBoxLayout(header);
            headerColumn->setContentsMargins(0, 0, 0, 0);
            headerColumn->setSpacing(2);
            auto* free = plainLabel(p.freeLine.value_or(""), 13, std::nullopt, header);
            applyBigNumberStyle(free);
            headerColumn->addWidget(free);
            headerColumn->addWidget(secondary(p.usedLine.value_or(""), 13, header));
            QString spoken = qt(p.freeLine.value_or("") + ". " + p.usedLine.value_or(""));
            if (p.purgeableLine) {
                auto* purgeable = secondary(*p.purgeableLine, 10, header);
                purgeable->setToolTip(qt(localized(
                    "Purgeable space is room macOS frees by itself when it needs it: local Time "
                    "Machine snapshots, iCloud files it can download again and some caches. System "
                    "Settings counts it as free, so it shows a bigger number.",
                    "Help for the purgeable-space line")));
                headerColumn->addWidget(purgeable);
                spoken += ". " + qt(*p.purgeableLine);
            }
            header->setAccessibleName(spoken);
            m_layout->addWidget(header);
            if (in.storage) {
                auto* bar = new StorageBar(m_content);
                bar->setObjectName("menuBar.storageBar");
                bar->setStorage(*in.storage);
                bar->setAttribute(Qt::WA_TransparentForMouseEvents);
                m_layout->addWidget(bar);
            }
            for (const auto& group : p.topGroups) {
                auto* row = twoSided(group.title, group.shown, m_content);
                row->setObjectName("menuBar.group");
                m_layout->addWidget(row);
            }
            if (p.cleanUpShown) {
                auto* content = twoSided(localized("Ready to clean up", "Menu-bar panel shortcut"),
                                         *p.cleanUpShown + "  " + symbolGlyph("chevron.right"),
                                         m_content, Palette::accentText(a));
                auto* button = rowButton(content, "menuBar.cleanUp", m_content);
                button->setEnabled(m_actionsAllowed);
                button->setAccessibleDescription(
                    qt(localized("Opens Clean Up", "Accessibility hint")));
                connect(button, &QPushButton::clicked, this, [this] {
                    if (AppModel* m = m_source.model ? m_source.model() : nullptr) {
                        m->setSelection(SidebarItem::plan);
                        m->setPath({});
                    }
                    openMain();
                });
                m_layout->addWidget(button);
            }
            if (const auto line = statusLine ? statusLine : p.checkedLine) {
                auto* status = secondary(*line, 10, m_content);
                status->setObjectName("menuBar.status");
                m_layout->addWidget(status);
            }
            break;
        }
        }
        const bool searchable = p.state.kind == Kind::ready;
        m_search->setVisible(searchable);
        if (searchable) {
            m_layout->addWidget(m_search);
            m_results = new QWidget(m_content);
            m_results->setObjectName("menuBar.results");
            auto* results = new QVBoxLayout(m_results);
            results->setContentsMargins(0, 0, 0, 0);
            results->setSpacing(12);
            m_layout->addWidget(m_results);
        }
    }

    if (const auto version = m_source.availableUpdate ? m_source.availableUpdate() : std::nullopt) {
        auto* row = new QWidget(m_content);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* text =
            plainLabel(localized("Korvane %@ is available",
                                 "Menu-bar panel; the placeholder is a version", {*version}),
                       13, std::nullopt, row);
        text->setWordWrap(true);
        layout->addWidget(text, 1);
        auto* install = new QPushButton(buttonText(localized("Install…", "Menu-bar panel button")), row);
        install->setObjectName("menuBar.installUpdate");
        connect(install, &QPushButton::clicked, this, [this] {
            if (m_source.installUpdate)
                m_source.installUpdate();
            close();
        });
        layout->addWidget(install);
        m_layout->addWidget(row);
    }

    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QString("background: %1; border: none;").arg(Palette::cardBorder(a).name(QColor::HexArgb)));
    m_layout->addWidget(divider);

    auto* footer = new QWidget(m_content);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    if (model && control && control->actionsAllowed) {
        auto* scan = new QPushButton(buttonText(control->title), footer);
        scan->setObjectName("menuBar.scan");
        connect(scan, &QPushButton::clicked, this, [this] {
            AppModel* m = m_source.model ? m_source.model() : nullptr;
            if (!m)
                return;
            if (userScanRunning(*m))
                m->cancelScan();
            else
                m->startScan(m->hasAnyScan() ? ScanKind::quick : ScanKind::baseline);
            refresh(); // the panel stays open
        });
        footerRow->addWidget(scan);
    }
    footerRow->addStretch(1);
    auto* open = new QPushButton(buttonText(localized("Open Korvane", "Menu-bar panel button")), footer);
    open->setObjectName("menuBar.open");
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, [this] { openMain(); });
    footerRow->addWidget(open);
    m_layout->addWidget(footer);

    auto* quit = new QPushButton(buttonText(localized("Quit Korvane", "Menu-bar panel button")), m_content);
    quit->setObjectName("menuBar.quit");
    quit->setFlat(true);
    quit->setFont(TextScale::font(12));
    quit->setStyleSheet("text-align: left; padding: 0px;");
    setTextColor(quit, Palette::accentText(a));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_source.quit)
            m_source.quit();
        else
            QApplication::quit();
    });
    m_layout->addWidget(quit, 0, Qt::AlignLeft);
}

void MenuBarPanel::queryEdited()
{
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    if (model && m_results) {
        StorageToolsModel& tools = model->storageTools();
        const bool measured = m_source.applications && m_source.applications().has_value();
        if (!measured && !tools.activeScan())
            tools.measureApplications(true);
    }
    showSearchResults();
}

void MenuBarPanel::showSearchResults()
{
    fillSearchResults();
    adjustSize();
}

void MenuBarPanel::fillSearchResults()
{
    if (!m_results)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_results->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide(); // gone from the screen now, deleted once events run
            w->deleteLater();
        }
        delete item;
    }
    AppModel* model = m_source.model ? m_source.model() : nullptr;
    if (!model)
        return;
    const auto apps = m_source.applications ? m_source.applications() : std::nullopt;
    const StorageToolsModel& tools = model->storageTools();
    const std::string query = m_search->text().toStdString();
    if (m_search->text().trimmed().isEmpty()) {
        m_results->hide();
        return;
    }
    m_results->show();
    const bool measuring =
        tools.activeScan() && tools.activeScan()->tool == StorageToolSection::applications;
    const auto result = MenuBarPresentation::searchMatches(query, apps, measuring);
    const auto note = [&](const std::string& text) {
        auto* label = secondary(text, 12, m_results);
        label->setObjectName("menuBar.searchMessage");
        layout->addWidget(label);
    };
    if (const auto* message = std::get_if<std::string>(&result.value)) {
        note(*message);
        return;
    }
    const auto& matches = std::get<std::vector<MenuBarPresentation::Match>>(result.value);
    if (matches.empty()) {
        note(localized("No measured app matches.", "Menu-bar panel search"));
        return;
    }
    QFileIconProvider icons;
    for (const auto& match : matches) {
        auto* content = new QWidget(m_results);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(content);
        icon->setPixmap(icons.icon(QFileInfo(qt(match.id))).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(plainLabel(match.name, 13, std::nullopt, content), 1);
        row->addWidget(secondary(match.shown, 13, content));
        content->setAccessibleName(qt(match.name + ", " + match.shown));
        auto* button = rowButton(content, "menuBar.appMatch", m_results);
        button->setEnabled(m_actionsAllowed);
        const std::string id = match.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (AppModel* m = m_source.model ? m_source.model() : nullptr)
                m->showApplication(id);
            openMain();
        });
        layout->addWidget(button);
    }
}

void MenuBarPanel::openMain()
{
    if (m_source.openMainWindow)
        m_source.openMainWindow();
    close();
}

void MenuBarPanel::openAt(const QPoint& anchor)
{
    refresh();
    QRect area = QGuiApplication::primaryScreen()
                     ? QGuiApplication::primaryScreen()->availableGeometry()
                     : QRect(0, 0, 1920, 1080);
    if (QScreen* screen = QGuiApplication::screenAt(anchor))
        area = screen->availableGeometry();
    QPoint at(anchor.x() - width() / 2, anchor.y());
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    if (at.y() + height() > area.bottom())
        at.setY(std::max(area.top(), anchor.y() - height()));
    move(at);
    show();
    raise();
    activateWindow();
}

} // namespace korvane::app
