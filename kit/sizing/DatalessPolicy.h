#pragma once

// The process-wide switch that keeps cloud-only ("dataless") files from being
// downloaded when they are looked at.
//
// Linux file systems have no dataless files: nothing is ever materialised by
// reading a file's status, so there is nothing to switch off. The operation
// exists so that start-up and the scanner call it as the design has them do.

namespace korvane {

struct DatalessPolicy {
    // Does nothing on Linux (see above). Safe to call from any thread, any
    // number of times.
    static void preventMaterialization() {}
};

} // namespace korvane
