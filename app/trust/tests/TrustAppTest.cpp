/*
 * Runs the program's real windows over demo services and checks what they say about the terms,
 * privacy, usage counts and the diagnostic report. The base fixture supplies user defaults in a
 * temporary folder and an environment with factories for the services and the model; tests build
 * the scenes from it and find widgets by object name. A second fixture accepts the terms and opens
 * Privacy & Access before each of its tests. Acceptance passes from one set of scenes to the next
 * only through those defaults. Several views change only when events are processed, so the waits
 * and deferred deletes between steps are part of the required order.
 */
#include "components/TextScale.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "system/UpdateController.h"
#include "system/UsageCounts.h"
#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"
#include "trust/LegalIdentity.h"
#include "trust/LegalViews.h"
#include "trust/TrustViews.h"
#include "window/RootView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane::app::trust_app_test {
namespace {

// The program's scenes over Demo Mode's services and an in-memory history,
// with user defaults in a temporary folder; the model's start is left out.
class TrustAppTest : public ::testing::Test {
protected:
    TrustAppTest()
        : m_defaults(std::make_shared<UserDefaults>(m_folder.path().string(),
                                                    std::string(UserDefaults::standardDomain)))
        , m_delegate(m_defaults)
    {
        // Stored before a test can build any scenes. It is an EXPECT because GoogleTest's ASSERT
        // macros return from the function and can't be used in a constructor.
        EXPECT_TRUE(m_defaults->set("KorvaneDemoMode", true));
    }

    // GoogleTest calls this before it destroys the fixture, so worker jobs are drained while the
    // defaults and their folder still exist.
    void TearDown() override { EXPECT_TRUE(drainWorkerJobs()); }

    // Without an argument the scenes ask for the version of the bundled documents; a given version
    // takes its place. The result holds a lambda that captures this fixture, so it must not be
    // used after the fixture is gone.
    AppController::Environment environment(std::optional<std::string> termsVersion = std::nullopt)
    {
        AppController::Environment environment;
        environment.defaults = m_defaults;
        environment.termsVersion = std::move(termsVersion);
        environment.appVersion = "1.4 (7)";
        environment.makeServices =
            [](const LaunchOptions& options,
               std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
            auto rules = RuleStore::bundled();
            auto services = AppServices::makeDemo(*rules, options.scenario);
            return std::move(*services);
        };
        // Both sets of preferences lie in the same temporary folder under different domain names,
        // so neither test nor model touches the user's real settings through them.
        environment.makeModel = [this](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            overrides.demoDefaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                                    "Korvane.Demo.Preferences");
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
        environment.startModel = [](AppModel&) {};
        return environment;
    }

    // Searches all levels below the widget and returns null when no child has both this name and
    // this type. Tests that go on to use a result without an assertion rely on the widget being
    // there.
    template <class T = QWidget> T* find(QWidget& in, const char* name)
    {
        return in.findChild<T*>(QString::fromLatin1(name));
    }
    // The controller must already hold a model. The tests call this after acceptLegalTerms().
    AppModel& model(KorvaneApp& scenes) { return *scenes.controller().model(); }

