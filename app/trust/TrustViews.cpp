/*
 * Builds the trust and privacy page with its export and Full Disk Access sheets, and draws the
 * share card. The page is laid out once with two empty slots; after that, model signals lead to
 * refresh, which derives row values through the functions of TrustRules and remakes a section only
 * when its values differ from those last shown. The export sheet likewise follows the model,
 * bundling bursts of changes and updating only the tab on view. Work that takes time goes through
 * runOnModel, which tolerates a model that has gone, and every export to disk goes through
 * saveWithPanel and its replaceable chooser. Widgets hold a plain reference to the model, while
 * callbacks that might run after it use a QPointer.
 */
#include "trust/TrustViews.h"

#include "components/Components.h"
#include "components/OperationSwitch.h"
#include "components/ProminentButton.h"
#include "components/QtText.h"
#include "components/SheetHost.h"
#include "components/SmoothDisclosure.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "report/PrivacyReportExporter.h"
#include "support/Localized.h"
#include "system/AtomicWrite.h"
#include "text/ByteFormat.h"
#include "trust/TrustRules.h"
#include "window/DetailPages.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

// Used by both the sheet's Open Settings button and the permission row. Callers pass it together
// with a readable path to the same pane, so a change here needs a look at those texts too.
constexpr const char* fullDiskAccessAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
constexpr const char* filesAndFoldersAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";
constexpr const char* notificationsAddress =
    "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

// The static is made on first use with the file dialog as its value. Returning a reference lets
// setSaveLocationChooser replace it for every later save in the process.
SaveLocationChooser& chooser()
{
    static SaveLocationChooser value = [](QWidget* parent, const QString& name,
                                          const QString& filter) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(parent, QString(), name, filter);
        // The dialog reports a cancel as an empty string; callers get nullopt, so they have one
        // test for "no place chosen".
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    return value;
}

// Starts a model operation in a main-thread task; nothing once the model has
// gone or shut down.
// `ended` runs once it is over, or at once when it could not start.
void runOnModel(AppModel& model, std::function<QCoro::Task<>(AppModel&)> operation,
                std::function<void()> ended = {})
{
    // The QPointer turns null when the model is destroyed, so the test inside the task holds at
    // the moment the task runs and not just at the moment of this call.
    QPointer<AppModel> guard(&model);
    ModelTask::start([guard, operation = std::move(operation),
                      ended = std::move(ended)](std::stop_token) -> QCoro::Task<> {
        if (guard && !guard->isShutDown()) {
            QCoro::Task<> task = operation(*guard);
            co_await task;
        }
        if (ended)
            ended();
    });
}

// The label comes back without a parent, so the caller must hand it to something that owns it;
// here that is a SmoothDisclosure.
QWidget* disclosureLabel(const std::string& title, const std::string& subtitle)
{
    auto* label = new QWidget;
    auto* column = new QVBoxLayout(label);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(plainLabel(title, 13, QFont::Bold, label));
    column->addWidget(secondaryLabel(subtitle, 10, label));
    return label;
}

// The input is read from the model at each call and nothing is cached, so the text matches the
// model as it is now. The services' redactor is given to the exporter here.
std::string reportOf(AppModel& model)
{
    return PrivacyReportExporter{model.services().redactor}.diagnosticReport(
        model.diagnosticReportInput());
}

} // namespace

void setSaveLocationChooser(SaveLocationChooser value)
{
    // An empty value is stored as an empty chooser, which makes saveWithPanel return without
    // asking or writing. It doesn't bring back the file dialog, because the static in chooser() is
    // initialized only once.
    chooser() = value ? std::move(value) : SaveLocationChooser();
}

// Asks for a place, writes the bytes and shows the toast, in that order. The bytes are made by the
// caller before the panel opens, so the file holds what was true then, even if the model changes
// while the user picks a name.
void saveWithPanel(AppModel& model, QWidget* parent, const QByteArray& bytes, const QString& name,
                   const QString& filter, const std::string& toast)
{
    if (!chooser())
        return;
    const auto path = chooser()(parent, name, filter);
    // A cancel ends quietly, with neither an alert nor a toast.
    if (!path)
        return;
    // The alert's exec blocks until it is closed, and the return after it keeps the success toast
    // from following a failed write.
    if (auto written = writeAtomically(*path, bytes); !written) {
        QMessageBox alert(QMessageBox::Warning,
                          qt(localized("The file couldn't be saved.", "Alert title")),
                          written.error(), QMessageBox::Ok, parent);
        alert.setObjectName(QStringLiteral("export.saveFailed"));
        alert.exec();
        return;
    }
    model.showToast(toast);
}

// --- Share card ---------------------------------------------------------------

ShareCardView::ShareCardView(ShareCardData data, QWidget* parent)
    : QWidget(parent)
    , m_data(std::move(data))
{
    setObjectName(QStringLiteral("export.card"));
    // The drawing and shareCardPng both rest on this size: 440 by 300 times 3 is the 1320 by 900
    // of the exported image. Changing it means changing the numbers there as well.
    setFixedSize(440, 300);
}

std::string ShareCardView::drawnTitle(const std::string& title)
{
    // Returned early because there is no first character to change.
    if (title.empty())
        return title;
    // The first character in upper case; the rest as written.
    const QString text = qt(title);
    // Done on a QString because its toUpper works on characters, whereas one byte of a UTF-8
    // std::string may be only part of a letter: "ä" takes two bytes.
    return (text.left(1).toUpper() + text.mid(1)).toStdString();
}

