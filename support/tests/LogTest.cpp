#include "support/Log.h"

#include "testing/LogCapture.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// A thread still running when the process exits (a detached scan winding
// down its cancelled walk) may log while the static destructors run: the
// child's thread logs on and on while its main thread leaves by exit(), and
// the child ends as exit() ends it, with nothing freed read.
TEST(LogTest, aThreadMayLogWhileTheProcessExits)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDERR_FILENO);
        static const Logger log("exiting");
        static std::atomic<bool> logging{false};
        std::thread([] {
            for (;;) {
                log.info("still logging");
                logging = true;
            }
        }).detach();
        while (!logging) {
            std::this_thread::yield();
        }
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

} // namespace
} // namespace korvane::log_test
