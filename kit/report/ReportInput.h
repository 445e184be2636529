#pragma once

// Everything the diagnostic report and the privacy export state, taken from
// the application model when a report is made. The report and the export are
// pure functions of this value and the redactor; they read nothing else. A
// new value is made for every report; its lists are copies, so later changes
// of the model do not reach a value already made.

#include "cleanup/StorageFinding.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "map/DiskMap.h"
#include "records/BudgetEvaluation.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/PermissionState.h"
#include "records/ScanCoverage.h"
#include "records/StorageEvent.h"
#include "records/SystemInfo.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "timeline/HeroSummary.h"
#include "timeline/SystemDataBreakdown.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct ReportInput {
    std::string appVersion;     // as shown to users
    std::string appBuild;       // the program's build, as its state lines give it
    std::string rulesetVersion; // of the loaded recipe set
    SystemInfo system;
    // The figures Home reads: none when nothing was ever measured.
    std::optional<VolumeStats> volume;
    std::optional<ScanCoverage> coverage; // none before the first scan
    // How much of the used space the storage map measures, as its coverage
    // line says; none before the first scan.
    std::optional<DiskMap::Coverage> measured;
    PermissionState permissions;
    std::vector<StorageFinding> findings;  // in the model's order
    std::vector<StorageEvent> events;      // without events of external drives
    std::vector<CleanupReceipt> receipts;  // in the model's order
    std::vector<BudgetEvaluation> budgets; // the storage alerts' current evaluations
    std::optional<HeroSummary> hero;
    std::optional<AppleIntelligenceReport> aiReport;
    Date generatedAt;
    std::vector<OperationRecord> operations;
    std::vector<std::string> appState; // plain lines about the application's own state
    // The System Data parts of the newest snapshot; none without a snapshot.
    // Set after creation by whoever fills the rest.
    std::optional<SystemDataBreakdown> systemData;
    // The recipes of the newest snapshot skipped for lack of access whose
    // places the system places measured whole instead, with those places'
    // bytes (StorageBreakdown::placeMeasuredRecipes): measured, as the map
    // counts them.
    std::map<std::string, std::int64_t> placeMeasured;
};

} // namespace korvane