// Draws from the top down with `y` as the upper edge of the next line; each block moves it on by
// its own measured height, so a larger font or a longer headline pushes the rest down. The closing
// note is placed from the bottom edge and doesn't depend on `y`.
void ShareCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, QColor::fromRgbF(0.05f, 0.34f, 0.40f));
    gradient.setColorAt(1, QColor::fromRgbF(0.03f, 0.20f, 0.25f));
    painter.fillRect(rect(), gradient);

    const auto font = [](double points, int weight) {
        QFont value = QApplication::font();
        value.setPointSizeF(TextScale::fontPointSize(points));
        value.setWeight(static_cast<QFont::Weight>(weight));
        return value;
    };
    const auto white = [](double opacity) {
        QColor colour(Qt::white);
        colour.setAlphaF(static_cast<float>(opacity));
        return colour;
    };
    // With the fixed width of 440 the text runs from 24 to 416, which leaves 392 for the headline
    // and the rows.
    const int left = 24;
    const int right = width() - 24;
    int y = 24;

    painter.setFont(font(13, QFont::DemiBold));
    painter.setPen(white(0.75));
    QFontMetrics metrics(painter.font());
    // drawText with a point takes the baseline, so the ascent is added to turn the line's upper
    // edge into it. The rows do the same.
    painter.drawText(QPoint(left, y + metrics.ascent()),
                     qt(symbolGlyph("chart.xyaxis.line")) + QStringLiteral("  Korvane"));
    y += metrics.height() + 12;

    painter.setFont(font(24, QFont::Bold));
    painter.setPen(white(1));
    // The wrapped headline is measured first in a box up to 200 high, then drawn into the
    // rectangle it really needs. A headline of two lines gives a taller rectangle and so a lower
    // start for the rows.
    const QRect headline = painter.boundingRect(QRect(left, y, right - left, 200), Qt::TextWordWrap,
                                                qt(m_data.headline));
    painter.drawText(headline, Qt::TextWordWrap, qt(m_data.headline));
    y = headline.bottom() + 12;

    const auto row = [&](const std::string& title, std::int64_t bytes, bool other) {
        QFont text = font(14, QFont::Normal);
        painter.setFont(text);
        painter.setPen(white(other ? 0.7 : 1));
        const QFontMetrics rowMetrics(text);
        painter.drawText(QPoint(left, y + rowMetrics.ascent()), qt(title));
        // The size has its own weight, so its width must be measured with this font and not with
        // the title's.
        QFont size = font(14, other ? QFont::Normal : QFont::DemiBold);
        painter.setFont(size);
        const QString sizeText = qt(ByteFormat::string(bytes));
        // Right-aligned by hand: a size text 60 wide starts at 416 - 60 = 356. It uses the title's
        // ascent so that both stand on one baseline despite their different weights.
        painter.drawText(
            QPoint(right - QFontMetrics(size).horizontalAdvance(sizeText), y + rowMetrics.ascent()),
            sizeText);
        y += rowMetrics.height() + 7;
    };
    for (const ShareCardData::Row& part : m_data.rows)
        row(drawnTitle(part.title), part.bytes, false);
    // Zero or a negative remainder draws no row, so the card doesn't end in an "Other" of nothing.
    if (m_data.otherBytes >= 1)
        row(localized("Other", "Share card: the rest of System Data"), m_data.otherBytes, true);

    painter.setFont(font(11, QFont::Normal));
    painter.setPen(white(0.6));
    const QFontMetrics noteMetrics(painter.font());
    // The descent is taken off as well, so the lowest parts of the letters, not the baseline, end
    // 24 above the lower edge.
    painter.drawText(QPoint(left, height() - 24 - noteMetrics.descent()),
                     qt(localized("Measured locally. No data left this Mac.", "Share card")));
}

