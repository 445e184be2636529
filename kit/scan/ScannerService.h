#pragma once

// The one entry through which a scan of the startup disk runs. The live form
// is FileSystemScanner; the demo world puts its simulated scanner behind the
// same interface.

#include "records/ScanRequest.h"
#include "records/ScanUpdate.h"
#include "support/Channel.h"

namespace korvane {

class ScannerService {
public:
    virtual ~ScannerService() = default;

    // Starts a scan of `request` on a thread of its own and returns at once
    // the stream of its updates: progress elements, then exactly one finished
    // element with the result, after which the stream finishes. A failed scan
    // ends the stream with its error instead (CancellationError for a
    // cancelled one) and sends no finished element.
    //
    // The consumer cancels the scan with the channel's cancel(), by
    // requesting the stop token it passes to receive(), or by dropping the
    // stream; nothing is sent after that, and the scan stops at its next
    // check. What was sent before the cancel is still received (a result
    // the scan delivered right before a stop is not lost). Never fails
    // itself: a scan that cannot even start ends the stream with that error.
    virtual Channel<ScanUpdate> scan(ScanRequest request) const = 0;

protected:
    ScannerService() = default;
    ScannerService(const ScannerService&) = default;
    ScannerService& operator=(const ScannerService&) = default;
};

} // namespace korvane
