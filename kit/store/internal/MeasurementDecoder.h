#pragma once

// Decodes the measurement rows of a history read on a few worker threads.
//
// A history holds its measurements by the hundred thousand, and keeping them
// costs far more than reading them: most of a load is the memory the decoded
// records fill. The rows are stepped on the caller's thread (the one
// connection is never shared), copied into batches, and each batch is decoded
// and gathered into per-snapshot maps on a worker, so that the allocating is
// spread over cores. Results come back to the caller's thread in row order.
// A batch ends at the end of a snapshot's rows, so that each snapshot's
// measurements are gathered in one place.
// A read with no more rows than one batch is decoded on the caller's thread.
// Every text of what one decoder hands over that repeats (recipe ids, owners,
// subjects) is one shared text, so that a long history holds each once.

#include "records/RuleMeasurement.h"
#include "records/StorageSnapshot.h"
#include "support/SharedTextPool.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::internal {

// What one batch of rows decoded to, in row order. Rows of one snapshot next
// to each other share one run; a snapshot whose rows are apart has several.
struct DecodedMeasurements {
    struct Run {
        std::int64_t snapshotID = 0;
        RuleMeasurements measurements; // by recipe id, the later row wins
    };
    struct Failure {
        std::int64_t snapshotID = 0;
        DecodingError error;
    };
    std::vector<Run> runs;
    std::vector<Failure> failures;
};

class MeasurementDecoder {
public:
    using Sink = std::function<void(DecodedMeasurements&&)>;

    // Small enough that the rows' texts waiting in batches (one per worker,
    // plus the one filling and the spares) stay a few megabytes beside the
    // records they decode to; large enough that handing a batch to a worker
    // costs little.
    static constexpr std::size_t defaultBatchRows = 512;
    // A batch goes on past its rows to the end of the snapshot it is in, up
    // to this many times its rows.
    static constexpr std::size_t maxBatchGrowth = 8;

    // `sink` gets every batch's result on the thread that calls add() and
    // finish(), in the order of the rows. `workers` of 0 or 1 decodes every
    // batch on that thread.
    explicit MeasurementDecoder(Sink sink, unsigned workers = defaultWorkers(),
                                std::size_t batchRows = defaultBatchRows);
    // Destroying it waits for batches still being decoded, drops their
    // results and those of batches not started, and ends the workers.
    ~MeasurementDecoder();
    MeasurementDecoder(const MeasurementDecoder&) = delete;
    MeasurementDecoder& operator=(const MeasurementDecoder&) = delete;

    // Copies the row: `json` need not outlive the call.
    void add(std::int64_t snapshotID, std::string_view json);
    // Decodes what is left and hands over every result still outstanding.
    void finish();

    // A few workers: past six, taking fresh memory from the system (which
    // every thread's first touch of a page and every growth of its heap
    // cost), not decoding, sets the pace.
    static unsigned defaultWorkers();

private:
    struct Batch {
        std::string texts; // the rows' JSON, one after another
        std::vector<std::int64_t> snapshotIDs;
        std::vector<std::size_t> ends; // where each row's text ends in `texts`

        void clear(); // keeps the memory
    };

    struct Decoded {
        DecodedMeasurements result;
        Batch batch; // handed back, to be filled again
    };

    static DecodedMeasurements decode(const Batch& batch, SharedTextPool& pool);
    // Hands the current batch to a worker, or decodes it here, and starts the
    // next one in a spare buffer.
    void submit(bool onWorker);
    void deliverOldest();
    // Starts one more worker while there are fewer than the batches waiting
    // for one; false when there is none and none can be started.
    bool haveWorker();
    void work();

    Sink m_sink;
    // Shared by the workers, which the destructor ends first.
    SharedTextPool m_pool;
    unsigned m_workers;
    std::size_t m_batchRows;
    Batch m_batch;
    bool m_submittedAny = false;
    std::deque<std::future<Decoded>> m_inFlight;
    // Batches already decoded, kept with their memory: the rows of a long read
    // go through the same few buffers instead of fresh memory every batch.
    std::vector<Batch> m_spare;

    // The workers, started as batches come (the same few decode every batch
    // of a read), and the batches waiting for one.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::packaged_task<Decoded()>> m_queue; // guarded by m_queueMutex
    bool m_stopping = false;                           // guarded by m_queueMutex
    std::vector<std::thread> m_threads;
};

} // namespace korvane::internal
