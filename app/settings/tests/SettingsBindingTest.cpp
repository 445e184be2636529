#include "cleanup/TrashOperating.h"
#include "settings/SettingsBinding.h"

#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "services/UserDefaults.h"
#include "settings/BudgetEditorSheet.h"
#include "settings/GeneralSettings.h"
#include "settings/PermissionSetupBinding.h"
#include "settings/SettingsScreenshots.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdatesSettings.h"
#include "store/LocalStore.h"
#include "system/StaticPermissions.h"
#include "testing/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::settings_binding_test {
namespace {

// A model over an in-memory history, with user defaults in a temporary folder.
struct Fixture {
    korvane::testing::TempDir folder;
    std::shared_ptr<UserDefaults> standard = std::make_shared<UserDefaults>(
        folder.path().string(), std::string(UserDefaults::standardDomain));
    std::shared_ptr<UserDefaults> demo =
        std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
    std::unique_ptr<AppModel> model;

    explicit Fixture(const std::function<void(AppServices&)>& adjust = {})
    {
        AppServices services;
        services.pathContext.home = (folder.path() / "home").string();
        services.store = *LocalStore::inMemory();
        services.permissions = std::make_shared<StaticPermissions>(PermissionState{});
        services.aiFacts = [] { return AppleIntelligenceFacts{}; };
        services.osUpdates = [] { return std::vector<OSUpdateRecord>{}; };
        services.system = [] { return SystemInfo{}; };
        services.now = [] { return Date::fromSecondsSince1970(1'790'000'000); };
        if (adjust)
            adjust(services);
        AppModel::Overrides overrides;
        overrides.standardDefaults = standard;
        overrides.demoDefaults = demo;
        model = std::make_unique<AppModel>(std::move(services), overrides);
    }
};

BudgetRule alert()
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = "Caches";
    rule.target = BudgetRule::Target::rule("xcode");
    rule.kind = BudgetRule::Kind::sizeAbove(2'500'000'000);
    rule.isEnabled = true;
    return rule;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(SettingsBindingTest, theTabIsTheModelsBothWays)
{
    Fixture f;
    f.model->setSettingsTab(SettingsTab::folders);
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
    EXPECT_EQ(window->tab(), SettingsTab::folders) << "opens on the model's tab";
    window->tabWidget()->setCurrentIndex(3);
    EXPECT_EQ(f.model->settingsTab(), SettingsTab::drives);
    f.model->openAlertSettings();
    EXPECT_EQ(window->tab(), SettingsTab::alerts);
}

TEST(SettingsBindingTest, aDraftOpensTheEditorAndBothEndsClearIt)
{
    Fixture f;
    std::vector<BudgetRule> saved;
    SettingsHost host;
    host.saveStorageAlert = [&](const BudgetRule& rule) { saved.push_back(rule); };
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), host));
    window->show();
    window->setTab(SettingsTab::privacyAdvanced);
    const BudgetRule rule = alert();
    f.model->setBudgetDraft(BudgetDraft{Uuid::random(), rule, false});
    ASSERT_NE(window->editor(), nullptr);
    EXPECT_EQ(window->tab(), SettingsTab::privacyAdvanced);
    window->editor()->cancel();
    settle();
    EXPECT_EQ(f.model->budgetDraft(), std::nullopt);
    EXPECT_EQ(window->editor(), nullptr);

    f.model->setBudgetDraft(BudgetDraft{Uuid::random(), rule, false});
    ASSERT_NE(window->editor(), nullptr);
    window->editor()->findChild<QPushButton*>("budgetEditor.save")->click();
    settle();
    EXPECT_EQ(f.model->budgetDraft(), std::nullopt);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], rule) << "2.5 GB round-trips through the editor";

    f.model->setBudgetDraft(BudgetDraft{Uuid::random(), rule, true});
    ASSERT_NE(window->editor(), nullptr);
    f.model->setBudgetDraft(std::nullopt);
    EXPECT_EQ(window->editor(), nullptr) << "the sheet goes when the draft is cleared";
    EXPECT_EQ(saved.size(), 1u);
}

TEST(SettingsBindingTest, generalTabFollowsTheModelAndStoresTheSchedule)
{
    Fixture f;
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
    settle();
    auto notificationsText = [&] {
        return window->findChild<QLabel*>("settings.notifications")->text().toStdString();
    };
    EXPECT_EQ(notificationsText(), "Not requested");
    PermissionState allowed = f.model->permissions();
    allowed.notifications = PermissionStatus::granted;
    f.model->setPermissions(allowed);
    settle();
    EXPECT_EQ(notificationsText(), "Allowed");

    auto* schedule = window->findChild<QComboBox*>("settings.schedule");
    EXPECT_EQ(schedule->currentText(), "Every 6 hours");
    emit schedule->activated(0); // Off
    EXPECT_EQ(f.standard->integerValue("KorvaneScheduleHours"), 0);
    settle();
    EXPECT_EQ(window->findChild<QComboBox*>("settings.schedule")->currentText(), "Off");
}