    // The order of these members matters: m_defaults is built from the folder's path and
    // m_delegate from m_defaults. They are destroyed in reverse, so the folder goes last.
    korvane::testing::TempDir m_folder;
    std::shared_ptr<UserDefaults> m_defaults;
    AppDelegate m_delegate;
};

TEST_F(TrustAppTest, theAgreementComesFirstUntilTheUserAgrees)
{
    {
        KorvaneApp scenes(m_delegate, environment());
        MainWindow& window = scenes.showMainWindow();
        QWidget* agreement = find(window, "legal.agreement");
        ASSERT_NE(agreement, nullptr);
        // The window has no root view while the agreement is shown. It gets one after the Return
        // key further down.
        EXPECT_EQ(window.root(), nullptr);
        EXPECT_EQ(find<QLabel>(window, "legal.title")->text(), "Before you use Korvane");
        EXPECT_EQ(find<QPushButton>(window, "legal.quit")->text(), "Quit Korvane");
        // The version is the documents' date; a build that names no business
        // shows no sentence about it, and no placeholder anywhere.
        const QString version = QString::fromStdString(legalTermsVersion());
        // Fixes the form as four, two and two digits, so a fallback word such as "unversioned"
        // fails here.
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(version).hasMatch())
            << version.toStdString();
        EXPECT_TRUE(find<QLabel>(window, "legal.agreementText")
                        ->text()
                        .contains("Terms of Use and Licence (version " + version + ")"));
        // isVisibleTo() asks whether the label would show if the agreement did, so the answer
        // doesn't depend on the window being on screen.
        EXPECT_FALSE(find<QLabel>(window, "legal.identity")->isVisibleTo(agreement));
        for (const QLabel* label : agreement->findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains("[")) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains("unversioned")) << label->text().toStdString();
        }

        // Return in the reading sheet closes the sheet and agrees to nothing.
        find<QPushButton>(window, "legal.readTerms")->click();
        // A QPointer turns null when its dialog is deleted, so the check after the key press holds
        // whether the sheet has been deleted or only hidden.
        QPointer<QDialog> reading = static_cast<LegalAgreementView*>(agreement)->readingSheet();
        ASSERT_NE(reading, nullptr);
        EXPECT_NE(find(*reading, "legal.document.TERMS"), nullptr);
        QTest::keyClick(reading, Qt::Key_Return);
        QApplication::processEvents();
        // processEvents() doesn't carry out deleteLater() requests, so they are sent explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!reading || !reading->isVisible());
        EXPECT_TRUE(scenes.controller().needsLegalAcceptance());

        // Return on the page agrees.
        QTest::keyClick(agreement, Qt::Key_Return);
        EXPECT_FALSE(scenes.controller().needsLegalAcceptance());
        EXPECT_NE(window.root(), nullptr);
        // Agreeing stores three things: the version of the terms, the program version given in the
        // environment, and the date. The keys are written out here, so renaming one, which would
        // lose sight of acceptances already stored, makes the test fail.
        EXPECT_EQ(m_defaults->stringValue("KorvaneAcceptedTermsVersion"), legalTermsVersion());
        EXPECT_EQ(m_defaults->stringValue("KorvaneAcceptedTermsAppVersion"), "1.4 (7)");
        EXPECT_TRUE(m_defaults->doubleValue("KorvaneAcceptedTermsDate"));
    }
}

TEST_F(TrustAppTest, aStartAfterAgreeingGoesStraightToTheWindow)
{
    // The version alone is enough to skip the agreement, although acceptanceLine() also needs a
    // date before it shows a record. It must be stored before the scenes are built.
    ASSERT_TRUE(m_defaults->set("KorvaneAcceptedTermsVersion", legalTermsVersion()));
    KorvaneApp scenes(m_delegate, environment());
    MainWindow& window = scenes.showMainWindow();
    EXPECT_EQ(find(window, "legal.agreement"), nullptr);
    EXPECT_NE(window.root(), nullptr);
}

TEST_F(TrustAppTest, newTermsAskAgainNamingTheirVersion)
{
    // Agreed to an earlier version (or, before the documents had a date,
    // to none): this build's documents ask again.
    for (const char* earlier : {"2025-03-01", "unversioned"}) {
        SCOPED_TRACE(earlier);
        // Each round builds new scenes over the same defaults, as a new start of the program
        // would.
        ASSERT_TRUE(m_defaults->set("KorvaneAcceptedTermsVersion", earlier));
        KorvaneApp scenes(m_delegate, environment());
        MainWindow& window = scenes.showMainWindow();
        ASSERT_NE(find(window, "legal.agreement"), nullptr);
        EXPECT_TRUE(find<QLabel>(window, "legal.agreementText")
                        ->text()
                        .contains(QString::fromStdString("(version " + legalTermsVersion() + ")")));
    }
    ASSERT_TRUE(m_defaults->set("KorvaneAcceptedTermsVersion", legalTermsVersion()));
    // Here the stored version is that of the bundled documents and the environment asks for
    // another. The page must name the environment's version, not legalTermsVersion().
    KorvaneApp scenes(m_delegate, environment("2027-01-04"));
    MainWindow& window = scenes.showMainWindow();
    ASSERT_NE(find(window, "legal.agreement"), nullptr);
    EXPECT_TRUE(
        find<QLabel>(window, "legal.agreementText")->text().contains("(version 2027-01-04)"));
}

