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
    m_batch.texts.append(json);
    m_batch.snapshotIDs.push_back(snapshotID);
    m_batch.ends.push_back(m_batch.texts.size());
    if (m_batch.snapshotIDs.size() >= m_batchRows) {
        submit(m_workers > 1);
    }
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

void MeasurementDecoder::submit(bool onWorker)
{
    m_submittedAny = true;
    if (!onWorker) {
        m_sink(decode(m_batch, m_pool));
        m_batch.clear();
        return;
    }
    if (m_inFlight.size() >= m_workers) {
        deliverOldest();
    }
    // Shared with the task, so that the batch is still here when no thread
    // can be had and the task never runs.
    auto batch = std::make_shared<Batch>(std::move(m_batch));
    std::future<Decoded> decoding;
    try {
        decoding = std::async(std::launch::async, [this, batch] {
            DecodedMeasurements result = decode(*batch, m_pool);
            return Decoded{std::move(result), std::move(*batch)};
        });
    } catch (const std::system_error&) {
        // Decoded here instead, after the batches before it.
        while (!m_inFlight.empty()) {
            deliverOldest();
        }
        m_sink(decode(*batch, m_pool));
        m_batch = std::move(*batch);
        m_batch.clear();
        return;
    }
    m_inFlight.push_back(std::move(decoding));
    if (m_spare.empty()) {
        m_batch = Batch{};
    } else {
        m_batch = std::move(m_spare.back());
        m_spare.pop_back();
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
        }
        // The rows of a snapshot come in recipe id order (the table's key),
        // so the end is the place to insert, in constant time.
        auto& measurements = decoded.runs.back().measurements;
        SharedText key = measurement->ruleID;
        measurements.insert_or_assign(measurements.end(), std::move(key), std::move(*measurement));
    }
    return decoded;
}

} // namespace korvane::internal
