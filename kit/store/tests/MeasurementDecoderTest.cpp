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
        EXPECT_EQ(gathered.batches, static_cast<int>((rows.size() + batchRows - 1) / batchRows));
        EXPECT_TRUE(gathered.allOnCallingThread);
    }

    const Gathered none = decodeAll({}, 4, 2);
    EXPECT_EQ(none.batches, 0);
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
        return gathered.bySnapshot == inPlace.bySnapshot && gathered.batches == 6 ? "same"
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