// Renders a card widget that is never shown, so it has to run where widgets may be made: on the
// main thread with a QApplication. Empty bytes mean that encoding failed, and callers test for
// that.
QByteArray shareCardPng(const ShareCardData& data)
{
    ShareCardView view(data);
    QImage image(1320, 900, QImage::Format_ARGB32);
    // With a ratio of 3 the painter works in the view's own 440 by 300 units while filling 1320 by
    // 900 pixels, so text and lines are drawn sharp and not scaled up afterwards.
    image.setDevicePixelRatio(3);
    // A new QImage of a given size has uninitialized pixels, so it is cleared before anything is
    // painted.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and encoded; an image
        // shouldn't be altered or saved while a painter is still active on it.
        QPainter painter(&image);
        view.render(&painter);
    }
    // Only the scale is reset; the image keeps its 1320 by 900 pixels.
    image.setDevicePixelRatio(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// --- Export sheet -------------------------------------------------------------

ExportSheet::ExportSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("export.sheet"));
    setFixedSize(720, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Tab order and page order must agree: index 0 is the report and 1 the card. The index goes
    // straight to the stacked widget, and refresh() tests for 0.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("export.tabs"));
    m_tabs->addTab(qt(localized("Diagnostic Report", "Tab in the export sheet")));
    m_tabs->addTab(qt(localized("Share Card", "Tab in the export sheet")));
    m_tabs->setExpanding(false);
    column->addWidget(m_tabs, 0, Qt::AlignHCenter);

    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    note->addWidget(secondaryLabel(symbolGlyph("eye.slash"), 12, this));
    note->addWidget(
        secondaryLabel(
            localized("Your user name, home folder, computer name, serial numbers, device "
                      "identifiers and personal file names are removed.",
                      "Export sheet: privacy note"),
            12, this),
        1);
    column->addLayout(note);

    m_pages = new QStackedWidget(this);
    auto* reportPage = new QWidget(m_pages);
    auto* reportColumn = new QVBoxLayout(reportPage);
    reportColumn->setContentsMargins(0, 0, 0, 0);
    reportColumn->setSpacing(12);
    m_reportText = new QPlainTextEdit(reportPage);
    m_reportText->setObjectName(QStringLiteral("export.reportText"));
    m_reportText->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width font comes with the system's size, so the size is taken from TextScale to
    // fit the rest of the sheet.
    mono.setPointSizeF(TextScale::font(10).pointSizeF());
    m_reportText->setFont(mono);
    reportColumn->addWidget(m_reportText, 1);
    auto* reportButtons = new QHBoxLayout;
    auto* copy = new QPushButton(buttonText(localized("Copy", "Button")), reportPage);
    copy->setObjectName(QStringLiteral("export.copyReport"));
    connect(copy, &QPushButton::clicked, this, [this] { copyReport(); });
    auto* json = new QPushButton(buttonText(localized("Save as JSON…", "Button")), reportPage);
    json->setObjectName(QStringLiteral("export.saveJSON"));
    connect(json, &QPushButton::clicked, this, [this] { saveJson(); });
    auto* save = new QPushButton(buttonText(localized("Save Report…", "Button")), reportPage);
    save->setObjectName(QStringLiteral("export.saveReport"));
    applyProminentButtonStyle(*save);
    connect(save, &QPushButton::clicked, this, [this] { saveReport(); });
    for (QPushButton* button : {copy, json, save}) {
        // Inside a dialog push buttons are auto-default, so Return could press whichever has focus
        // or comes first. Turning that off keeps Return from copying or saving by accident.
        button->setAutoDefault(false);
        reportButtons->addWidget(button);
    }
    reportButtons->addStretch(1);
    reportColumn->addLayout(reportButtons);
    m_pages->addWidget(reportPage);

    auto* cardPage = new QWidget(m_pages);
    auto* cardColumn = new QVBoxLayout(cardPage);
    cardColumn->setContentsMargins(0, 12, 0, 0);
    cardColumn->setSpacing(12);
    // Starts out empty; refresh() puts a new card view in it whenever the card tab is on view.
    m_cardHolder = new QWidget(cardPage);
    auto* holderLayout = new QHBoxLayout(m_cardHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(m_cardHolder);
    cardColumn->addStretch(1);
    auto* cardButtons = new QHBoxLayout;
    auto* summary = new QPushButton(buttonText(localized("Copy Text Summary", "Button")), cardPage);
    summary->setObjectName(QStringLiteral("export.copySummary"));
    summary->setAutoDefault(false);
    connect(summary, &QPushButton::clicked, this, [this] { copySummary(); });
    auto* png = new QPushButton(buttonText(localized("Export PNG…", "Button")), cardPage);
    png->setObjectName(QStringLiteral("export.savePNG"));
    png->setAutoDefault(false);
    applyProminentButtonStyle(*png);
    connect(png, &QPushButton::clicked, this, [this] { exportPng(); });
    cardButtons->addWidget(summary);
    cardButtons->addStretch(1);
    cardButtons->addWidget(png);
    cardColumn->addLayout(cardButtons);
    m_pages->addWidget(cardPage);
    column->addWidget(m_pages, 1);

    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    auto* done = new QPushButton(buttonText(localized("Done", "Button")), this);
    done->setObjectName(QStringLiteral("export.done"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_dismiss)
            m_dismiss();
    });
    closing->addWidget(done);
    column->addLayout(closing);

    // Connected only after the tabs were added: QTabBar emits currentChanged for the first tab it
    // gets, and refresh() would then have run before the pages existed.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        // Needed on every switch, because changes that arrived while this tab was hidden updated
        // only the other one.
        refresh();
    });
    // The report and the card follow the model while the sheet is open.
    connect(&model, &AppModel::reportInputChanged, this, [this] { refreshSoon(); });
    // Fills the report at once, so the sheet isn't blank while the question to the helper below is
    // still open.
    refresh();
    // The report states the administrator helper as it is now, reached or
    // not: asked afresh, its answer comes back as a change of the report.
    runOnModel(model, [](AppModel& live) { return live.refreshHelperAvailability(); });
}

void ExportSheet::showTab(int index)
{
    // Goes through the tab bar so that its signal switches the page and refreshes it, just as a
    // click does. Setting the index that is already current emits nothing and so refreshes
    // nothing.
    m_tabs->setCurrentIndex(index);
}

int ExportSheet::tab() const
{
    return m_tabs->currentIndex();
}

// Bundles changes that come close together: five signals before control returns to the event loop
// cause one refresh, not five rebuilt reports. With `this` as the timer's context, a refresh still
// queued is dropped when the sheet is destroyed.
void ExportSheet::refreshSoon()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refreshing, so a change that arrives during the refresh queues another
        // one and isn't lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Brings only the tab on view up to date, which avoids building a report nobody sees. For the
// report it also stores the text in m_report, which copying and saving use, so they hand out
// exactly what is shown.
void ExportSheet::refresh()
{
    if (m_tabs->currentIndex() == 0) {
        m_report = reportOf(m_model);
        m_reportText->setPlainText(qt(m_report));
        return;
    }
    m_card = m_model.shareCardData();
    auto* layout = m_cardHolder->layout();
    // Empties the holder from the front until takeAt returns null. The stretches have no widget,
    // and deleting null does nothing; the widget must be deleted before its item, since the item
    // is what leads to it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The cast relies on the constructor having given the holder a QHBoxLayout; another layout
    // type there would make it undefined behaviour.
    auto* row = static_cast<QHBoxLayout*>(layout);
    // Equal stretches on both sides keep the fixed-size card centred.
    row->addStretch(1);
    row->addWidget(new ShareCardView(m_card, m_cardHolder));
    row->addStretch(1);
}

void ExportSheet::copyReport()
{
    QApplication::clipboard()->clear();
    // Copies the text of the last refresh, so the clipboard matches what the user reads even if a
    // refresh is still queued.
    QApplication::clipboard()->setText(qt(m_report));
    m_model.showToast(localized("Report copied.", "Toast"));
}

void ExportSheet::saveReport()
{
    // Only the suggested name ends in .md; the chooser returns the full path, and the bytes are
    // the same whichever ending the user picks.
    saveWithPanel(m_model, this, QByteArray::fromStdString(m_report),
                  QStringLiteral("Korvane Report.md"),
                  qt(localized("Plain text (*.md *.txt)", "Save panel: file type")),
                  localized("Report saved.", "Toast"));
}

void ExportSheet::saveJson()
{
    // Unlike the Markdown report, the JSON isn't kept between refreshes, so it is built from the
    // model's present input on each click.
    const auto json = PrivacyReportExporter{m_model.services().redactor}.privacyExport(
        m_model.diagnosticReportInput());
    // When the export gives no value, the click ends before a save panel is opened.
    if (!json)
        return;
    saveWithPanel(m_model, this, QByteArray::fromStdString(*json),
                  QStringLiteral("Korvane Report.json"),
                  qt(localized("JSON (*.json)", "Save panel: file type")),
                  localized("Report saved.", "Toast"));
}

