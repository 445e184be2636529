#include "services/PrivacyRedactor.h"

#include "paths/PathContext.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane::app {
namespace {

TEST(PrivacyRedactorTest, namesThisMachinesUserAndHost)
{
    const PrivacyRedactor redactor = PrivacyRedactor::current();
    EXPECT_EQ(redactor.homePath, PathContext::current().home);
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(redactor.userName, account->pw_name);
    if (redactor.fullUserName) {
        EXPECT_FALSE(redactor.fullUserName->empty());
        EXPECT_EQ(redactor.fullUserName->find(','), std::string::npos);
    }
    std::array<char, 256> host{};
    ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
    const std::string name(host.data());
    const std::string shortName = name.substr(0, name.find('.'));
    EXPECT_EQ(redactor.hostNames.front(), shortName);
    EXPECT_TRUE(std::ranges::count(redactor.hostNames, shortName + ".local"));
    EXPECT_TRUE(std::ranges::count(redactor.hostNames, name));
}

} // namespace
} // namespace korvane::app
