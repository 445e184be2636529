#pragma once

// An account of the system made for a test run, with the system's own tools
// (useradd, groupadd, usermod, userdel, groupdel), for tests that need a
// person other than root on a machine that has none to lend. Root only.
//
// The account is a system account named "korvane-test-<pid>-<n>" with a
// group of the same name and a home folder of its own in a fresh root-owned
// folder under /tmp; optionally it also belongs to a second group,
// "<name>-extra". Everything goes away with the object, in the process that
// made it only: a forked child that ends its copy leaves the account alone.
//
// A process that dies before it can remove its accounts (killed at a
// time-out, aborted by a sanitizer) leaves them behind; each making first
// removes the accounts of processes that no longer run.

#include "testing/ChildProcess.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace korvane::testing {

class TestAccount {
public:
    // Makes an account; with `secondaryGroup` it is also made a member of a
    // fresh group besides its own. The error says which tool failed and what
    // it wrote.
    static std::expected<std::unique_ptr<TestAccount>, std::string> make(bool secondaryGroup);

    ~TestAccount();
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    const std::string& name() const { return m_name; }
    const SpareAccount& account() const { return m_account; }
    // The second group's name, when the account was made with one.
    const std::optional<std::string>& secondaryGroup() const { return m_secondaryGroup; }

private:
    TestAccount() = default;

    std::string m_name;
    SpareAccount m_account;
    std::optional<std::string> m_secondaryGroup;
    std::string m_folder; // the root-owned folder holding the home
    pid_t m_maker = -1;   // the process that made it, the only one to remove it
};

// Whether the tests should make their account even where the system has one
// to lend: KORVANE_TEST_MAKE_ACCOUNT=1, so that the made-account road runs on
// every machine.
bool accountMakingForced();

// An account made once for this test process and removed when it exits.
// Call it from the test process itself, never first from a forked child.
std::expected<SpareAccount, std::string> accountForThisRun();

} // namespace korvane::testing