void ExportSheet::copySummary()
{
    QApplication::clipboard()->clear();
    // Reads the card's data from the model again and not from m_card, so the summary is current
    // even if a refresh is still queued.
    QApplication::clipboard()->setText(qt(m_model.shareCardData().textSummary()));
    m_model.showToast(localized("Summary copied.", "Toast"));
}

void ExportSheet::exportPng()
{
    // Drawn afresh at three times the size; the card on the sheet is only a preview and isn't
    // grabbed.
    const QByteArray png = shareCardPng(m_model.shareCardData());
    // Stops before the panel opens, so a failed encoding can't leave an empty file.
    if (png.isEmpty())
        return;
    saveWithPanel(m_model, this, png, QStringLiteral("Korvane Share Card.png"),
                  qt(localized("PNG image (*.png)", "Save panel: file type")),
                  localized("Share card saved.", "Toast"));
}

// --- Full Disk Access sheet ---------------------------------------------------

FullDiskAccessSheet::FullDiskAccessSheet(AppModel& model, std::function<void()> dismiss,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fullDiskAccess.sheet"));
    // Only the width is fixed; the height is left to the layout, since wrapped and translated text
    // can need more lines.
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        plainLabel(symbolGlyph("lock.open") + "  " + localized("Full Disk Access", "Sheet title"),
                   17, QFont::DemiBold, this));
    auto* intro = plainLabel(localized("Full Disk Access lets Korvane measure locations macOS "
                                       "protects. It stays read-only: Korvane "
                                       "still never changes protected system files, and anything "
                                       "it removes goes to the Trash after "
                                       "your review.",
                                       "Full Disk Access sheet"),
                             13, std::nullopt, this);
    intro->setObjectName(QStringLiteral("fullDiskAccess.intro"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* adds = new QVBoxLayout;
    adds->setSpacing(4);
    adds->addWidget(
        plainLabel(localized("It adds", "Full Disk Access sheet"), 13, QFont::Bold, this));
    // Read once when the sheet is made. At most eight recipe titles and one fixed line come back,
    // so the sheet can't grow with the number of recipes.
    for (const std::string& line : fullDiskAccessAdditions(model.services().ruleStore.rules())) {
        auto* label = plainLabel(line, 12, std::nullopt, this);
        label->setWordWrap(true);
        adds->addWidget(label);
    }
    column->addLayout(adds);

    auto* how = new QVBoxLayout;
    how->setSpacing(4);
    how->addWidget(
        plainLabel(localized("How to allow it", "Full Disk Access sheet"), 13, QFont::Bold, this));
    auto* steps = plainLabel(
        localized("1. Click Open Settings below.", "Full Disk Access sheet") + "\n" +
            localized("2. In Full Disk Access, click + and choose Korvane, or drag Korvane "
                      "from Finder into the list.",
                      "Full Disk Access sheet") +
            "\n" +
            localized("3. Turn Korvane on. You may need to quit and reopen Korvane.",
                      "Full Disk Access sheet"),
        12, std::nullopt, this);
    steps->setObjectName(QStringLiteral("fullDiskAccess.steps"));
    steps->setWordWrap(true);
    how->addWidget(steps);
    how->addWidget(secondaryLabel(
        localized("You can turn it off at any time in the same place.", "Full Disk Access sheet"),
        10, this));
    column->addLayout(how);

    auto* buttons = new QHBoxLayout;
    // The buttons capture this guard and not the reference, so a click after the model has gone
    // does nothing with it.
    QPointer<AppModel> guard(&model);
    auto* reveal = new QPushButton(buttonText(localized("Show Korvane in Finder", "Button")), this);
    reveal->setObjectName(QStringLiteral("fullDiskAccess.reveal"));
    reveal->setAutoDefault(false);
    connect(reveal, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->showApplicationInFiles();
    });
    auto* notNow = new QPushButton(buttonText(localized("Not Now", "Button")), this);
    notNow->setObjectName(QStringLiteral("fullDiskAccess.notNow"));
    notNow->setAutoDefault(false);
    connect(notNow, &QPushButton::clicked, this, [dismiss] {
        if (dismiss)
            dismiss();
    });
    auto* open = new QPushButton(buttonText(localized("Open Settings", "Button")), this);
    open->setObjectName(QStringLiteral("fullDiskAccess.openSettings"));
    // This is the only default button, so Return opens the settings; the other two have
    // auto-default turned off so that they don't take over that role when focused.
    open->setDefault(true);
    applyProminentButtonStyle(*open);
    // The settings are opened first and the sheet dismissed after. Dismissing doesn't depend on
    // the guard, so the sheet can still be closed once the model has gone.
    connect(open, &QPushButton::clicked, this, [guard, dismiss] {
        if (guard)
            guard->openSystemSettings(
                fullDiskAccessAddress,
                localized("Privacy & Security ▸ Full Disk Access",
                          "Path to a pane in macOS System Settings; use the names macOS shows"));
        if (dismiss)
            dismiss();
    });
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    buttons->addWidget(notNow);
    buttons->addWidget(open);
    column->addLayout(buttons);
}

// --- Trust and privacy page -----------------------------------------------------

