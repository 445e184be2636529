#include "store/internal/MeasurementDecoder.h"

#include "testing/ChildProcess.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::measurement_decoder_test {
namespace {

using internal::DecodedMeasurements;
using internal::MeasurementDecoder;

struct Row {
    std::int64_t snapshotID;
    std::string json;
};

RuleMeasurement measurement(const std::string& ruleID, std::int64_t bytes)
{
    RuleMeasurement value;
    value.ruleID = ruleID;
    value.ownerID = "com.example.App";
    value.allocatedBytes = bytes;
    value.subjects = {"/home/user/.cache/" + ruleID};
    return value;
}

Row row(std::int64_t snapshotID, const std::string& ruleID, std::int64_t bytes)
{
    return {snapshotID, encodeJsonText(measurement(ruleID, bytes))};
}

// Everything the decoder handed over, gathered the way the store does: per
// snapshot, later rows over earlier ones, and each failure in row order.
struct Gathered {
    std::map<std::int64_t, RuleMeasurements> bySnapshot;
    std::vector<std::int64_t> failedSnapshots;
    int batches = 0;
    std::vector<std::vector<std::int64_t>> runsOfBatch; // the snapshots of each batch's runs
    bool allOnCallingThread = true;
};

Gathered decodeAll(const std::vector<Row>& rows, unsigned workers, std::size_t batchRows)
{
    Gathered gathered;
    const auto caller = std::this_thread::get_id();
    MeasurementDecoder decoder(
        [&](DecodedMeasurements&& batch) {
            ++gathered.batches;
            gathered.allOnCallingThread &= std::this_thread::get_id() == caller;
            gathered.runsOfBatch.emplace_back();
            for (const auto& run : batch.runs) {
                gathered.runsOfBatch.back().push_back(run.snapshotID);
            }
            for (const auto& failure : batch.failures) {
                gathered.failedSnapshots.push_back(failure.snapshotID);
            }
            for (auto& run : batch.runs) {
                auto& target = gathered.bySnapshot[run.snapshotID];
                run.measurements.merge(target);
                target = std::move(run.measurements);
            }
        },
        workers, batchRows);
    for (const auto& [snapshotID, json] : rows) {
        // The text is gone after the call, as a row's is after the next step.
        std::string transient = json;
        decoder.add(snapshotID, transient);
        transient.assign(transient.size(), '#');
    }
    decoder.finish();
    return gathered;
}

TEST(MeasurementDecoderTest, givesTheSameResultOnWorkersAsInPlaceInRowOrder)
{
    std::vector<Row> rows;
    for (std::int64_t snapshot = 1; snapshot <= 7; ++snapshot) {
        for (int rule = 0; rule < 5; ++rule) {
            rows.push_back(row(snapshot, "rule." + std::to_string(rule), snapshot * 100 + rule));
        }
    }
    rows.push_back(row(2, "rule.3", 999)); // a repeated recipe id, apart from its snapshot: it wins
    rows.push_back({4, "not json"});
    rows.push_back(row(5, "rule.9", 5));
    rows.push_back({1, "{\"ruleID\": 3}"});

    const Gathered inPlace = decodeAll(rows, 1, 1'000);
    EXPECT_EQ(inPlace.batches, 1);
    EXPECT_EQ(inPlace.failedSnapshots, (std::vector<std::int64_t>{4, 1}));
    EXPECT_EQ(inPlace.bySnapshot.at(2).at("rule.3").allocatedBytes, 999);
    EXPECT_EQ(inPlace.bySnapshot.at(5).size(), 6u);
    EXPECT_EQ(inPlace.bySnapshot.at(7).at("rule.4"), measurement("rule.4", 704));

    // Batches that cut through snapshots, on more workers than there are
    // batches in flight at once, and on one worker.
    for (const auto& [workers, batchRows] :
         std::vector<std::pair<unsigned, std::size_t>>{{3, 4}, {2, 1}, {6, 7}, {1, 3}}) {
        SCOPED_TRACE(::testing::Message() << workers << " workers, " << batchRows << " rows");
        const Gathered gathered = decodeAll(rows, workers, batchRows);
        EXPECT_EQ(gathered.bySnapshot, inPlace.bySnapshot);
        EXPECT_EQ(gathered.failedSnapshots, inPlace.failedSnapshots);
        // A batch goes on to the end of its snapshot's rows: never more
        // batches than rows allow, and no snapshot's rows in two of them.
        EXPECT_GT(gathered.batches, 1);
        EXPECT_LE(gathered.batches, static_cast<int>((rows.size() + batchRows - 1) / batchRows));
        for (std::size_t i = 1; i < gathered.runsOfBatch.size(); ++i) {
            const auto& before = gathered.runsOfBatch[i - 1];
            const auto& after = gathered.runsOfBatch[i];
            EXPECT_TRUE(before.empty() || after.empty() || before.back() != after.front()) << i;
        }
        EXPECT_TRUE(gathered.allOnCallingThread);
    }

    const Gathered none = decodeAll({}, 4, 2);
    EXPECT_EQ(none.batches, 0);
}

TEST(MeasurementDecoderTest, cutsASnapshotOfVeryManyRowsAndStillGathersItWhole)
{
    // One snapshot of more rows than a batch may grow to, between two small ones.
    constexpr std::size_t batchRows = 2;
    constexpr std::size_t most = batchRows * MeasurementDecoder::maxBatchGrowth;
    std::vector<Row> rows{row(1, "rule.a", 1)};
    for (std::size_t i = 0; i < most + 3; ++i) {
        rows.push_back(row(2, "rule." + std::to_string(100 + i), static_cast<std::int64_t>(i)));
    }
    rows.push_back(row(3, "rule.a", 3));

    const Gathered inPlace = decodeAll(rows, 1, 1'000);
    ASSERT_EQ(inPlace.bySnapshot.at(2).size(), most + 3);
    for (const unsigned workers : {1u, 3u}) {
        const Gathered gathered = decodeAll(rows, workers, batchRows);
        EXPECT_EQ(gathered.bySnapshot, inPlace.bySnapshot);
        // (1 2 2 ...) up to the limit, the rest of 2, then 3.
        EXPECT_EQ(gathered.runsOfBatch,
                  (std::vector<std::vector<std::int64_t>>{{1, 2}, {2}, {3}}));
    }
}

TEST(MeasurementDecoderTest, aFailingSinkLeavesNoWorkerBehind)
{
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(row(i, "rule", i));
    }
    int delivered = 0;
    {
        MeasurementDecoder decoder(
            [&](DecodedMeasurements&&) {
                if (++delivered == 2) {
                    throw std::runtime_error("full");
                }
            },
            4, 3);
        EXPECT_THROW(
            {
                for (const auto& [snapshotID, json] : rows) {
                    decoder.add(snapshotID, json);
                }
                decoder.finish();
            },
            std::runtime_error);
        // Destroyed here with batches still in flight: it waits for them.
    }
    EXPECT_EQ(delivered, 2);
}

TEST(MeasurementDecoderTest, decodesOnTheCallingThreadWhenNoThreadCanBeHad)
{
    std::vector<Row> rows;
    for (int i = 0; i < 11; ++i) {
        rows.push_back(row(i / 3, "rule." + std::to_string(i), i));
    }
    const Gathered inPlace = decodeAll(rows, 1, 100);

    // In a child allowed no second process or thread (root is exempt from the
    // limit, so the child first becomes an ordinary user).
    const auto outcome = testing::runInChildProcess([&]() -> std::string {
        if (geteuid() == 0 && (setgid(testing::unprivilegedUserID) != 0 ||
                               setuid(testing::unprivilegedUserID) != 0)) {
            return "cannot drop privileges";
        }
        const rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) {
            return "cannot limit";
        }
        try {
            std::thread([] {}).join();
            return "threads still allowed";
        } catch (const std::system_error&) {
        }
        const Gathered gathered = decodeAll(rows, 4, 2);
        // Cut at the ends of snapshots: (0 0 0) (1 1 1) (2 2 2) (3 3).
        return gathered.bySnapshot == inPlace.bySnapshot && gathered.batches == 4 ? "same"
                                                                                  : "different";
    });
    ASSERT_TRUE(outcome.has_value());
    if (*outcome != "same" && *outcome != "different") {
        GTEST_SKIP() << *outcome;
    }
    EXPECT_EQ(*outcome, "same");
}

} // namespace
} // namespace korvane::measurement_decoder_test
