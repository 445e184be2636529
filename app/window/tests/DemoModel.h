#pragma once

#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvane::app::testing {

// A Demo Mode model whose preferences live in a temporary folder.
class DemoModel {
public:
    explicit DemoModel(LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard)
    {
        auto recipes = RuleStore::bundled();
        EXPECT_TRUE(recipes.has_value());
        auto services = AppServices::makeDemo(std::move(*recipes), scenario);
        EXPECT_TRUE(services.has_value());
        AppModel::Overrides overrides;
        overrides.standardDefaults =
            std::make_shared<UserDefaults>(m_dir.path().string(), "standard");
        overrides.demoDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "demo");
        model = std::make_unique<AppModel>(std::move(*services), overrides);
    }
    ~DemoModel() { drainWorkerJobs(); }

    korvane::testing::TempDir m_dir;
    std::unique_ptr<AppModel> model;
};

} // namespace korvane::app::testing
