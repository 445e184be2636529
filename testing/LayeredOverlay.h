#pragma once

// An overlay file system whose two layers lie on two file systems of their
// own, as a live session with persistence has them (a read-only image under
// a writable disk). With the kernel's default `xino=off`, an ordinary file
// then reports the device of the layer it comes from, while every folder
// reports the overlay's own: the shape that a check by device numbers takes
// for mounts inside the overlay.
//
//   <layers>/lower         a tmpfs: the lower layer, filled by `fillLower`
//                          before the overlay is mounted
//   <layers>/upper         a second tmpfs: upper/data (new and changed
//                          files) and upper/work (the overlay's own)
//   <target>               the overlay of upper/data over lower
//
// Made where mounts may be made: in the preparation of
// runWithPrivateMounts (testing/ChildProcess.h), so that it ends with the
// child.

#include <functional>
#include <string>

namespace korvane::testing {

// Mounts the layers and the overlay; false when any mount fails. `layers`
// and `target` are existing folders.
bool mountLayeredOverlay(const std::string& layers, const std::string& target,
                         const std::function<void(const std::string& lower)>& fillLower);

} // namespace korvane::testing