TEST_F(TrustAppTest, escapeOnTheAgreementQuitsWithoutRecording)
{
    bool quit = false;
    KorvaneApp scenes(m_delegate, environment());
    // The callback takes the place of quitting, so Escape sets a flag and the test process goes
    // on. The view is built directly on the controller, without the main window.
    LegalAgreementView view(scenes.controller(), LegalIdentity{}, [&quit] { quit = true; });
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(scenes.controller().needsLegalAcceptance());
    EXPECT_FALSE(m_defaults->stringValue("KorvaneAcceptedTermsVersion"));
}

// Every text a label of `widget` shows, joined.
QString shownTexts(const QWidget& widget)
{
    // Labels are taken from all levels and without regard to visibility. The line break after each
    // one keeps the end of one text and the start of the next from forming a false match.
    QString texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts += label->text() + "\n";
    return texts;
}

// One answer decides the Settings switch, its note and every sentence about
// the usage counts (the terms page, Privacy & Access, the Privacy Policy): in
// a build without a place to send them the switch is off and disabled and
// every sentence says this copy sends none; in a build with one the counts
// are on until the user turns them off, and the sentences follow the switch.
TEST_F(TrustAppTest, everySentenceAboutUsageCountsAgreesWithTheSwitchInBothKindsOfBuild)
{
    struct Build {
        const char* name;
        std::optional<QUrl> destination;
        // Expected both on the agreement page and in Privacy & Access, so one string proves that
        // the two agree.
        const char* statement;
        const char* policy;
        const char* note;
    };
    const Build builds[] = {
        {"without a place to send counts", std::nullopt, "this copy sends no usage counts",
         "No usage counts", "without a place to send usage counts"},
        {"with one", QUrl("https://counts.example/api/app-event"),
         "Unless you turn them off in Settings, Korvane sends anonymous usage counts",
         "Anonymous usage counts (opened, first scan, days used), unless you turn them off",
         "Korvane sends anonymous counts"},
    };
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        // A fresh home: nothing agreed to, no choice about the counts.
        for (const std::string_view key : std::initializer_list<std::string_view>{
                 acceptedTermsVersionDefaultsKey, acceptedTermsDateDefaultsKey,
              acceptedTermsAppVersionDefaultsKey, UsageCounts::enabledKey}) {
            // Without this the second round would find the terms accepted in the first and never
            // show the agreement page, whose label is read below.
            ASSERT_TRUE(m_defaults->set(std::string(key), nullptr));
        }
        AppController::Environment environment = this->environment();
        environment.usageCountsDestination = build.destination;
        KorvaneApp scenes(m_delegate, std::move(environment));
        MainWindow& window = scenes.showMainWindow();
        auto* stays = find<QLabel>(window, "legal.dataStays");
        ASSERT_NE(stays, nullptr);
        EXPECT_TRUE(stays->text().contains(build.statement)) << stays->text().toStdString();
        scenes.controller().acceptLegalTerms();

        QWidget& settings = scenes.showSettings();
        // The forms are drawn once control returns to the event loop.
        ASSERT_TRUE(korvane::testing::processUntil(
            [&] { return settings.findChild<QLabel*>("settings.usageCountsNote") != nullptr; }));
        auto* counts = settings.findChild<QCheckBox*>("settings.usageCounts");
        auto* note = settings.findChild<QLabel*>("settings.usageCountsNote");
        ASSERT_NE(counts, nullptr);
        // The same value is expected for "checked" and "enabled": with no stored choice, the
        // switch is on exactly when there is a destination.
        const bool sends = build.destination.has_value();
        EXPECT_EQ(counts->isChecked(), sends) << "a fresh home";
        EXPECT_EQ(counts->isEnabled(), sends);
        EXPECT_TRUE(note->text().contains(build.note)) << note->text().toStdString();

        model(scenes).openPrivacyAccess();
        QApplication::processEvents();
        auto* network = window.findChild<QLabel*>("trust.networkStatement");
        ASSERT_NE(network, nullptr);
        EXPECT_TRUE(network->text().contains(build.statement)) << network->text().toStdString();

        scenes.controller().setLegalSelection(LegalDocument::privacy);
        QWidget& legal = scenes.showLegal();
        EXPECT_TRUE(shownTexts(legal).contains(build.policy)) << shownTexts(legal).toStdString();

        // Turning the counts off is the user's only change, and only where
        // counts can be sent at all; every sentence follows it.
        counts->click();
        QApplication::processEvents();
        // The click changes something only in the build with a destination, since Qt ignores
        // click() on a disabled box. In the other build the switch was off already, so both end up
        // here unchecked and not sending.
        EXPECT_FALSE(counts->isChecked());
        EXPECT_FALSE(scenes.controller().usageCounts().sends());
        if (sends) {
            // An explicit false has to be stored, because a missing value means the counts are on
            // in a build that can send them.
            EXPECT_EQ(m_defaults->storedBool("KorvaneUsageCountsEnabled"), false);
            EXPECT_TRUE(korvane::testing::processUntil([&] {
                return network->text().contains("You turned off anonymous usage counts");
            }))
                << network->text().toStdString();
            // The note under the switch says none are sent, not that some are.
            const auto noteText = [&] {
                // Looked up again at every poll, because the settings form may be drawn anew after
                // the change and the earlier pointer would then be dangling. While there is no
                // such label the empty string keeps the wait going.
                auto* shown = settings.findChild<QLabel*>("settings.usageCountsNote");
                return shown ? shown->text() : QString();
            };
            EXPECT_TRUE(korvane::testing::processUntil([&] {
                return noteText().startsWith("Usage counts are off, so Korvane sends none.");
            })) << noteText().toStdString();
            EXPECT_FALSE(noteText().contains("Korvane sends anonymous counts"));
        } else {
            // The ignored click must leave no stored choice behind; otherwise the same user would
            // start with the counts turned off in a build that can send them.
            EXPECT_FALSE(m_defaults->value("KorvaneUsageCountsEnabled"));
            EXPECT_TRUE(network->text().contains(build.statement));
        }
    }
}

