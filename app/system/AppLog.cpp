#include "system/AppLog.h"

namespace korvane::app {

// Each made once, on first use, and kept for the process.
const Logger& appLog()
{
    static const Logger log("app");
    return log;
}

const Logger& scanLog()
{
    static const Logger log("scan");
    return log;
}

const Logger& cleanupLog()
{
    static const Logger log("cleanup");
    return log;
}

const Logger& persistenceLog()
{
    static const Logger log("persistence");
    return log;
}

const Logger& helperLog()
{
    static const Logger log("helper");
    return log;
}

} // namespace korvane::app
