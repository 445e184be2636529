#pragma once

// What the map's tests share: one application for the executable (widgets
// render offscreen, light, without animations), a Demo Mode model whose
// preferences live in a temporary folder, and snapshot builders.

#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/HistoryBuilders.h"
#include "testing/TempDir.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace korvane::app::maptesting {

using korvane::testing::GB;
using korvane::testing::MB;

// Lets queued events and layouts run.
void settle();
// Processes events until `done`, as long as a busy machine may need; whether it is done.
bool settleUntil(const std::function<bool()>& done);

inline void wait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

template <typename T = QWidget> T* find(QWidget* root, const std::string& identifier)
{
    return root->findChild<T*>(QString::fromStdString(identifier));
}

// A Demo Mode model whose preferences live in a temporary folder; `adjust`
// changes its services first (the drives a test plugs in and out).
class DemoModel {
public:
    explicit DemoModel(const std::function<void(AppServices&)>& adjust = {});
    ~DemoModel();
    korvane::testing::TempDir dir;
    std::unique_ptr<AppModel> model;
};

// A snapshot at `seconds` of a 1 TB disk with 500 GB used, its home folders
// measured at the given sizes.
StorageSnapshot homeSnapshot(double seconds, std::map<std::string, std::int64_t> folders,
                             std::int64_t id = 1);

} // namespace korvane::app::maptesting