TrustPrivacyView::TrustPrivacyView(AppModel& model, AppController* controller,
                                   std::function<bool(SystemSettingsLink)> settingsCanAct,
                                   QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_controller(controller)
    , m_settingsCanAct(std::move(settingsCanAct))
{
    setObjectName(QStringLiteral("trust.page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The whole page, including its first refresh, is built before any signal is connected, so a
    // handler can't meet a page that is only half made.
    build();
    // The controller is optional. Without it there is no statement to follow, and networkText()
    // leaves that part out.
    if (controller)
        connect(controller, &AppController::usageCountsRevisionChanged, this, [this] {
            // Changes one label's text in place, so the explanations around it aren't rebuilt when
            // the counts change.
            if (m_networkLabel)
                m_networkLabel->setText(qt(networkText()));
        });
    // Only the sections whose content changed are made again.
    for (auto changed :
         {&AppModel::permissionsChanged, &AppModel::localDataChanged, &AppModel::latestScanChanged})
        connect(&model, changed, this, [this] { refresh(); });
    // Lets other parts of the application ask the model for the export and get the same sheet as
    // the page's own button; openExport ignores the request while one is open.
    connect(&model, &AppModel::diagnosticExportRequested, this, [this] { openExport(); });
}

// Makes a complete new section from the given rows and stores nothing in the view. The caller
// places it and remembers the rows, which keeps the comparison in refresh() in one place.
GroupedSection* TrustPrivacyView::makePermissions(const std::vector<PermissionRowText>& rows)
{
    const Appearance appearance = currentAppearance();
    auto* setUp = new QPushButton(buttonText(localized("Set Up…", "Button")));
    setUp->setObjectName(QStringLiteral("trust.permissionSetup"));
    connect(setUp, &QPushButton::clicked, this, [this] { m_model.showPermissionSetup(); });
    auto* permissions =
        new GroupedSection(localized("Permissions", "Section title"),
                           localized("All optional. They only let Korvane measure more; nothing is "
                                     "removed without your review.",
                                     "Privacy page"),
                           std::nullopt, std::nullopt, setUp);
    permissions->setObjectName(QStringLiteral("trust.permissions"));
    for (const PermissionRowText& row : rows) {
        QWidget* trailing = nullptr;
        using Action = PermissionRowText::Action;
        // A row gets a switch, a button or nothing: loginSwitch makes the switch, none leaves
        // `trailing` null, and every other action makes a button labelled with the row's
        // actionTitle.
        if (row.action == Action::loginSwitch) {
            // Shows the login item as the model read it once the change is over.
            auto* toggle = new OperationSwitch(
                {},
                [this] { return m_model.permissions().openAtLogin == PermissionStatus::granted; },
                [this](bool on, std::function<void()> ended) {
                    // `ended` is handed on, so the switch hears of the end even when the model has
                    // gone and the operation never starts. Otherwise it would wait for an answer
                    // that can't come.
                    runOnModel(
                        m_model, [on](AppModel& live) { return live.setOpensAtLogin(on); },
                        std::move(ended));
                });
            toggle->setObjectName(QStringLiteral("trust.openAtLogin"));
            toggle->setAccessibleName(qt(row.title));
            trailing = toggle;
        } else if (row.action != Action::none) {
            auto* button = new QPushButton(buttonText(row.actionTitle));
            button->setObjectName(row.action == Action::setUpFullDiskAccess
                                      ? QStringLiteral("trust.setUpFullDiskAccess")
                                      : QStringLiteral("trust.permissionAction"));
            // Copied so that the click handler holds a value. `row` is a reference into a list
            // that is moved or destroyed after the section is made, while the button lives on.
            const Action action = row.action;
            connect(button, &QPushButton::clicked, this, [this, action] {
                switch (action) {
                case Action::setUpFullDiskAccess:
                    // The only action that opens a sheet of this page; the others go to a settings
                    // pane or start an operation on the model.
                    openFullDiskAccess();
                    break;
                case Action::openFullDiskAccessSettings:
                    m_model.openSystemSettings(
                        fullDiskAccessAddress,
                        localized(
                            "Privacy & Security ▸ Full Disk Access",
                            "Path to a pane in macOS System Settings; use the names macOS shows"));
                    break;
                case Action::allowDownloads:
                    // Asking may wait for the user's answer, so it runs as a task and the click
                    // returns at once. A change in the model then reaches the page through
                    // permissionsChanged.
                    runOnModel(m_model,
                               [](AppModel& live) { return live.requestDownloadsAccess(true); });
                    break;
                case Action::openFilesAndFolders:
                    m_model.openSystemSettings(
                        filesAndFoldersAddress,
                        localized(
                            "Privacy & Security ▸ Files & Folders",
                            "Path to a pane in macOS System Settings; use the names macOS shows"));
                    break;
                case Action::allowNotifications:
                    runOnModel(m_model, [](AppModel& live) { return live.askForNotifications(); });
                    break;
                case Action::openNotificationSettings:
                    m_model.openSystemSettings(
                        notificationsAddress,
                        localized("Notifications",
                                  "Pane in macOS System Settings; use the name macOS shows"));
                    break;
                // Neither makes a button, so no click arrives with them; they are listed so that
                // the switch names every action.
                case Action::loginSwitch:
                case Action::none:
                    break;
                }
            });
            trailing = button;
        }
        QWidget* rowView = makeSettingsRow(symbolGlyph(row.symbol),
                                           row.granted ? Palette::accentText(appearance)
                                                       : Palette::secondaryText(appearance),
                                           row.title, row.status, row.info, trailing);
        // The name ends in the action's number, so it changes with the row's control:
        // setUpFullDiskAccess gives "trust.permission.0" and loginSwitch "trust.permission.6".
        // Inserting an enumerator renames the rows after it for anything that finds them by name.
        rowView->setObjectName(QStringLiteral("trust.permission.") +
                               QString::number(static_cast<int>(row.action)));
        permissions->addRow(rowView, 50);
    }
    return permissions;
}

// The button row is added whatever the facts are, so without statistics the section still offers
// its exports and the erase.
GroupedSection* TrustPrivacyView::makeLocalData(const std::vector<FactText>& facts)
{
    auto* local =
        new GroupedSection(localized("Your data on this Mac", "Section title"), std::nullopt,
                           localized("History keeps sizes per recipe, not file names. Cleanup "
                                     "History keeps the paths that were moved "
                                     "so they can be put back. You can delete cleanup records at "
                                     "any time; Erase Local History also "
                                     "removes records of app uninstalls and file removals.",
                                     "Privacy page"),
                           std::nullopt, nullptr);
    local->setObjectName(QStringLiteral("trust.localData"));
    for (const FactText& fact : facts)
        local->addRow(makeFactRow(fact.label, fact.value));
    auto* localButtons = new QWidget;
    auto* localRow = new QHBoxLayout(localButtons);
    localRow->setContentsMargins(16, 10, 16, 10);
    auto* exportReport = new QPushButton(buttonText(localized("Export Report…", "Button")));
    exportReport->setObjectName(QStringLiteral("trust.export"));
    connect(exportReport, &QPushButton::clicked, this, [this] { openExport(); });
    auto* exportHistoryButton = new QPushButton(buttonText(localized("Export History…", "Button")));
    exportHistoryButton->setObjectName(QStringLiteral("trust.exportHistory"));
    connect(exportHistoryButton, &QPushButton::clicked, this, [this] { exportHistory(); });
    auto* erase = new QPushButton(buttonText(localized("Erase Local History…", "Button")));
    erase->setObjectName(QStringLiteral("trust.erase"));
    setTextColor(erase, Palette::statusRed());
    connect(erase, &QPushButton::clicked, this, [this] { confirmErase(); });
    localRow->addWidget(exportReport);
    localRow->addWidget(exportHistoryButton);
    localRow->addStretch(1);
    localRow->addWidget(erase);
    local->addRow(localButtons);
    return local;
}

// The controller's statement brings its own trailing space, so leaving it out doesn't leave two
// spaces between the other sentences.
std::string TrustPrivacyView::networkText() const
{
    return localized("No accounts, and your files are never sent.", "Privacy page") + " " +
           (m_controller ? m_controller->networkStatement() + " " : std::string()) +
           localized(
               "App names and sizes can appear in your Mac's Spotlight, on this Mac only. You "
               "can turn this off in Settings.",
               "Privacy page");
}

// Runs once, from the constructor. It lays out everything that stays the same for the life of the
// page, and makes the slots for the two sections that change; refresh() at the end fills those, so
// both slots must exist by then.
void TrustPrivacyView::build()
{
    auto* page = new Page(780, 24, this);
    QVBoxLayout* content = page->content();
    AppModel& model = m_model;
    const Appearance appearance = currentAppearance();

    // An empty layout that holds the section's place at the top of the page. A section replaced
    // later goes back into this slot and not to the end of the content.
    m_permissionsSlot = new QVBoxLayout;
    m_permissionsSlot->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_permissionsSlot);

    // How Korvane works.
    auto* how = new GroupedSection(localized("How Korvane works", "Section title"), std::nullopt,
                                   std::nullopt, std::nullopt, nullptr, page);
    how->setObjectName(QStringLiteral("trust.howItWorks"));
    struct Explanation {
        const char* symbol;
        QColor tint;
        std::string title;
        std::string subtitle;
    };
    const std::vector<Explanation> explanations{
        {"lock.laptopcomputer", Palette::greenText(appearance),
         localized("Your files stay on this Mac", "Privacy page"), networkText()},
        {"magnifyingglass", Palette::accentText(appearance),
         localized("What Korvane does", "Privacy page"),
         localized("Reads file sizes and dates to measure what uses your storage and explain what "
                   "changed; duplicate "
                   "scans compare file contents on this Mac. Items you review move to the Trash, "
                   "including apps you "
                   "choose to uninstall.",
                   "Privacy page")},
        {"checkmark.shield", Palette::greenText(appearance),
         localized("Nothing is removed without your review", "Privacy page"),
         localized(
             "Items go to the Trash first, and you can put them back from Cleanup History, under "
             "Clean Up, "
             "until you empty it. Delete Permanently and Xcode's own simulator removal can't be "
             "undone, so "
             "Korvane asks you to confirm them separately.",
             "Privacy page; Cleanup History is reached from the Clean Up page of the sidebar")},
        {"exclamationmark.bubble", Palette::accentText(appearance),
         localized("What it can't promise", "Privacy page"),
         localized("Korvane only measures what macOS lets it read; folders it can't read are "
                   "marked not measured, "
                   "never shown as empty. Some system data can't be attributed, and an uninstall "
                   "can't guarantee it "
                   "finds every file an app created.",
                   "Privacy page")},
        {"person.badge.key", Palette::accentText(appearance),
         localized("Administrator approval (some apps)", "Privacy page"),
         localized(
             "Apps that belong to the system account, like App Store apps, can only be moved by "
             "Korvane's "
             "helper. An administrator approves it once; every uninstall still asks you first.",
             "Privacy page")},
    };
    for (std::size_t index = 0; index < explanations.size(); ++index) {
        const Explanation& explanation = explanations[index];
        QWidget* row =
            makeSettingsRow(symbolGlyph(explanation.symbol), explanation.tint, explanation.title,
                            explanation.subtitle, std::nullopt, nullptr);
        // The network explanation must stay first in the list, because its row is known only by
        // this index. Putting another entry in front of it would attach the live label to the
        // wrong row.
        if (index == 0) {
            row->setObjectName(QStringLiteral("trust.network"));
            // makeSettingsRow hands back just the row, so the subtitle's label is found by
            // comparing texts. Without a match m_networkLabel stays null, and the places that use
            // it test for that.
            for (QLabel* label : row->findChildren<QLabel*>())
                if (label->text() == qt(explanation.subtitle))
                    m_networkLabel = label;
            if (m_networkLabel)
                m_networkLabel->setObjectName(QStringLiteral("trust.networkStatement"));
        }
        how->addRow(row, 50);
    }
    content->addWidget(how);

    // Advanced: local data, locations, diagnostics.
    auto* advancedContent = new QWidget;
    auto* advancedColumn = new QVBoxLayout(advancedContent);
    advancedColumn->setContentsMargins(0, 16, 0, 0);
    advancedColumn->setSpacing(24);

    // Like the permissions slot, but inside the advanced content, so replacing the local data
    // leaves the fold and the sections below untouched.
    m_localSlot = new QVBoxLayout;
    m_localSlot->setContentsMargins(0, 0, 0, 0);
    advancedColumn->addLayout(m_localSlot);

    auto* locations = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         nullptr, advancedContent);
    auto* locationsContent = new QWidget;
    auto* locationsColumn = new QVBoxLayout(locationsContent);
    locationsColumn->setContentsMargins(0, 8, 0, 0);
    locationsColumn->setSpacing(12);
    // The locations are read once here and refresh() doesn't touch them, so the list shows the
    // rules loaded when the page was made.
    for (const LocationGroup& group : locationGroups(model.services().ruleStore.rules())) {
        locationsColumn->addWidget(plainLabel(group.title, 11, QFont::DemiBold, locationsContent));
        for (const auto& recipe : group.recipes) {
            auto* line = new QHBoxLayout;
            auto* title = plainLabel(recipe.title, 10, std::nullopt, locationsContent);
            // The same width for every title lines up the paths in one column across all groups.
            title->setFixedWidth(200);
            title->setWordWrap(true);
            line->addWidget(title, 0, Qt::AlignTop);
            auto* paths = secondaryLabel(recipe.paths, 10, locationsContent);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPointSizeF(TextScale::font(10).pointSizeF());
            paths->setFont(mono);
            paths->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(paths, 1);
            locationsColumn->addLayout(line);
        }
    }
    auto* locationsDisclosure = new SmoothDisclosure(
        disclosureLabel(localized("Locations Korvane reads", "Privacy page"),
                        localized("Every location comes from a versioned recipe.", "Privacy page")),
        locationsContent);
    locationsDisclosure->setObjectName(QStringLiteral("trust.locations"));
    // Set before the callback is attached, so restoring the state isn't reported back as a change
    // made by the user. The advanced section below does the same.
    locationsDisclosure->setExpanded(m_locationsExpanded);
    locationsDisclosure->onExpandedChanged = [this](bool expanded) {
        m_locationsExpanded = expanded;
    };
    locations->addRow(locationsDisclosure);
    advancedColumn->addWidget(locations);

    auto* diagnostics =
        new GroupedSection(localized("Diagnostics", "Section title"), std::nullopt, std::nullopt,
                           localized("Every location Korvane reads comes from the versioned "
                                     "recipes listed above, which are bundled "
                                     "with the app.",
                                     "Privacy page"),
                           nullptr, advancedContent);
    diagnostics->setObjectName(QStringLiteral("trust.diagnostics"));
    auto* logRow = new QWidget;
    auto* logColumn = new QVBoxLayout(logRow);
    logColumn->setContentsMargins(16, 12, 16, 12);
    logColumn->setSpacing(6);
    auto* logText = plainLabel(
        localized("Korvane logs scan durations and counts, never file names or paths. To view "
                  "them, run in Terminal:",
                  "Privacy page"),
        12, std::nullopt, logRow);
    logText->setWordWrap(true);
    logColumn->addWidget(logText);
    auto* box = new QHBoxLayout;
    // logCommand is a string_view, so it is copied into a std::string for the label.
    auto* command = plainLabel(std::string(logCommand), 10, std::nullopt, logRow);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextScale::font(10).pointSizeF());
    command->setFont(mono);
    command->setObjectName(QStringLiteral("trust.logCommand"));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addWidget(command, 1);
    auto* copy = new QPushButton(buttonText(symbolGlyph("doc.on.doc")));
    copy->setObjectName(QStringLiteral("trust.copyLogCommand"));
    copy->setFlat(true);
    copy->setToolTip(qt(localized("Copy command", "Button")));
    copy->setAccessibleName(qt(localized("Copy command", "Button")));
    connect(copy, &QPushButton::clicked, this, [this] { copyLogCommand(); });
    box->addWidget(copy);
    logColumn->addLayout(box);
    diagnostics->addRow(logRow);
    const auto& rules = model.services().ruleStore;
    diagnostics->addRow(
        makeFactRow(localized("Ruleset", "Privacy page"),
                    rulesetText(rules.rulesetVersion(), rules.rules().size()),
                    localized("Bundled and signed with the app. Korvane doesn't download recipes.",
                              "Privacy page")));
    advancedColumn->addWidget(diagnostics);

    auto* advanced =
        new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, page);
    auto* advancedDisclosure = new SmoothDisclosure(
        disclosureLabel(
            localized("Advanced", "Privacy page"),
            localized("Reports, local data, scanned locations and diagnostics", "Privacy page")),
        advancedContent);
    advancedDisclosure->setObjectName(QStringLiteral("trust.advanced"));
    advancedDisclosure->setExpanded(m_advancedExpanded);
    advancedDisclosure->onExpandedChanged = [this](bool expanded) {
        m_advancedExpanded = expanded;
    };
    advanced->addRow(advancedDisclosure);
    content->addWidget(advanced);
    content->addStretch(1);
    // The page joins the layout only when its content is complete.
    layout()->addWidget(page);
    refresh();
}