// The sentences that depend on a build setting are filled from it: the
// Privacy Policy's update check names the release page only in a build with
// one, as Privacy & Access does; the rights that need a privacy address and
// the Terms' contact section (with its heading) show only when the build
// names one.
TEST_F(TrustAppTest, thePrivacyTextsSayWhatThisBuildHas)
{
    struct Build {
        const char* name;
        std::optional<std::string> releasePage;
    };
    for (const Build& build : {Build{"with a release page", "https://releases.example/korvane"},
                               Build{"without one", std::nullopt}}) {
        SCOPED_TRACE(build.name);
        AppController::Environment environment = this->environment();
        // Only the last argument differs between the rounds, so any difference in the texts comes
        // from the release page.
        environment.updates =
            UpdateConfiguration::make(std::nullopt, std::nullopt, build.releasePage);
        KorvaneApp scenes(m_delegate, std::move(environment));
        // Accepting before the window is shown lets it open on its normal content, with a model to
        // open Privacy & Access on.
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        model(scenes).openPrivacyAccess();
        QApplication::processEvents();
        auto* network = window.findChild<QLabel*>("trust.networkStatement");
        ASSERT_NE(network, nullptr);
        const bool hasPage = build.releasePage.has_value();
        // Comparing the two truth values checks both builds at once: the words must appear when
        // there is a page and be absent when there is none.
        EXPECT_EQ(network->text().contains("release page"), hasPage)
            << network->text().toStdString();

        scenes.controller().setLegalSelection(LegalDocument::privacy);
        QWidget& legal = scenes.showLegal();
        const QString privacy = shownTexts(legal);
        EXPECT_EQ(privacy.contains("opens the release page in your browser"), hasPage)
            << privacy.toStdString();
        EXPECT_FALSE(privacy.contains("asks the release page")) << privacy.toStdString();
        // This depends on the identity built into the program, which the environment doesn't set,
        // so the expected answer is read from the same source and the test holds for any build.
        const bool privacyAddress = LegalIdentity::main().value("PRIVACY_EMAIL").has_value();
        EXPECT_EQ(privacy.contains("corrected or erased"), privacyAddress) << privacy.toStdString();

        auto* list = find<QListWidget>(legal, "legal.documents");
        ASSERT_NE(list, nullptr);
        // The enum's number is used as the row, so the list has to keep the order of
        // LegalDocument.
        list->setCurrentRow(static_cast<int>(LegalDocument::terms));
        // Removes widgets that are waiting for deletion, so that labels of the Privacy Policy
        // aren't read as part of the Terms.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString terms = shownTexts(legal);
        ASSERT_TRUE(terms.contains("Terms version")) << terms.toStdString();
        const bool contact = LegalIdentity::main().placeholderValue("CONTACT_EMAIL").has_value();
        EXPECT_EQ(terms.contains("Contact"), contact) << terms.toStdString();
        legal.close();
    }
}

