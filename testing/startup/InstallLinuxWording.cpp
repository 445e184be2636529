// Compiled into every test executable that links the testing library (an
// interface source, so no linker can drop it): the tests see the texts as the
// programs show them on Linux, the same wording both programs install at start.
// A test that needs the design's own texts, or another wording, installs its
// own with installTextWording() and puts this one back.

#include "support/LinuxWording.h"

#include <cstdio>
#include <cstdlib>

namespace korvane::testing_startup {
namespace {

[[maybe_unused]] const bool linuxWordingInstalled = [] {
    if (auto installed = installLinuxWording(); !installed) {
        std::fprintf(stderr, "The Linux wording cannot be read: %s\n",
                     installed.error().description().c_str());
        std::abort();
    }
    return true;
}();

} // namespace
} // namespace korvane::testing_startup
