/*
 * Drives ProbeDisplay through the variables that choose a display: each case sets DISPLAY,
 * WAYLAND_DISPLAY and QT_QPA_PLATFORM through ProbeWith and checks the DisplayKind returned. A
 * listening Unix socket stands where a Wayland compositor would be. A dead or silent X display
 * covers servers that cannot answer, and a private Xvfb covers one that can. The silent case also
 * bounds how long the probe may take.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/test_labels.h"
#include "support/test_support.h"
#include "support/unix_socket.h"
#include "support/x_display.h"

namespace qv::platform {
namespace {

using test::ScopedEnv;

// One value per variable; std::nullopt and an empty string are kept apart, and the first two cases
// expect None from both.
struct Environment {
    std::optional<std::string> display, wayland, platform;
};

// The three overrides live only as long as this call, so one case's variables do not reach the
// next.
DisplayKind ProbeWith(const Environment& e) {
    ScopedEnv display("DISPLAY", e.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", e.wayland);
    ScopedEnv platform("QT_QPA_PLATFORM", e.platform);
    return ProbeDisplay();
}

TEST(ProbeDisplay, FollowsTheToolkitsChoiceAndOpensTheDisplay) {
    test::TempDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    // Listens where a Wayland compositor would; the probe only connects.
    test::UnixSocketServer compositor(runtime / "wayland-qv", {}, 0);
    ASSERT_TRUE(compositor.Listening());
    const std::string dead = test::DeadXDisplay();

    struct Case {
        Environment env;
        DisplayKind expected;
    };
    // Read together, these cases say the following. With no platform given, a live Wayland socket
    // wins over a dead X display. "xcb" alone ignores that socket, while "xcb;wayland" reaches it.
    // offscreen and minimal give Invisible, even with options after a colon or behind "xcb;".
    // "vnc" counts as Visible with no display at all.
    const Case cases[] = {
        {{std::nullopt, std::nullopt, std::nullopt}, DisplayKind::None},
        {{"", "", ""}, DisplayKind::None},
        {{dead, std::nullopt, std::nullopt}, DisplayKind::None},
        {{dead, std::nullopt, "xcb"}, DisplayKind::None},
        {{std::nullopt, "wayland-absent", std::nullopt}, DisplayKind::None},
        {{std::nullopt, "wayland-qv", std::nullopt}, DisplayKind::Visible},
        {{dead, "wayland-qv", std::nullopt}, DisplayKind::Visible},
        {{dead, "wayland-qv", "xcb"}, DisplayKind::None},
        {{dead, "wayland-qv", "xcb;wayland"}, DisplayKind::Visible},
        {{std::nullopt, "wayland-qv", "wayland-egl"}, DisplayKind::Visible},
        {{dead, std::nullopt, "offscreen"}, DisplayKind::Invisible},
        {{std::nullopt, std::nullopt, "minimal"}, DisplayKind::Invisible},
        {{std::nullopt, std::nullopt, "offscreen:fontconfig"}, DisplayKind::Invisible},
        {{dead, std::nullopt, "xcb;offscreen"}, DisplayKind::Invisible},
        {{std::nullopt, std::nullopt, "vnc"}, DisplayKind::Visible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.display.value_or("-") + " " + c.env.wayland.value_or("-") + " " +
                     c.env.platform.value_or("-"));
        EXPECT_EQ(ProbeWith(c.env), c.expected);
    }
}

TEST(ProbeDisplay, AnXServerThatNeverAnswersIsNoDisplayWithinItsBound) {
    test::SilentXDisplay silent;
    if (silent.Display().empty()) GTEST_SKIP() << "no socket can be made in /tmp/.X11-unix";
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    for (const std::optional<std::string>& platform :
         {std::optional<std::string>(), std::optional<std::string>("xcb")}) {
        const auto start = std::chrono::steady_clock::now();
        // Both with no platform and with "xcb" the silent server must give None, and the probe
        // must come back within eight seconds rather than wait on an answer that never comes.
        EXPECT_EQ(ProbeWith({silent.Display(), std::nullopt, platform}), DisplayKind::None);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

// An X server that answers: a private Xvfb.
QV_TEST_LABELS(ProbeDisplay, AnXServerThatAnswersIsVisible, kXvfb);

TEST(ProbeDisplay, AnXServerThatAnswersIsVisible) {
    test::PrivateXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(ProbeWith({server.Display(), std::nullopt, std::nullopt}), DisplayKind::Visible);
    EXPECT_EQ(ProbeWith({server.Display(), std::nullopt, "xcb"}), DisplayKind::Visible);
    EXPECT_EQ(ProbeWith({server.Display(), std::nullopt, "offscreen"}), DisplayKind::Invisible);
}

}  // namespace
}  // namespace qv::platform
