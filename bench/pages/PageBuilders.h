#pragma once

// The table of the builders each page calls on repaint, timed by
// korvane-bench-pages. A page adds its own file beside this one with
//
//   const bool registered = registerPageBuilders("name", {{"builder", run}, ...});
//
// where each `run` calls one builder of the model (or a presentation over it)
// on the generated history; the driver makes the model look changed before
// every timed call, so a memoised builder is timed making its value.

#include "model/AppModel.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::bench {

struct PageBuilder {
    std::string name;
    std::function<void(app::AppModel& model)> run;
};

struct PageBuilders {
    std::string page;
    std::vector<PageBuilder> builders;
};

bool registerPageBuilders(std::string page, std::vector<PageBuilder> builders);
const std::vector<PageBuilders>& registeredPageBuilders();

// Keeps the optimiser from dropping a result.
template <class T> void keep(const T& value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

} // namespace korvane::bench