TEST_F(TrustAppTest, theLegalWindowShowsEachDocumentAndTheTermsWithoutSelection)
{
    KorvaneApp scenes(m_delegate, environment());
    // With nothing selected the window falls back to the Terms, while the list highlights no row,
    // which Qt reports as -1.
    scenes.controller().setLegalSelection(std::nullopt);
    QWidget& legal = scenes.showLegal();
    EXPECT_NE(find(legal, "legal.document.TERMS"), nullptr);
    auto* list = find<QListWidget>(legal, "legal.documents");
    ASSERT_NE(list, nullptr);
    // A fixed number, so adding or removing a document means changing it here too.
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(list->currentRow(), -1);
    for (const LegalDocument document : allLegalDocuments) {
        list->setCurrentRow(static_cast<int>(document));
        EXPECT_EQ(scenes.controller().legalSelection(), document);
        // The length is passed along with the data, so the conversion doesn't rely on a
        // terminating null character.
        const QString name = QStringLiteral("legal.document.") + QString::fromLatin1(rawValue(document).data(),
                                                                                    int(rawValue(document).size()));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NE(legal.findChild<QWidget*>(name), nullptr) << name.toStdString();
        // Only a configured https copy offers "View Online"; this build has none.
        EXPECT_EQ(find(legal, "legal.viewOnline"), nullptr);
    }
}


// The page as the window shows it, over Demo Mode's model.
class TrustPageTest : public TrustAppTest {
protected:
    // The terms are accepted first so that the window opens on its content and the page can be
    // reached. If the page isn't found m_page is null, so tests that use it assert it first.
    void SetUp() override
    {
        m_scenes = std::make_unique<KorvaneApp>(m_delegate, environment());
        m_scenes->controller().acceptLegalTerms();
        MainWindow& window = m_scenes->showMainWindow();
        model().openPrivacyAccess();
        QApplication::processEvents();
        m_page = window.findChild<TrustPrivacyView*>();
    }
    // The chooser set by a test captures that test's local variables, so it is cleared before
    // anything else. The scenes go next, and only then does the base class drain the worker jobs,
    // while the defaults are still there.
    void TearDown() override
    {
        setSaveLocationChooser({});
        m_scenes.reset();
        TrustAppTest::TearDown();
    }
    // Hides the base class's model(KorvaneApp&) and uses this fixture's own scenes.
    AppModel& model() { return *m_scenes->controller().model(); }

    std::unique_ptr<KorvaneApp> m_scenes;
    // Not owned here: it belongs to the main window and is dangling once m_scenes has been reset.
    TrustPrivacyView* m_page = nullptr;
    korvane::testing::TempDir m_saves;
};

