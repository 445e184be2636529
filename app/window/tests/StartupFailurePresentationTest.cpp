#include "window/StartupFailurePresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::startup_failure_presentation_test {
namespace {

TEST(StartupFailurePresentationTest, textsByError)
{
    struct Case {
        std::optional<StartupError> error;
        std::string headline;
        bool moveAside;
    };
    const Case cases[] = {
        {std::nullopt, "Korvane couldn't start", false},
        {StartupError::recipes("bad JSON"), "Korvane's recipes are damaged", false},
        {StartupError::history("file is not a database", "/home/al/.local/share/Korvane/h.sqlite"),
         "Korvane couldn't open its history", true},
        {StartupError::history("earlier folder 13", "/home/al/.local/share/Korvane/h.sqlite",
                               false),
         "Korvane couldn't open its history", false},
        {StartupError::other("no demo"), "Korvane couldn't start", false},
    };
    for (const auto& c : cases) {
        const auto p = StartupFailurePresentation::make(c.error, "/home/al");
        EXPECT_EQ(p.headline, c.headline);
        EXPECT_EQ(p.offersMoveAside, c.moveAside);
        EXPECT_FALSE(p.explanation.empty());
    }
    EXPECT_EQ(StartupFailurePresentation::make(std::nullopt, "/home/al").details, "Unknown error");
}

TEST(StartupFailurePresentationTest, detailsAndCopyWriteTheHomeAsTilde)
{
    const auto error = StartupError::history("unable to open /home/al/x",
                                             "/home/al/.local/share/Korvane/h.sqlite");
    const auto p = StartupFailurePresentation::make(error, "/home/al/");
    EXPECT_EQ(p.details,
              "Korvane couldn't open its history at ~/.local/share/Korvane/h.sqlite: unable to "
              "open ~/x");
    EXPECT_EQ(
        StartupFailurePresentation::copyText(error, "1.2", std::nullopt, "Debian 12", "/home/al"),
        "Korvane 1.2 (?) on Debian 12\n" + p.details);
    EXPECT_EQ(StartupFailurePresentation::copyText(std::nullopt, std::nullopt, "7", "Debian 12",
                                                   "/home/al"),
              "Korvane ? (7) on Debian 12\nUnknown error");
}

TEST(StartupFailurePresentationTest, homeReplacementStopsAtNameBoundaries)
{
    EXPECT_EQ(replacingHome("/home/al", "/home/al"), "~");
    EXPECT_EQ(replacingHome("at /home/al: x and /home/al/y.", "/home/al"), "at ~: x and ~/y.");
    EXPECT_EQ(replacingHome("/home/alice/x", "/home/al"), "/home/alice/x");
    EXPECT_EQ(replacingHome("/home/al.old/x", "/home/al"), "/home/al.old/x");
    EXPECT_EQ(replacingHome("/home/al.", "/home/al"), "~.");
    EXPECT_EQ(replacingHome("/x", "/"), "/x");
    EXPECT_EQ(replacingHome("/x", ""), "/x");
}

} // namespace
} // namespace korvane::app::startup_failure_presentation_test