// The recovery guide of the system's AI models is offered in Demo Mode only:
// live there are no such models, and a switch whose only effect is a step
// that stays disabled is not shown, whatever was stored.
// A Trash that moves nothing, for the demo model's storage tools.
class NoTrash final : public TrashOperating {
public:
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget&, const BeforeMove& = {}) const override
    {
        return std::nullopt;
    }
    std::optional<std::string> recordedOrigin(const std::string&) const override
    {
        return std::nullopt;
    }
    std::expected<void, TrashOperationError> moveItem(const ValidatedRestore&) const override
    {
        return {};
    }
    bool itemExists(const std::string&) const override { return false; }
};

TEST(SettingsBindingTest, theRecoveryGuideSwitchIsOfferedInDemoModeOnly)
{
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "Demo Mode" : "live");
        Fixture f([demo](AppServices& services) {
            services.isDemo = demo;
            services.trash = std::make_shared<NoTrash>();
        });
        std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
        window->show();
        window->setTab(SettingsTab::privacyAdvanced);
        settle();
        auto* shown = window->findChild<QCheckBox*>("settings.recoveryGuide");
        if (!demo) {
            EXPECT_EQ(shown, nullptr);
            f.model->setShowsRecoveryGuide(true);
            settle();
            EXPECT_EQ(window->findChild<QCheckBox*>("settings.recoveryGuide"), nullptr);
            EXPECT_FALSE(f.model->showsRecoveryGuide());
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->isChecked());
        shown->click();
        EXPECT_TRUE(f.model->showsRecoveryGuide());
    }
}

TEST(SettingsBindingTest, aControlKeepsTheFocusWhenItsChangeRebuildsTheRows)
{
    Fixture f;
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    auto* schedule = window->findChild<QComboBox*>("settings.schedule");
    schedule->setFocus();
    ASSERT_TRUE(schedule->hasFocus());
    emit schedule->activated(0); // Off: the tab is built again
    settle();
    auto* rebuilt = window->findChild<QComboBox*>("settings.schedule");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->currentText(), "Off");
    EXPECT_TRUE(rebuilt->hasFocus()) << "the new control of the same identifier has the focus";

    // A change from elsewhere keeps it too.
    PermissionState allowed = f.model->permissions();
    allowed.notifications = PermissionStatus::granted;
    f.model->setPermissions(allowed);
    settle();
    EXPECT_TRUE(window->findChild<QComboBox*>("settings.schedule")->hasFocus());
}

