#include "store/internal/MeasurementDecoder.h"

#include "store/internal/CanonicalMeasurement.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace korvane::internal {

MeasurementDecoder::MeasurementDecoder(Sink sink, unsigned workers, std::size_t batchRows)
    : m_sink(std::move(sink))
    , m_workers(workers)
    , m_batchRows(std::max<std::size_t>(batchRows, 1))
{
}

unsigned MeasurementDecoder::defaultWorkers()
{
    return std::min(6u, std::thread::hardware_concurrency());
}

void MeasurementDecoder::add(std::int64_t snapshotID, std::string_view json)
{
    // A full batch ends where a snapshot's rows end, so that the snapshot's
    // measurements are decoded together into one allocation of their size
    // instead of being joined from several batches; a snapshot of very many rows is
    // still cut, so that a batch's texts stay small.
    const std::size_t rows = m_batch.snapshotIDs.size();
    if (rows >= m_batchRows &&
        (snapshotID != m_batch.snapshotIDs.back() || rows >= m_batchRows * maxBatchGrowth)) {
        submit(m_workers > 1);
    }
    m_batch.texts.append(json);
    m_batch.snapshotIDs.push_back(snapshotID);
    m_batch.ends.push_back(m_batch.texts.size());
}

void MeasurementDecoder::finish()
{
    if (!m_batch.snapshotIDs.empty()) {
        // A read that fits in one batch stays on this thread: a worker would
        // cost more than it saves.
        submit(m_submittedAny && m_workers > 1);
    }
    while (!m_inFlight.empty()) {
        deliverOldest();
    }
}

MeasurementDecoder::~MeasurementDecoder()
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void MeasurementDecoder::submit(bool onWorker)
{
    m_submittedAny = true;
    if (onWorker && m_inFlight.size() >= m_workers) {
        deliverOldest();
    }
    if (!onWorker || !haveWorker()) {
        // Decoded here, after the batches before it.
        while (!m_inFlight.empty()) {
            deliverOldest();
        }
        m_sink(decode(m_batch, m_pool));
        m_batch.clear();
        return;
    }
    // Shared with the task, so that the batch is still here when the task
    // never runs.
    auto batch = std::make_shared<Batch>(std::move(m_batch));
    std::packaged_task<Decoded()> task([this, batch] {
        DecodedMeasurements result = decode(*batch, m_pool);
        return Decoded{std::move(result), std::move(*batch)};
    });
    m_inFlight.push_back(task.get_future());
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(task));
    }
    m_queueChanged.notify_one();
    if (m_spare.empty()) {
        m_batch = Batch{};
    } else {
        m_batch = std::move(m_spare.back());
        m_spare.pop_back();
    }
}

bool MeasurementDecoder::haveWorker()
{
    if (m_threads.size() <= m_inFlight.size() && m_threads.size() < m_workers) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The workers there are share the batches.
        }
    }
    return !m_threads.empty();
}

void MeasurementDecoder::work()
{
    for (;;) {
        std::packaged_task<Decoded()> task;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}

void MeasurementDecoder::deliverOldest()
{
    Decoded decoded = m_inFlight.front().get();
    m_inFlight.pop_front();
    decoded.batch.clear();
    m_spare.push_back(std::move(decoded.batch));
    m_sink(std::move(decoded.result));
}

void MeasurementDecoder::Batch::clear()
{
    texts.clear();
    snapshotIDs.clear();
    ends.clear();
}

DecodedMeasurements MeasurementDecoder::decode(const Batch& batch, SharedTextPool& pool)
{
    DecodedMeasurements decoded;
    const std::string_view texts = batch.texts;
    std::size_t begin = 0;
    for (std::size_t row = 0; row < batch.snapshotIDs.size(); ++row) {
        const std::int64_t id = batch.snapshotIDs[row];
        const std::string_view json = texts.substr(begin, batch.ends[row] - begin);
        begin = batch.ends[row];
        auto measurement = decodeMeasurement(json, &pool);
        if (!measurement) {
            decoded.failures.push_back({id, std::move(measurement.error())});
            continue;
        }
        if (decoded.runs.empty() || decoded.runs.back().snapshotID != id) {
            decoded.runs.push_back({id, {}});
            // Room for the run's rows at once: a snapshot's measurements are
            // one allocation of their size, never one grown by doubling.
            const auto& ids = batch.snapshotIDs;
            const auto runEnd = std::find_if(ids.begin() + static_cast<std::ptrdiff_t>(row),
                                             ids.end(), [id](std::int64_t other) { return other != id; });
            decoded.runs.back().measurements.reserve(
                static_cast<std::size_t>(runEnd - ids.begin()) - row);
        }
        // The rows of a snapshot come in recipe id order (the table's key),
        // so the end is the place to insert, in constant time.
        // The key shares the measurement's own id.
        auto& measurements = decoded.runs.back().measurements;
        measurements.insert_or_assign(measurements.end(), measurement->ruleID,
                                      std::move(*measurement));
    }
    return decoded;
}

} // namespace korvane::internal
