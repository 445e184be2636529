// The steps of the start that belong to the clean-up code, in their simplest
// complete form: each keeps the state it is given and starts nothing. The
// full bodies replace these, one function at a time.

#include "model/AppModel.h"

namespace korvane::app {

QCoro::Task<> AppModel::recordApplicationsTotal(std::int64_t /*bytes*/)
{
    co_return;
}

} // namespace korvane::app