TEST_F(TrustPageTest, theMenuCommandOpensTheExportSheetOnTheReportTab)
{
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_page->objectName(), "trust.page");
    // The Advanced disclosure is closed; the request opens the sheet anyway.
    emit model().diagnosticExportRequested();
    ASSERT_NE(m_page->exportSheet(), nullptr);
    auto* sheet = m_page->exportSheet()->findChild<ExportSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Tab 0 is the report and tab 1 the share card.
    EXPECT_EQ(sheet->tab(), 0);
    const std::string& report = sheet->reportText();
    EXPECT_TRUE(report.starts_with("# Korvane diagnostic report")) << report;
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>("export.reportText")->toPlainText().toStdString(), report);
    // With the slash added, this looks for paths inside the home folder: the report must not
    // contain any in full.
    const std::string& home = model().services().redactor.homePath;
    EXPECT_EQ(report.find(home + "/"), std::string::npos) << report;

    // Choosing the card tab and closing: the next sheet starts on the report.
    sheet->showTab(1);
    EXPECT_NE(sheet->findChild<ShareCardView*>(), nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The null check must follow this line, because a closed sheet that is deleted later may still
    // be found until its delete event has been handled.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_page->exportSheet(), nullptr);
    m_page->openExport();
    EXPECT_EQ(m_page->exportSheet()->findChild<ExportSheet*>()->tab(), 0);
}

// Opening the report asks the administrator helper afresh: the report says
// how it is, never that nobody asked.
TEST_F(TrustPageTest, theReportSaysTheHelpersStateAsItIsWhenOpened)
{
    ASSERT_NE(m_page, nullptr);
    // Sets the state back to "never asked", so the answer awaited below comes from opening the
    // report and not from an earlier question.
    model().setHelperAvailability(std::nullopt);
    emit model().diagnosticExportRequested();
    ASSERT_NE(m_page->exportSheet(), nullptr);
    auto* sheet = m_page->exportSheet()->findChild<ExportSheet*>();
    ASSERT_NE(sheet, nullptr);
    auto* shown = sheet->findChild<QPlainTextEdit*>("export.reportText");
    // The wait ends as soon as the answer is there. The 300,000 milliseconds, five minutes, are
    // only used up when the test is failing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().helperAvailability().has_value(); }, 300'000));
    // Read after the answer has arrived, since the text of the helper's line depends on it. That
    // line is at index 1, hence the check for at least two.
    const std::vector<std::string> lines = model().diagnosticAppStateLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1], "Administrator helper: not checked");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The report shows each state line as a list item. Including the line break in the
            // search rules out a match with the beginning of a longer line.
            return shown->toPlainText().toStdString().find("- " + lines[1] + "\n") !=
                   std::string::npos;
        },
        300'000))
        << shown->toPlainText().toStdString();
}