// Works out the rows and facts from the model's present values and compares them with those on
// show. Three different signals lead here, so most of the page must survive a call that concerns
// only one part of it.
void TrustPrivacyView::refresh()
{
    const auto coverage = m_model.latestCoverage();
    // Without a finished scan the limited count is 0 but the partial count stays empty. Coverage
    // with 4 skipped locations and a partialRuleCount of 2 gives 4 and 2.
    const std::int64_t limited =
        coverage ? static_cast<std::int64_t>(coverage->skippedForAccess.size()) : 0;
    const std::optional<std::int64_t> partial =
        coverage ? std::optional(coverage->partialRuleCount) : std::nullopt;
    auto rows = permissionRows(m_model.permissions(), limited, partial, m_settingsCanAct);
    // The null test covers the first call, when there is no section yet and the remembered rows
    // are empty. Equal rows keep the old widgets, so focus and an open info text aren't lost for
    // nothing.
    if (!m_permissions || rows != m_shownPermissionRows) {
        replaceSection(m_permissionsSlot, m_permissions, makePermissions(rows));
        // Moved only after makePermissions has read the rows; the other way round it would build
        // an empty section.
        m_shownPermissionRows = std::move(rows);
    } else if (auto* login = m_permissions->findChild<OperationSwitch*>(
                   QStringLiteral("trust.openAtLogin"))) {
        // Equal rows don't mean that the switch is right: after a login change that failed, the
        // model is as before but the switch may still show what the user chose. It is therefore
        // told to show the model's value again.
        login->showModelValue();
    }
    auto facts = localDataRows(m_model.localData(), m_model.services().pathContext);
    // The facts are compared separately, so a new snapshot count leaves the permissions alone, and
    // the other way round.
    if (!m_localData || facts != m_shownFacts) {
        replaceSection(m_localSlot, m_localData, makeLocalData(facts));
        m_shownFacts = std::move(facts);
    }
}

