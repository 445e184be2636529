// korvane-gallery: every shared component with demo values, for people
// working on the screens. With a folder argument it also writes one PNG of
// each component there and exits.
//
//   korvane-gallery [--dark] [--high-contrast] [--text-size standard|large|larger|largest]
//                   [OUTPUT_FOLDER]

#include "cleanup/PlanItem.h"
#include "components/CardTable.h"
#include "components/Components.h"
#include "components/FinishCheck.h"
#include "components/OpportunityRow.h"
#include "components/PinnedBar.h"
#include "components/RollingDigitsLabel.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "components/StorageBar.h"
#include "components/StorageLegend.h"
#include "components/StorageRing.h"
#include "components/WindowSurface.h"
#include "support/LinuxWording.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <string>
#include <tuple>

using namespace korvane;
using namespace korvane::app;

namespace {

// The demo figures are typed in by hand and have to agree with each other. The five parts are 48 +
// 96 + 64 + 41 + 120 = 369 GB, and the shown texts repeat the byte counts. Change a size and its
// text, the total and the used text must change too. The parts with and without a display group, a
// reclaimable amount or a note cover both cases, and the name with & and < shows whether a
// component prints such characters literally.
StorageRecord demoStorage()
{
    StorageRecord r;
    r.parts = {
        {"apps", std::nullopt, "Applications", 48'000'000'000, "48 GB", 0, std::nullopt},
        {"developer", DisplayGroup::developer, "Developer", 96'000'000'000, "96 GB", 38'000'000'000,
         "Build caches, toolchains and containers"},
        {"vms", DisplayGroup::virtualMachines, "Virtual machines", 64'000'000'000, "64 GB", 0,
         std::nullopt},
        {"system", DisplayGroup::systemData, "System Data", 41'000'000'000, "41 GB", 6'000'000'000,
         "Logs, caches and snapshots kept by the system"},
        {"personal", DisplayGroup::personal, "Documents & <Photos>", 120'000'000'000, "120 GB", 0,
         std::nullopt},
    };
    // The scale is the used 369 GB plus the free 125 GB, so the parts and the free space together
    // fill it exactly.
    r.scaleBytes = 494'000'000'000;
    r.freeBytes = 125'000'000'000;
    r.usedShown = "369 GB";
    r.totalShown = "494 GB";
    r.freeShown = "125 GB";
    return r;
}

// One component to show. The name serves as the title in the window and, with .png added, as the
// file name, so it must be unique and fit for a file. The widget has no parent until main puts it
// in a layout, which then owns it.
struct Entry {
    QString name;
    QWidget* widget;
    QSize size;
};

// The layout makes the label and the content children of the box, so the content moves out of any
// earlier parent and dies with the box. The box itself has no parent; the caller has to add it to
// a layout.
QWidget* titled(const QString& title, QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addWidget(plainLabel(title.toStdString(), 11, QFont::Bold));
    column->addWidget(content);
    return box;
}

// Builds the components in the order they are shown. Some colours are worked out here from
// currentAppearance(), and the text scale and reduced motion are settled beforehand as well, so
// main must finish those settings before it calls this.
std::vector<Entry> buildEntries(bool linkHighlights, bool picture)
{
    std::vector<Entry> entries;
    const auto storage = demoStorage();
    const auto add = [&](const char* name, QWidget* widget, QSize size) {
        // A component that already named itself keeps that object name; the others take the
        // entry's name. The entry's own name stays the one given here either way.
        widget->setObjectName(widget->objectName().isEmpty() ? name : widget->objectName());
        entries.push_back({name, widget, size});
    };

    auto* bar = new StorageBar;
    bar->setStorage(storage);
    bar->open = [](const std::string& id) { std::printf("open %s\n", id.c_str()); };
    add("storage-bar", bar, {640, 40});

    auto* ring = new StorageRing;
    ring->setStorage(storage);
    add("storage-ring", ring, {180, 180});

    auto* legend = new StorageLegend;
    legend->open = [](const std::string& id) { std::printf("open %s\n", id.c_str()); };
    legend->setStorage(storage);
    add("storage-legend", legend, {940, 200});
    // Bar, ring and legend share one highlighted part.
    if (linkHighlights) {
        // Guarded: while the window closes, one chart may outlive another.
        const QPointer<StorageBar> b = bar;
        const QPointer<StorageRing> r = ring;
        const QPointer<StorageLegend> l = legend;
        // The lambda copies the three guarded pointers, and each chart then holds its own copy of
        // it. The chart that reports a highlight is set again along with the other two, so
        // setHighlighted must not unconditionally call onHighlight in return, or the calls would
        // never end.
        const auto share = [=](const std::optional<std::string>& id) {
            if (b)
                b->setHighlighted(id);
            if (r)
                r->setHighlighted(id);
            if (l)
                l->setHighlighted(id);
        };
        bar->onHighlight = share;
        ring->onHighlight = share;
        legend->onHighlight = share;
    }

    // A growth, a shrinkage and a zero, so all three signs of a change are on view.
    add("what-changed",
        new WhatChangedRows(
            {{"Developer", 3'000'000'000}, {"Personal", -1'000'000'000}, {"System Data", 0}}, true),
        {420, 150});
    add("change-bar", new ChangeBar(0.6, true), {300, 6});

    // Thirty points on a wave between 90 and 110. The angle runs from 0 to 29 / 4 = 7.25, a little
    // more than one full turn, so the line shows both a peak and a trough.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 30; ++i)
        points.push_back({double(i), 100 + 10 * std::sin(i / 4.0)});
    add("sparkline", makeSparkline(points, color(DisplayGroup::developer, currentAppearance())),
        {240, 60});

    auto* selection = new SelectionBar("Clean Up", "cleanup.clean", [] { std::puts("clean up"); });
    selection->setSummary("3 items selected, about 12 GB");
    add("selection-bar", selection, {700, 52});

    // The summary's digits roll as the selection changes: interactively it
    // counts on its own; a picture shows a roll half-way.
    auto* rolling = new SelectionBar("Clean Up", "cleanup.rolling", {});
    // Two summaries in a row give the roll a start and an end. Going from 9 to 10 also adds a
    // digit, so the text changes length during the roll.
    rolling->setSummary("9 items selected, about 12.5 GB");
    rolling->setSummary("10 items selected, about 14.1 GB");
    if (picture) {
        // Set by hand after both summaries, since main has reduced motion on for pictures and this
        // entry is meant to be caught in between.
        rolling->summary()->setRollProgress(0.5);
    } else {
        // The timer is a child of the bar, and the bar is also the context of the connection, so
        // no tick can reach the raw pointer after the bar is gone.
        auto* timer = new QTimer(rolling);
        QObject::connect(timer, &QTimer::timeout, rolling, [rolling, n = 10]() mutable {
            // The count runs from 1 to 40 and starts over: the first tick gives 11, and 40 % 40 +
            // 1 gives 1, which also brings up the singular "item". The size is only made to vary:
            // the whole part is n * 13 / 10 without its remainder, the decimal the last digit of n
            // * 7. For 11 that is 14 and 7, "14.7 GB"; for 1 it is "1.7 GB".
            n = n % 40 + 1;
            rolling->setSummary(std::to_string(n) + (n == 1 ? " item" : " items") +
                                " selected, about " + std::to_string(n * 13 / 10) + "." +
                                std::to_string(n * 7 % 10) + " GB");
        });
        timer->start(1200);
    }
    add("rolling-digits", rolling, {700, 52});

    auto* labels = new QWidget;
    auto* flow = new FlowLayout(8, 4, labels);
    // The levels are listed by hand, so a new one appears in the gallery only once it is added
    // here.
    for (SafetyLevel level : {SafetyLevel::safe, SafetyLevel::recoverable, SafetyLevel::review,
                              SafetyLevel::protected_, SafetyLevel::guided, SafetyLevel::unknown})
        flow->addWidget(new SafetyLabel(level));
    flow->addWidget(new Tag("Returns after cleanup", Palette::amberText(currentAppearance())));
    for (Confidence c : {Confidence::low, Confidence::medium, Confidence::high})
        flow->addWidget(new ConfidenceText(c));
    flow->addWidget(new BytesText(4'200'000'000, true));
    flow->addWidget(new InfoButton("Snapshots are copies the system keeps for a while.",
                                   std::string("snapshots")));
    flow->addWidget(new LinkButton("Show in History", [] {}));
    add("labels", labels, {520, 110});

    auto* card = new Card;
    auto* tiles = new QHBoxLayout;
    tiles->addWidget(new StatTile("Cleanable", "12 GB", std::string("in 3 places"), true));
    tiles->addWidget(new StatTile("Free", "125 GB", std::nullopt, false));
    card->content()->addLayout(tiles);
    // The callback gets the size already formatted as text and only adds the word after it.
    auto* big = new CountUpBytesText([](const std::string& size) { return size + " free"; });
    applyBigNumberStyle(big);
    big->setBytes(125'000'000'000);
    card->content()->addWidget(big);
    add("card", card, {420, 170});

    auto* section =
        new GroupedSection(std::string("Storage"), std::string("On the home disk"),
                           std::string("What the sizes count."), std::string("Measured just now."));
    section->addRow(makeFactRow("Free", "125 GB"));
    section->addRow(makeFactRow("Largest group", "Documents & <Photos>"));
    section->addRow(makeSettingsRow(std::string("\u2699"), Palette::statusBlue(),
                                    "Automatic checks", std::string("Every day at noon"),
                                    std::nullopt, new QPushButton("Change")),
                    50);
    add("grouped-section", section, {480, 220});

    auto* notices = new QWidget;
    auto* column = new QVBoxLayout(notices);
    column->addWidget(
        new InlineNotice(InlineNotice::Style::information, "Scanning your home folder",
                         std::string("Sizes appear as folders are measured."), std::nullopt, {}));
    column->addWidget(new InlineNotice(InlineNotice::Style::failure,
                                       "Korvane couldn't read a folder", std::nullopt,
                                       std::string("Try Again"), [] {}));
    add("notices", notices, {520, 160});

    // Every third place, starting with the first, has no size: 18 of the 53. The rest get i + 1
    // million bytes, so build-1 has 2,000,000 and build-52 has 53,000,000. The title "53 places"
    // is typed separately and has to follow the loop's limit.
    std::vector<PathDisclosure::Item> items;
    for (int i = 0; i < 53; ++i)
        items.push_back(
            {QDir::homePath().toStdString() + "/.cache/build-" + std::to_string(i),
             i % 3 ? std::optional<std::int64_t>(1'000'000LL * (i + 1)) : std::nullopt});
    auto* paths = new PathDisclosure("53 places", items, QDir::homePath().toStdString(), {});
    paths->setExpanded(true);
    add("path-disclosure", paths, {520, 300});

    auto* disclosed = plainLabel("Opens with a spring; at once when motion is reduced.", 12);
    auto* disclosure = new SmoothDisclosure(plainLabel("What is kept", 12), disclosed);
    disclosure->setExpanded(true);
    add("smooth-disclosure", disclosure, {420, 60});

    auto* opportunities = new QWidget;
    auto* opportunityList = new QVBoxLayout(opportunities);
    opportunityList->setSpacing(0);
    for (const auto& [title, owner, bytes, category, level] : std::vector<
             std::tuple<std::string, std::string, std::int64_t, StorageCategory, SafetyLevel>>{
             {"Clear <cargo> build caches in every project folder of the home folder", "Cargo",
              12'400'000'000, StorageCategory::developer, SafetyLevel::safe},
             {"Remove old browser caches", "Firefox", 1'800'000'000, StorageCategory::browserCaches,
              SafetyLevel::recoverable}}) {
        // Only the fields set here differ from a default PlanItem.
        PlanItem item;
        item.action.title = title;
        item.action.estimatedBytes = bytes;
        item.finding.owner.name = owner;
        item.finding.category = category;
        item.finding.safety.level = level;
        auto* button = new RowButton(new OpportunityRow(item));
        // The title is captured by copy because the list it comes from is gone once the loop ends,
        // long before a click.
        QObject::connect(button, &RowButton::clicked, [title] { std::puts(title.c_str()); });
        opportunityList->addWidget(button);
    }
    add("opportunity-rows", opportunities, {520, 110});

    // The 4 and 3 are repeated in the loops below and must match the rows array. The table takes
    // ownership of each item it is given.
    auto* table = new QTableWidget(4, 3);
    table->setHorizontalHeaderLabels({"Name", "Size", "Last opened"});
    const char* rows[][3] = {{"Xcode.app", "12 GB", "Yesterday"},
                             {"Docker.raw", "64 GB", "Today"},
                             {"<Photos Library>", "120 GB", "3 days ago"},
                             {"node_modules", "4 GB", "Last week"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    add("card-table", new CardTable(table, true), {480, 170});

    add("finish-check", new FinishCheck("checkmark", 40), {60, 60});

    auto* pinnedContent = new Page;
    pinnedContent->content()->addWidget(plainLabel("The page scrolls under the bar.", 13));
    auto* pinnedSelection = new SelectionBar("Clean Up", "cleanup.pinned", {});
    pinnedSelection->setSummary("2 items selected, about 14 GB");
    add("pinned-selection-bar", PinnedBar::selectionBar(pinnedContent, pinnedSelection),
        {700, 140});
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the first widget. It also takes the options Qt knows itself, such as
    // -platform, out of the arguments, so they don't end in the usage message below.
    QApplication app(argc, argv);
    (void)installLinuxWording(); // pictures show what the program shows
    // Empty means the interactive window. If several folders are given, the last one counts.
    QString output;
    bool dark = false, contrast = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--dark")
            dark = true;
        else if (args[i] == "--high-contrast")
            contrast = true;
        else if (args[i] == "--text-size" && i + 1 < args.size()) {
            // The extra step past the value keeps it from being read as a folder. An unknown size
            // falls back to standard. With --text-size as the last argument there is no value, so
            // it reaches the next branch and ends with the usage text.
            const QString size = args[++i];
            TextScale::shared().apply(size == "large"     ? TextSize::large
                                      : size == "larger"  ? TextSize::larger
                                      : size == "largest" ? TextSize::largest
                                                          : TextSize::standard);
        } else if (args[i].startsWith("-")) {
            std::fprintf(stderr, "usage: korvane-gallery [--dark] [--high-contrast] "
                                 "[--text-size SIZE] [OUTPUT_FOLDER]\n");
            return 2;
        } else
            output = args[i];
    }
    // Pictures always get a fixed appearance, light unless --dark is given, so they don't vary
    // with the desktop's setting. A plain interactive start sets no override.
    if (dark || contrast || !output.isEmpty()) {
        const Appearance base = dark ? Appearance::dark : Appearance::light;
        setAppearanceOverride(
            contrast ? (dark ? Appearance::highContrastDark : Appearance::highContrastLight)
                     : base);
    }
    if (!output.isEmpty())
        setReduceMotionOverride(true); // pictures show the finished state

    // Read only after the override above, since the palette made from it colours both the window
    // and the picture frames.
    const Appearance appearance = currentAppearance();
    QWidget window;
    window.setWindowTitle("Korvane components");
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::windowBackground(appearance));
    palette.setColor(QPalette::WindowText, Palette::primaryText(appearance));
    window.setPalette(palette);
    // The window's background comes from its surface, as in the application.
    new WindowSurface(&window);

    // Both flags come from the same test: highlights are linked only in the window, and the
    // half-way roll is used only for pictures.
    auto entries = buildEntries(output.isEmpty(), !output.isEmpty());
    if (!output.isEmpty()) {
        // Creates missing parent folders too, and succeeds if the folder already exists.
        if (!QDir().mkpath(output)) {
            std::fprintf(stderr, "korvane-gallery: cannot create %s\n", qPrintable(output));
            return 1;
        }
        int failures = 0;
        for (Entry& entry : entries) {
            // The layout hands the component to this frame, which is destroyed at the end of each
            // round. Every entry can therefore be drawn once, and its widget pointer is no longer
            // valid afterwards.
            QWidget frame;
            frame.setPalette(palette);
            frame.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(12, 12, 12, 12);
            layout->addWidget(entry.widget);
            // Room for the 12-pixel margin on both sides, so the component keeps its own size: 640
            // x 40 gives a frame of 664 x 64.
            frame.resize(entry.size + QSize(24, 24));
            frame.show();
            // Lets Qt handle the events that showing the frame has queued, such as layout and
            // painting, before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = QDir(output).filePath(entry.name + ".png");
            if (!frame.grab().save(path)) {
                std::fprintf(stderr, "korvane-gallery: cannot write %s\n", qPrintable(path));
                // One failed file doesn't stop the others; it only makes the exit code 1. Written
                // paths go to standard output, errors to standard error.
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(path));
            }
        }
        return failures == 0 ? 0 : 1;
    }

    auto* scroll = new QScrollArea(&window);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    for (Entry& entry : entries) {
        // The cap keeps wide components from forcing the window to scroll sideways: the legend's
        // 940 x 200 becomes at least 700 x 200. It is only a minimum, so the layout may still
        // widen them.
        entry.widget->setMinimumSize(entry.size.boundedTo(QSize(700, 400)));
        column->addWidget(titled(entry.name, entry.widget));
    }
    // The content needs its layout before it is handed over, or the scroll area may not show it.
    // From here on the scroll area owns it.
    scroll->setWidget(content);
    // Makes the content follow the window's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(&window);
    outer->addWidget(scroll);
    window.resize(1000, 800);
    window.show();
    // The window was created after app and so is destroyed before it, along with all components it
    // holds.
    return app.exec();
}
