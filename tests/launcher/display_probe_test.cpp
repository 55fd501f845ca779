// Which platform the plugin opens windows on, decided before QApplication
// exists (it aborts the process on a platform that cannot start).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "launcher/display_probe.hpp"

namespace razorezi::testing {
namespace {

// Sets or clears the display variables for one case and restores them after.
class DisplayEnvironment {
public:
    DisplayEnvironment(const char* qpa, const char* display, const char* wayland) {
        for (const char* name : NAMES) saved_.emplace_back(name, read(name));
        apply("QT_QPA_PLATFORM", qpa);
        apply("DISPLAY", display);
        apply("WAYLAND_DISPLAY", wayland);
    }
    ~DisplayEnvironment() {
        for (const auto& [name, value] : saved_) apply(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    static constexpr const char* NAMES[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    static std::optional<std::string> read(const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    }
    static void apply(const char* name, const char* value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DisplayProbe, ChoosesOnlyAPlatformThatCanStart) {
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"offscreen", nullptr, nullptr, "offscreen"},
        {"minimal", nullptr, nullptr, "minimal"},
        {"offscreen:fontengine=freetype", nullptr, nullptr, "offscreen"},
        {"no-such-platform", nullptr, nullptr, std::nullopt},
        {"no-such-platform;offscreen", nullptr, nullptr, "offscreen"},
        {"", nullptr, nullptr, std::nullopt},
        // Nothing listens on these: the probe must decline before Qt aborts.
        {nullptr, ":87", nullptr, std::nullopt},
        {"xcb", ":87", nullptr, std::nullopt},
        {nullptr, nullptr, "/nonexistent/wayland-socket", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        DisplayEnvironment environment(c.qpa, c.display, c.wayland);
        EXPECT_EQ(launcher::usable_platform(), c.chosen)
            << "QT_QPA_PLATFORM=" << (c.qpa ? c.qpa : "(unset)") << " DISPLAY=" << (c.display ? c.display : "(unset)")
            << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)");
    }
}

}  // namespace
}  // namespace razorezi::testing
