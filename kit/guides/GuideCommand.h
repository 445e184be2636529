#pragma once

#include <string>

namespace korvane {

// One Terminal command of a guide step, with what the user should know about
// it. Identified by `text`.
struct GuideCommand {
    std::string text;           // the exact command line to type
    std::string explanation;    // what it does
    std::string expectedResult; // what the user sees when it works
    std::string ifItFails;      // what to do when the output differs
    bool changesFiles = false;  // it moves, creates or deletes something

    bool operator==(const GuideCommand&) const = default;
};

} // namespace korvane