// Takes the old section out of the slot and puts `made` in. `shown` is a reference to the member
// itself, so the next refresh finds the new section there; it is null only the first time.
void TrustPrivacyView::replaceSection(QVBoxLayout* slot, QPointer<GroupedSection>& shown,
                                      GroupedSection* made)
{
    // The old section may hold the control whose signal asked for this.
    if (shown) {
        slot->removeWidget(shown);
        // Hidden at once, because deleteLater waits for the event loop and the old section would
        // otherwise stay visible over the new one until then.
        shown->hide();
        shown->deleteLater();
    }
    shown = made;
    slot->addWidget(made);
}

void TrustPrivacyView::openExport()
{
    // One sheet at a time: while m_exportSheet is set, a second request from the button or the
    // model does nothing.
    if (m_exportSheet)
        return;
    m_exportSheet = SheetHost::present(
        *this,
        [this](std::function<void()> dismiss) -> QWidget* {
            // The sheet is made without a parent and handed to SheetHost. It gets the host's
            // dismiss callback, so its Done button closes the dialog around it.
            auto* sheet = new ExportSheet(m_model, std::move(dismiss));
            sheet->setMinimumSize(720, 620);
            return sheet;
        },
        {}, QStringLiteral("export"));
}

void TrustPrivacyView::openFullDiskAccess()
{
    // The same guard as for the export sheet, kept in its own member, so an open export sheet
    // doesn't block this one.
    if (m_fullDiskAccessSheet)
        return;
    m_fullDiskAccessSheet = SheetHost::present(
        *this,
        [this](std::function<void()> dismiss) -> QWidget* {
            return new FullDiskAccessSheet(m_model, std::move(dismiss));
        },
        {}, QStringLiteral("fullDiskAccess"));
}