// The open sheet's report is the report of the model as it is now, whatever
// part of it changed: the helper's state, a clean-up recorded, a history
// failure.
TEST_F(TrustPageTest, theOpenReportFollowsEverythingItReads)
{
    ASSERT_NE(m_page, nullptr);
    m_page->openExport();
    auto* sheet = m_page->exportSheet()->findChild<ExportSheet*>();
    ASSERT_NE(sheet, nullptr);
    auto* shown = sheet->findChild<QPlainTextEdit*>("export.reportText");
    // Polls the displayed text, since the report may be rewritten some time after the model has
    // changed.
    const auto reads = [&](const std::string& text) {
        return QTest::qWaitFor(
            [&] { return shown->toPlainText().toStdString().find(text) != std::string::npos; },
            300'000);
    };
    struct Case {
        const char* name;
        std::function<void(AppModel&)> change;
        std::string shows;
    };
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    // An invented name, because the loop first requires that the report doesn't contain it, and
    // the demo data must not either.
    receipt.actionTitle = "Quuxtool caches";
    receipt.ruleID = "quuxtool";
    receipt.date = Date::fromSecondsSince1970(1'790'000'000);
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    const Case cases[] = {
        {"helper",
         [](AppModel& m) {
             m.setHelperAvailability(PrivilegedHelperAvailability::of(
                 PrivilegedHelperAvailability::Kind::requiresApproval));
         },
         "Administrator helper: waiting for approval"},
        {"receipt",
         [&](AppModel& m) {
             // Copies the list, adds to it and sets it as a whole, so the change goes through the
             // model's setter and the existing entries are kept.
             auto receipts = m.receipts();
             receipts.push_back(receipt);
             m.setReceipts(receipts);
         },
         "Quuxtool caches"},
        {"history failure",
         [](AppModel& m) {
             auto issues = m.persistenceIssues();
             issues.push_back({Uuid::random(), Date::fromSecondsSince1970(1'790'000'000),
                               "your history", "Korvane couldn't save your history.",
                               "SQLite \u00B7 code 13 \u00B7 disk full"});
             m.setPersistenceIssues(issues);
         },
         "History write/read failure at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If the text were there already, the wait after the change would succeed at once and
        // prove nothing. The changes add up, as the cases share one model, so no case may bring in
        // the text of a later one.
        ASSERT_EQ(shown->toPlainText().toStdString().find(c.shows), std::string::npos);
        c.change(model());
        EXPECT_TRUE(reads(c.shows)) << shown->toPlainText().toStdString();
        // The text held by the sheet must follow along with the display, because it is also what a
        // saved report contains.
        EXPECT_EQ(sheet->reportText(), shown->toPlainText().toStdString());
    }
}

// Rows whose explanation wraps grow to hold it, at the window's usual size and
// at a narrow one, and the page's buttons use the text of the page's rows.
TEST_F(TrustPageTest, wrappedExplanationsAreNeverCutOff)
{
    ASSERT_NE(m_page, nullptr);
    QWidget* window = m_page->window();
    // The narrower window makes the same texts wrap onto more lines, so rows with a fixed height
    // would fail at 760 even if they fitted at 1100.
    for (const QSize size : {QSize(1100, 760), QSize(760, 600)}) {
        window->resize(size);
        QApplication::processEvents();
        int wrapped = 0;
        for (const QLabel* label : m_page->findChildren<QLabel*>()) {
            // Hidden, empty and single-line labels are skipped, since their height says nothing
            // about wrapping.
            if (!label->isVisibleTo(window) || !label->wordWrap() || label->text().isEmpty())
                continue;
            // Counted so that the test can't pass by finding no labels to measure.
            ++wrapped;
            // heightForWidth() gives the height the wrapped text needs at the label's present
            // width. A smaller actual height means that lines are cut off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << size.width() << " wide: " << label->text().toStdString();
        }
        EXPECT_GT(wrapped, 5);
    }
    const auto* setUp = m_page->findChild<QPushButton*>("trust.permissionSetup");
    ASSERT_NE(setUp, nullptr);
    EXPECT_LE(setUp->font().pointSizeF(), TextScale::font(13).pointSizeF());
}

TEST_F(TrustPageTest, savesReplaceWholeFilesAndAFailedSaveSaysSoWithoutAToast)
{
    ASSERT_NE(m_page, nullptr);
    m_page->openExport();
    auto* sheet = m_page->exportSheet()->findChild<ExportSheet*>();
    const QString target = QString::fromStdString((m_saves.path() / "report.md").string());
    {
        QFile old(target);
        // The old file is filled with 200,000 bytes. A save that only wrote over its beginning
        // would leave a tail of "x" after a shorter report, and the comparison below would fail.
        // The block closes the file before the save starts.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200'000, 'x'));
    }
    QString proposed;
    // Takes the place of the save panel: it notes the proposed name and returns a path. Returning
    // no value stands for a cancelled panel.
    setSaveLocationChooser([&](QWidget*, const QString& name, const QString&) -> std::optional<QString> {
        proposed = name;
        return target;
    });
    // Cleared first, so a message found afterwards must come from this save.
    model().setToast(std::nullopt);
    sheet->saveReport();
    EXPECT_EQ(proposed, "Korvane Report.md");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), sheet->reportText()) << "the text shown, whole, in UTF-8";
    ASSERT_TRUE(model().toast());
    EXPECT_EQ(*model().toast(), "Report saved.");

    // A place that cannot be written: an alert (closed here), no toast.
    model().setToast(std::nullopt);
    // The folder "missing" is never created, so the file can't be written there.
    setSaveLocationChooser([&](QWidget*, const QString&, const QString&) -> std::optional<QString> {
        return QString::fromStdString((m_saves.path() / "missing" / "card.png").string());
    });
    bool alerted = false;
    // Has to be set up before exportPng(), which doesn't return while the modal alert is open. The
    // timer fires inside the alert's own event loop, notes its name and closes it. If no alert
    // appears, the flag stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget* alert = QApplication::activeModalWidget()) {
            alerted = alert->objectName() == "export.saveFailed";
            alert->close();
        }
    });
    sheet->exportPng();
    EXPECT_TRUE(alerted);
    EXPECT_FALSE(model().toast());

    // A cancelled panel writes nothing and says nothing.
    setSaveLocationChooser([](QWidget*, const QString&, const QString&) -> std::optional<QString> { return {}; });
    sheet->saveJson();
    EXPECT_FALSE(model().toast());
}

