#pragma once

// The result of one uninstall run.

#include "records/AppUninstallRejection.h"
#include "records/OperationRecord.h"

#include <optional>

namespace korvane {

struct AppUninstallTransaction {
    OperationRecord record;                             // the run's journal in its final state
    std::optional<AppUninstallRejection> rejection;     // why it refused to start
    std::optional<OperationFailure> persistenceFailure; // why the journal could not be saved

    bool succeeded() const { return record.status == OperationRecord::Status::succeeded; }
    bool operator==(const AppUninstallTransaction&) const = default;
};

} // namespace korvane