TEST(SettingsBindingTest, theDrivesTabIncludesAConnectedDriveAndForgetsAnUnpluggedOne)
{
    Drive photos;
    photos.id = "photos";
    photos.name = "Photos";
    photos.mountPath = "/media/photos";
    photos.totalBytes = 1'000'000'000'000;
    Drive archive = photos;
    archive.id = "archive";
    archive.name = "Archive";
    auto known = std::make_shared<std::vector<KnownDrive>>(
        std::vector<KnownDrive>{{archive, Date::fromSecondsSince1970(1'780'000'000)}});
    Fixture f([&](AppServices& services) {
        services.drives.connected = [photos] { return std::vector<Drive>{photos}; };
        services.drives.knownDrives =
            [known]() -> std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> {
            return StoreRead<std::vector<KnownDrive>>{*known, {}};
        };
        services.drives.saveKnownDrive = [](const KnownDrive&) -> std::expected<void, DatabaseError> {
            return {};
        };
        services.drives.forgetDrive =
            [known](const std::string& id) -> std::expected<void, DatabaseError> {
            std::erase_if(*known, [&](const KnownDrive& k) { return k.id() == id; });
            return {};
        };
    });
    QCoro::waitFor(f.model->drives().start());
    f.model->setSettingsTab(SettingsTab::drives);
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
    settle();
    auto names = [&] {
        std::vector<std::string> shown;
        for (QLabel* name : window->findChildren<QLabel*>("drives.name"))
            shown.push_back(name->text().toStdString());
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Photos", "Archive"}));
    ASSERT_EQ(window->findChildren<QPushButton*>("drives.forget").size(), 1)
        << "only the unplugged drive can be forgotten";

    window->findChildren<QCheckBox*>("drives.include").at(0)->click();
    settle();
    EXPECT_TRUE(f.model->drives().includedDriveIDs().contains("photos"));
    EXPECT_EQ(f.standard->value("KorvaneIncludedDrives"), nlohmann::json::array({"photos"}));
    EXPECT_TRUE(window->findChildren<QCheckBox*>("drives.include").at(0)->isChecked());

    window->findChild<QPushButton*>("drives.forget")->click();
    for (int i = 0; i < 50 && names().size() != 1; ++i) {
        QTest::qWait(10);
        settle();
    }
    EXPECT_EQ(names(), std::vector<std::string>{"Photos"});
}

TEST(SettingsBindingTest, writesAPictureOfEachTabAndOfTheEditor)
{
    Fixture f;
    f.model->setBudgets({alert()});
    f.model->setPinnedFolders({"Pictures/Work"});
    SettingsHost host;
    host.makeUpdatesSection = [] { return new UpdatesSettings({}); };
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), host));
    window->setTab(SettingsTab::folders);
    f.model->setBudgetDraft(BudgetDraft{Uuid::random(), alert(), true});
    FolderPictures pictures(f.folder.path().string());
    const auto written = writeSettingsScreenshots(*window, pictures);
    ASSERT_TRUE(written) << written.error();
    // Each tab, the Updates section twice and the editor.
    for (const char* name : {"settings-general", "settings-alerts", "settings-folders",
                             "settings-drives", "settings-advanced", "settings-general-updates",
                             "settings-updates-release-page", "settings-alert-editor"}) {
        const auto path = f.folder.path() / (std::string(name) + ".png");
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }
    const auto pictureCount =
        std::ranges::count_if(std::filesystem::directory_iterator(f.folder.path()),
                              [](const auto& entry) { return entry.path().extension() == ".png"; });
    EXPECT_EQ(pictureCount, 8) << "no other picture";
    EXPECT_EQ(window->tab(), SettingsTab::folders) << "left on the tab it showed";
    FolderPictures nowhere((f.folder.path() / "missing").string());
    EXPECT_FALSE(writeSettingsScreenshots(*window, nowhere));
}

TEST(PermissionSetupBindingTest, pollingReadsTheProviderIntoTheModelAndTheRowsFollow)
{
    Fixture f; // its provider answers the initial state
    PermissionState granted;
    granted.fullDiskAccess = PermissionStatus::granted;
    f.model->setPermissions(granted);
    std::unique_ptr<PermissionSetupSheet> sheet(makePermissionSetupSheet(*f.model, {}));
    EXPECT_TRUE(sheet->isPolling()) << "not in Demo Mode";
    EXPECT_NE(sheet->findChild<QPushButton*>("setup.done"), nullptr);
    // One poll: the provider's state (access missing) reaches the model and the sheet.
    auto* timer = sheet->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    timer->setInterval(5);
    QTest::qWait(80);
    timer->stop();
    settle();
    EXPECT_EQ(f.model->permissions(), PermissionState{});
    EXPECT_NE(sheet->findChild<QPushButton*>("setup.allowAll"), nullptr);
    f.model->setPermissionSetupOpenedSettings(true);
    settle();
    EXPECT_NE(sheet->findChild<QWidget*>("setup.fullDiskAccessSteps"), nullptr);
}

TEST(SettingsBindingTest, aModelThatWasShutDownIsNeitherReadNorWritten)
{
    Fixture f;
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(f.model.get(), {}));
    window->setTab(SettingsTab::alerts);
    settle();
    ASSERT_TRUE(SettingsBinding::of(*window)->isBound());
    const bool warns = f.model->warnsAboutFreeSpaceDrops();

    f.model->shutDown(); // replaced by a new model
    EXPECT_FALSE(SettingsBinding::of(*window)->isBound());
    f.model->setSettingsTab(SettingsTab::folders);
    EXPECT_EQ(window->tab(), SettingsTab::alerts) << "the old model no longer moves the window";
    window->tabWidget()->setCurrentIndex(3);
    EXPECT_EQ(f.model->settingsTab(), SettingsTab::folders) << "nor does the window write it";
    window->findChild<QCheckBox*>("settings.freeSpaceDrops")->click();
    EXPECT_EQ(f.model->warnsAboutFreeSpaceDrops(), warns);
    f.model->setBudgetDraft(BudgetDraft{Uuid::random(), alert(), true});
    EXPECT_EQ(window->editor(), nullptr);
}

TEST(SettingsBindingTest, withoutAModelOnlyTheSentence)
{
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(nullptr, {}));
    EXPECT_FALSE(window->hasTabs());
}

} // namespace
} // namespace korvane::app::settings_binding_test
