#include "support/Log.h"

#include "testing/LogCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::log_test {
namespace {

// Loggers are usually namespace-scope constants, made before anything
// redirects the messages.
const Logger earlyLogger("store");

class DebugSwitch {
public:
    explicit DebugSwitch(bool on) { setDebugLogging(on); }
    ~DebugSwitch() { setDebugLogging(false); }
};

TEST(LogTest, messagesCarryTheirCategoryAndLevel)
{
    testing::LogCapture capture;
    const Logger scan("scan");
    scan.info("Scan {} finished in {:.1f}s", "quick", 2.31);
    earlyLogger.warning("Saving {} failed: {}", "snapshot", "disk full");
    scan.error("{} recipes failed", 3);

    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "info [scan] Scan quick finished in 2.3s",
                                   "warning [store] Saving snapshot failed: disk full",
                                   "error [scan] 3 recipes failed",
                               }));
}

TEST(LogTest, privateTextsAndDebugMessagesNeedTheDebugSwitch)
{
    const std::string path = "/home/ana/Tax return \xFF.pdf";
    {
        SCOPED_TRACE("switch off");
        testing::LogCapture capture;
        const Logger log("cleanup");
        log.info("Moved {} to the Trash", privateText(path));
        log.debug("Looked at {}", privateText(path));
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"info [cleanup] Moved <private> to the Trash"}));
    }
    {
        SCOPED_TRACE("switch on");
        DebugSwitch debug(true);
        testing::LogCapture capture;
        const Logger log("cleanup");
        log.info("Moved {} to the Trash", privateText(path));
        log.debug("Looked at {}", privateText(path));
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                       "info [cleanup] Moved /home/ana/Tax return \xEF\xBF\xBD.pdf "
                                       "to the Trash",
                                       "debug [cleanup] Looked at /home/ana/Tax return "
                                       "\xEF\xBF\xBD.pdf",
                                   }));
    }
}

} // namespace
} // namespace korvane::log_test
