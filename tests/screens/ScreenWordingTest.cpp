// Every text the program's windows show on the screen tour (the stops
// scripts/screenshots.sh pictures, Demo Mode and the live program alike),
// read from the widgets themselves: labels, buttons, fields, the rows of item
// models, tab and group titles, menus, tooltips and accessible names, each as
// the user sees it (a button's "&&" as "&"). None names what a Linux computer
// does not have (testing/WordingCheck.h), none is a placeholder left for the
// owner to fill or a version that is none, and none loses an "&" to an
// underlined shortcut letter the program never meant.

#include "components/ScreenPictures.h"
#include "components/Theme.h"
#include "entry/ScreenTour.h"
#include "model/ModelTask.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentOverride.h"
#include "testing/TempDir.h"
#include "testing/WordingCheck.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QAbstractButton>
#include <algorithm>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <cstdlib>

namespace korvane::screen_wording_test {
namespace {

using namespace korvane::app;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "screen-wording-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
    }
    void TearDown() override
    {
        // Jobs a case left on the workers end before the statics they read.
        korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2), EXIT_FAILURE);
        delete qApp;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The text a person reads: rich text as plain text.
std::string plain(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text.toStdString();
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText().toStdString();
}

void addRows(const QAbstractItemModel& model, const QModelIndex& parent,
             std::vector<std::string>& texts)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole),
                             int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)})
                if (const QVariant value = model.data(index, role); value.canConvert<QString>())
                    texts.push_back(plain(value.toString()));
            if (column == 0)
                addRows(model, index, texts);
        }
    }
}

// What one stop shows: its texts as the user reads them, and the texts as
// written that mark a shortcut letter (each shows without its "&").
struct ShownTexts {
    std::vector<std::string> texts;
    std::vector<std::string> markingLetter;

    // A text of a widget that reads "&" as the mark of a shortcut letter.
    void addMnemonic(const QString& written)
    {
        const auto shown = korvane::testing::shownWithMnemonic(written.toStdString());
        texts.push_back(shown.shown);
        if (shown.marksLetter)
            markingLetter.push_back(written.toStdString());
    }
};

void addActions(const QList<QAction*>& actions, ShownTexts& shown)
{
    for (const QAction* action : actions) {
        if (!action->isVisible())
            continue;
        shown.addMnemonic(action->text());
        shown.texts.push_back(action->toolTip().toStdString());
        if (action->menu())
            addActions(action->menu()->actions(), shown);
    }
}

// Every text `widget` and its visible descendants show.
void addTexts(const QWidget& widget, ShownTexts& shown)
{
    std::vector<std::string>& texts = shown.texts;
    if (!widget.isVisible())
        return;
    texts.push_back(plain(widget.toolTip()));
    texts.push_back(widget.accessibleName().toStdString());
    texts.push_back(widget.accessibleDescription().toStdString());
    if (widget.isWindow())
        texts.push_back(widget.windowTitle().toStdString());
    if (QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget))) {
        for (QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            texts.push_back(accessible->text(kind).toStdString());
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->buddy() && !Qt::mightBeRichText(label->text()))
            shown.addMnemonic(label->text());
        else
            texts.push_back(plain(label->text()));
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        shown.addMnemonic(button->text());
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        texts.push_back(field->text().toStdString());
        texts.push_back(field->placeholderText().toStdString());
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(&widget))
        texts.push_back(edit->toPlainText().toStdString());
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget))
        texts.push_back(edit->toPlainText().toStdString());
    if (const auto* box = qobject_cast<const QComboBox*>(&widget))
        for (int item = 0; item < box->count(); ++item)
            texts.push_back(box->itemText(item).toStdString());
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget); view && view->model())
        addRows(*view->model(), view->rootIndex(), texts);
    if (const auto* tabs = qobject_cast<const QTabBar*>(&widget))
        for (int tab = 0; tab < tabs->count(); ++tab) {
            shown.addMnemonic(tabs->tabText(tab));
            texts.push_back(tabs->tabToolTip(tab).toStdString());
        }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        shown.addMnemonic(group->title());
    addActions(widget.actions(), shown);
    for (const QObject* child : widget.children())
        if (const auto* childWidget = qobject_cast<const QWidget*>(child))
            addTexts(*childWidget, shown);
}

// Reads the texts at each stop of the tour, for the check below.
class ScreenTexts final : public ScreenPictures {
public:
    std::expected<void, std::string> take(QWidget& widget, const std::string& name) override
    {
        ShownTexts shown;
        addTexts(widget, shown);
        std::vector<std::string>& texts = shown.texts;
        std::erase_if(texts, [](const std::string& text) { return text.empty(); });
        if (texts.empty())
            return std::unexpected("no text at " + name);
        for (std::string& text : texts)
            m_stops[std::move(text)].insert(name);
        for (std::string& written : shown.markingLetter)
            m_markingLetter[std::move(written)].insert(name);
        ++m_stopCount;
        return {};
    }
    std::expected<void, std::string> takeImage(const QImage&, const std::string&) override
    {
        return {}; // a drawn picture has no widget to read
    }
    // Only the events already queued: reading a text waits for no animation.
    void settle(int) override
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    int stopCount() const { return m_stopCount; }
    // Each text read, with the stops that showed it.
    const std::map<std::string, std::set<std::string>>& texts() const { return m_stops; }
    // Each text as written that showed an underlined letter for its "&".
    const std::map<std::string, std::set<std::string>>& markingLetter() const
    {
        return m_markingLetter;
    }

private:
    std::map<std::string, std::set<std::string>> m_stops;
    std::map<std::string, std::set<std::string>> m_markingLetter;
    int m_stopCount = 0;
};

