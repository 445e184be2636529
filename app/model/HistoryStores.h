#pragma once

// The history as the model reaches it: one pointer per store interface. Made
// from the services' store (every pointer shares it), or in tests from a
// store that wraps another and fails on purpose. Every call blocks: call them
// on a worker (onWorkerThread), never on the main thread.

#include "store/BudgetStore.h"
#include "store/DriveStore.h"
#include "store/LocalDataManaging.h"
#include "store/OperationStore.h"
#include "store/ReceiptStore.h"
#include "store/RecoverySessionStore.h"
#include "store/SnapshotStore.h"
#include "store/WatchStore.h"

#include <memory>

namespace korvane::app {

struct HistoryStores {
    std::shared_ptr<SnapshotStore> snapshots;
    std::shared_ptr<ReceiptStore> receipts;
    std::shared_ptr<OperationStore> operations;
    std::shared_ptr<BudgetStore> budgets;
    std::shared_ptr<WatchStore> watches;
    std::shared_ptr<RecoverySessionStore> recovery;
    std::shared_ptr<LocalDataManaging> localData;
    std::shared_ptr<DriveStore> drives;

    // Every interface of one object that implements them all.
    template <class Store> static HistoryStores of(const std::shared_ptr<Store>& store)
    {
        return {store, store, store, store, store, store, store, store};
    }
};

} // namespace korvane::app