// Asks before erasing and starts the erase only if the destructive button was the one clicked.
// Closing the box or pressing Escape counts as Cancel.
void TrustPrivacyView::confirmErase()
{
    QMessageBox confirm(
        QMessageBox::Warning, qt(localized("Erase Korvane's local history?", "Alert title")),
        qt(localized(
            "Snapshots, cleanup history, storage alerts, and watches are deleted from this "
            "Mac. Your files, and anything already in the Trash, aren't affected. This "
            "can't be undone.",
            "Alert message")),
        QMessageBox::NoButton, this);
    confirm.setObjectName(QStringLiteral("trust.eraseConfirmation"));
    QPushButton* erase =
        confirm.addButton(qt(localized("Erase History", "Button")), QMessageBox::DestructiveRole);
    erase->setObjectName(QStringLiteral("trust.eraseHistory"));
    confirm.addButton(QMessageBox::Cancel);
    // Return therefore cancels; erasing takes a deliberate click, since it can't be undone.
    confirm.setDefaultButton(QMessageBox::Cancel);
    confirm.exec();
    // Compared by pointer, because a custom button has no standard button value that exec could
    // return. The erase runs as a task after the box has closed.
    if (confirm.clickedButton() == erase)
        runOnModel(m_model, [](AppModel& live) { return live.eraseLocalHistory(); });
}

void TrustPrivacyView::exportHistory()
{
    // The history is fetched before the panel opens, so with nothing to export the user isn't
    // asked for a file name.
    const auto history = m_model.exportHistory();
    if (!history)
        return;
    saveWithPanel(m_model, this, QByteArray::fromStdString(*history),
                  QStringLiteral("Korvane History.json"),
                  qt(localized("JSON (*.json)", "Save panel: file type")),
                  localized("History exported.", "Toast"));
}

void TrustPrivacyView::copyLogCommand()
{
    QApplication::clipboard()->clear();
    // The length is passed along because a string_view doesn't promise a terminating zero.
    QApplication::clipboard()->setText(
        QString::fromUtf8(logCommand.data(), static_cast<int>(logCommand.size())));
    m_model.showToast(localized("Command copied.", "Toast"));
}

// Stores a factory, not a page. `controller` is called each time a page is made, so it may return
// null now and a controller later; the view accepts both.
void registerTrustPages(std::function<AppController*()> controller,
                        std::function<bool(SystemSettingsLink)> settingsCanAct)
{
    registerDetailPage(
        DetailPageKind::trustPrivacy,
        [controller, settingsCanAct](AppModel& model, const DetailPage&) -> QWidget* {
            // Each page gets its own copy, so the replacement for Demo Mode doesn't touch the
            // registered callback or a page made later.
            std::function<bool(SystemSettingsLink)> canAct = settingsCanAct;
            // Demo Mode opens no pane (it says what it would open): the
            // controls are those of the panes this system has.
            if (model.services().isDemo)
                canAct = [](SystemSettingsLink link) {
                    // The full name is needed because the parameter settingsCanAct hides the
                    // function of the same name. The lambda answers true for every string it is
                    // asked about, so only the function's own rules decide.
                    return korvane::app::settingsCanAct(link,
                                                        [](const std::string&) { return true; });
                };
            return new TrustPrivacyView(model, controller ? controller() : nullptr,
                                        std::move(canAct));
        });
}

void unregisterTrustPages()
{
    // Hands over an empty factory for the same page kind in place of the one that holds copies of
    // both callbacks.
    registerDetailPage(DetailPageKind::trustPrivacy, {});
}

} // namespace korvane::app
