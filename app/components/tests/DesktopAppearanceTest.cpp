// The desktop's look asked of a settings portal on a bus of the test's own,
// a portal that holds its answers until the test gives them.

#include "../../entry/tests/PrivateBus.h"
#include "components/DesktopAppearance.h"
#include "testing/Patience.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace korvane::app::desktop_appearance_test {
namespace {

using korvane::testing::patienceMs;

// org.freedesktop.portal.Settings, answering nothing until answer().
class HeldPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit HeldPortal(QDBusConnection connection)
        : m_connection(std::move(connection))
    {
    }

    std::size_t asked() const { return m_asked.size(); }
    // Answers the question of `key` (and every later one of it) with `value`,
    // wrapped twice as the portal wraps it.
    void answer(const QString& key, const QVariant& value)
    {
        for (const auto& [asked, call] : m_asked)
            if (asked == key)
                m_connection.send(call.createReply(
                    QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
    }

public slots:
    QDBusVariant Read(const QString& space, const QString& key)
    {
        Q_UNUSED(space);
        setDelayedReply(true);
        m_asked.emplace_back(key, message());
        return {};
    }

private:
    QDBusConnection m_connection;
    std::vector<std::pair<QString, QDBusMessage>> m_asked;
};

// A settings portal on a bus of the test's own, and the desktop's look asked
// of it, its answers counted.
class DesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "no dbus-daemon";
        ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                              &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QObject::connect(&desktop, &DesktopAppearance::answered, [this] { ++answers; });
        desktop.ask(bus.connect());
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.asked() == 2; }, patienceMs))
            << "the portal was asked " << portal.asked() << " questions";
    }

    testing::PrivateBus bus;
    QDBusConnection portalSide = bus.connect();
    HeldPortal portal{portalSide};
    DesktopAppearance desktop;
    int answers = 0;
};

// Asking waits for nothing: both questions reach a portal that holds them,
// nothing is known meanwhile (the windows draw with the palette's lightness),
// and each answer is followed from the moment it comes. A second ask asks
// nothing.
TEST_F(DesktopAppearanceTest, asksWithoutWaitingAndFollowsEachAnswerOnceItComes)
{
    EXPECT_EQ(desktop.colorScheme(), std::nullopt);
    EXPECT_EQ(desktop.animationsEnabled(), std::nullopt);
    EXPECT_EQ(answers, 0);

    portal.answer(QStringLiteral("color-scheme"), QVariant::fromValue(1U));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, patienceMs));
    EXPECT_EQ(desktop.colorScheme(), 1);
    EXPECT_EQ(desktop.animationsEnabled(), std::nullopt);

    portal.answer(QStringLiteral("enable-animations"), QVariant(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, patienceMs));
    EXPECT_EQ(desktop.colorScheme(), 1);
    EXPECT_EQ(desktop.animationsEnabled(), false);

    desktop.ask(bus.connect());
    QTest::qWait(100);
    EXPECT_EQ(portal.asked(), 2u);
}

// A desktop without the settings (a value of another type) says nothing; the
// fallbacks stand.
TEST_F(DesktopAppearanceTest, aValueOfAnotherTypeSaysNothing)
{
    portal.answer(QStringLiteral("color-scheme"), QVariant(QStringLiteral("dark")));
    portal.answer(QStringLiteral("enable-animations"), QVariant::fromValue(1U));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, patienceMs));
    EXPECT_EQ(desktop.colorScheme(), std::nullopt);
    EXPECT_EQ(desktop.animationsEnabled(), std::nullopt);
}

} // namespace
} // namespace korvane::app::desktop_appearance_test

#include "DesktopAppearanceTest.moc"
