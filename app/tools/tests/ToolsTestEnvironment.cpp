// One application object for the whole test executable; windows render
// offscreen (QT_QPA_PLATFORM=offscreen is set by the test runner).

#include "support/Localized.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tools-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) {
            new QApplication(argc, argv);
        }
    }
    void TearDown() override { delete qApp; }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