std::string stopsOf(const std::set<std::string>& stops)
{
    std::string joined;
    for (const std::string& stop : stops)
        joined += (joined.empty() ? "" : ", ") + stop;
    return joined;
}

// `text` without the names read from the machine that it shows: what is
// left is what the program wrote. The longest names go first, so a name that
// holds a shorter one is taken whole.
std::string withoutMachineNames(std::string text, std::vector<std::string> names)
{
    std::ranges::sort(names, [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), " ");
    }
    return text;
}

// What a text a person reads must never be: a word of the other system, a
// placeholder left for the owner, a version that is none, or a text that
// lost its "&" to an underlined letter. Names the program read from the
// machine (an installed application's, a volume's) are data and are not
// checked.
void expectLinuxWords(const ScreenTexts& read, const std::vector<std::string>& machineNames = {})
{
    for (const auto& [written, stops] : read.markingLetter())
        ADD_FAILURE() << "\"" << written << "\" shows as \""
                      << korvane::testing::shownWithMnemonic(written).shown
                      << "\" with an underlined letter at " << stopsOf(stops);
    for (const auto& [shown, stops] : read.texts()) {
        const std::string text = withoutMachineNames(shown, machineNames);
        EXPECT_EQ(korvane::testing::refusedWordIn(text), "")
            << "\"" << shown << "\" at " << stopsOf(stops);
        for (const char* leftover : {"[", "{{", "OWNER INPUT", "unversioned"})
            EXPECT_EQ(text.find(leftover), std::string::npos)
                << "\"" << shown << "\" at " << stopsOf(stops);
    }
}

TEST(ScreenWordingTest, namesReadFromTheMachineAreNotCheckedButTheProgramsWordsAre)
{
    const std::vector<std::string> names = {"Shredder", "Shredder Duplicate Finder",
                                            "/Volumes/USB"};
    struct Case {
        std::string shown;
        std::string left;
    };
    for (const Case& c : std::vector<Case>{
             // The whole name goes, not the shorter name inside it.
             {"Shredder Duplicate Finder \u2014 System package", "  \u2014 System package"},
             {"Remove Shredder and Shredder Duplicate Finder", "Remove   and  "},
             {"Mounted at /Volumes/USB", "Mounted at  "},
             // The program's own words stay to be checked.
             {"Show in Finder", "Show in Finder"},
         })
        EXPECT_EQ(withoutMachineNames(c.shown, names), c.left) << c.shown;
    EXPECT_NE(korvane::testing::refusedWordIn(withoutMachineNames("Show in Finder", names)), "");
}

TEST(ScreenWordingTest, aTextIsReadAsAButtonShowsIt)
{
    using korvane::testing::MnemonicText;
    using korvane::testing::shownWithMnemonic;
    struct Case {
        const char* written;
        MnemonicText shown;
    };
    for (const Case& c : std::vector<Case>{
             {"Privacy && Access\u2026", {"Privacy & Access\u2026", false}},
             {"Privacy & Access\u2026", {"Privacy  Access\u2026", true}},
             {"Privacy &Access\u2026", {"Privacy Access\u2026", true}},
             {"Move to Trash", {"Move to Trash", false}},
             {"Tom &&& Jerry", {"Tom & Jerry", true}},
             {"Trailing &", {"Trailing ", true}},
         })
        EXPECT_EQ(shownWithMnemonic(c.written), c.shown) << c.written;
}

// Preferences and histories of the tour in a folder of the test's own.
struct TourFolders {
    korvane::testing::TempDir folder;
    korvane::testing::EnvironmentOverride environment;

    TourFolders()
    {
        environment.set("XDG_CONFIG_HOME", (folder.path() / "config").string());
        environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
        environment.set("XDG_CACHE_HOME", (folder.path() / "cache").string());
    }
};

TEST(ScreenWordingTest, demoModeShowsALinuxComputer)
{
    TourFolders folders;
    ScreenTexts read;
    ScreenTour tour(read);
    tour.demo();
    tour.startupFailure();
    EXPECT_TRUE(drainWorkerJobs());
    for (const std::string& failure : tour.failures())
        ADD_FAILURE() << failure;
    // The tour must have walked its pages: a broken one would pass everything.
    ASSERT_GT(read.stopCount(), 100);
    expectLinuxWords(read);
}

// The live tour mounts its fixture drive, so it runs in a private mount
// namespace.
TEST(ScreenWordingTest, theLiveProgramShowsLinuxWords)
{
    if (!korvane::testing::insideMountNamespace())
        return;
    TourFolders folders;
    ScreenTexts read;
    ScreenTour tour(read);
    tour.live();
    EXPECT_TRUE(drainWorkerJobs());
    for (const std::string& failure : tour.failures())
        ADD_FAILURE() << failure;
    ASSERT_GT(read.stopCount(), 20);
    expectLinuxWords(read, tour.machineNames());
}

} // namespace
} // namespace korvane::screen_wording_test