TEST_F(TrustPageTest, settingsLegalSectionOpensDocumentsAndNamesTheAcceptance)
{
    QWidget& settings = m_scenes->showSettings();
    QTest::qWait(100); // the forms draw once control returns to the loop
    // The acceptance was recorded in SetUp(), so its date is that of the test run and only the
    // text before it is compared.
    auto* acceptance = settings.findChild<QLabel*>("settings.legal.acceptance");
    ASSERT_NE(acceptance, nullptr);
    EXPECT_TRUE(acceptance->text().startsWith(QString::fromStdString(
        "You accepted the Terms of Use (version " + legalTermsVersion() + ") on ")))
        << acceptance->text().toStdString();
    auto* privacy = settings.findChild<QPushButton*>("settings.legal.PRIVACY");
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(privacy->text(), "Privacy Policy\u2026");
    privacy->click();
    // The button's effect is the controller's selection, which showLegal() then reads to decide on
    // the document to show.
    EXPECT_EQ(m_scenes->controller().legalSelection(), LegalDocument::privacy);
    QWidget& legal = m_scenes->showLegal();
    EXPECT_TRUE(legal.isVisible());
    EXPECT_NE(legal.findChild<QWidget*>("legal.document.PRIVACY"), nullptr);
}

TEST(ShareCard, pngIsTheCardAtThreePixelsAPointWithSquareCorners)
{
    // The figures add up as on a real card: the row's 30 GB and the remaining 50 GB make the total
    // of 80 GB.
    ShareCardData data;
    data.headline = "Korvane found 80 GB of System Data";
    data.totalBytes = 80'000'000'000;
    data.rows = {{"macOS downloads", 30'000'000'000}};
    data.otherBytes = 50'000'000'000;
    const QByteArray png = shareCardPng(data);
    ASSERT_FALSE(png.isEmpty());
    // The first four bytes of the PNG signature. The hex escape ends before "P", which is no hex
    // digit, so the string is read as intended.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png, "PNG");
    // At three pixels a point this is a card of 440 by 300 points.
    EXPECT_EQ(image.size(), QSize(1320, 900));
    // Square corners: the corner pixels are the opaque gradient, not a hole.
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_EQ(corner.alpha(), 255);
    // Qt gives colour parts from 0 to 1. The tolerance of 0.02 is about 5 steps of 255, enough for
    // rounding in the gradient.
    EXPECT_NEAR(corner.redF(), 0.05, 0.02);
    EXPECT_NEAR(corner.greenF(), 0.34, 0.02);
    EXPECT_EQ(image.pixelColor(1319, 899).alpha(), 255);
    // Only the first letter is raised; the capitals and small letters after it stay as they are.
    EXPECT_EQ(ShareCardView::drawnTitle("macOS downloads"), "MacOS downloads");
    // The accented letter takes two bytes in UTF-8, so raising only the first byte would break it:
    // the work has to be done on whole characters.
    EXPECT_EQ(ShareCardView::drawnTitle("\u00e9t\u00e9"), "\u00c9t\u00e9");
}

} // namespace
} // namespace korvane::app::trust_app_test
