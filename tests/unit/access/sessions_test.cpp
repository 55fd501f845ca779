/*
 * Opens sessions on a Sessions object and asks whether it holds their tokens, then checks the
 * cookie that carries a token between browser and server. Age is driven by a clock handed in from
 * the test, so nothing waits for real hours. The cookie tests go from picking one value out of a
 * header to deciding whether a whole header names an open session.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "access/session_cookie.hpp"
#include "access/sessions.hpp"
#include "text/cookie_header.hpp"

namespace razorezi {
namespace {

TEST(Sessions, TokensAreFreshHexAndKnownOnlyToTheirRun) {
    Sessions run;
    Sessions other_run;
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto token = run.open();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->size(), 32u);
        EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_TRUE(seen.insert(*token).second);
        EXPECT_TRUE(run.holds(*token));
        EXPECT_FALSE(other_run.holds(*token));
    }
    EXPECT_FALSE(run.holds(""));
    // This has the right length and alphabet but was never handed out, so shape alone must not be
    // enough.
    EXPECT_FALSE(run.holds(std::string(32, '0')));
}

TEST(Sessions, ASessionEndsAfterTwelveHours) {
    // The clock lambda holds this variable by reference, so moving it is what ages the session.
    Sessions::TimePoint now{};
    Sessions run([&] { return now; });
    const auto token = run.open();
    ASSERT_TRUE(token);
    now += SESSION_LIFETIME - std::chrono::seconds(1);
    EXPECT_TRUE(run.holds(*token));
    // At exactly the lifetime the session is over: the bound is exclusive.
    now += std::chrono::seconds(1);
    EXPECT_FALSE(run.holds(*token));
}

TEST(Sessions, TheOldestIsForgottenPastTheLimit) {
    Sessions run;
    const auto first = run.open();
    // Counting from 1 includes the session already opened, so the store is exactly full here and
    // the next open pushes out the first.
    for (std::size_t i = 1; i < MAX_SESSIONS; ++i) ASSERT_TRUE(run.open());
    EXPECT_TRUE(run.holds(*first));
    const auto last = run.open();
    EXPECT_EQ(run.size(), MAX_SESSIONS);
    EXPECT_FALSE(run.holds(*first));
    EXPECT_TRUE(run.holds(*last));
}

TEST(CookieHeader, FindsTheNamedCookieAmongOthers) {
    struct Case {
        const char* header;
        std::optional<std::string_view> value;
    };
    // The name must match whole, and blanks around name and value are dropped. A name without "="
    // gives nothing, while "razorezi_session=" gives a value that is empty.
    const Case cases[] = {
        {"razorezi_session=abc", "abc"},
        {"a=1; razorezi_session=abc; b=2", "abc"},
        {"a=1;razorezi_session = abc ;b=2", "abc"},
        {"xrazorezi_session=abc", std::nullopt},
        {"razorezi_session", std::nullopt},
        {"", std::nullopt},
        {"razorezi_session=", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cookie_value(c.header, SESSION_COOKIE), c.value) << c.header;
}

TEST(SessionCookie, CarriesItsAttributesAndSecureOnlyOverHttps) {
    EXPECT_EQ(session_cookie("tok", false), "razorezi_session=tok; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict");
    EXPECT_EQ(session_cookie("tok", true),
              "razorezi_session=tok; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict; Secure");
    Sessions run;
    const auto token = run.open();
    EXPECT_TRUE(cookie_holds_session("x=1; razorezi_session=" + *token, run));
    EXPECT_FALSE(cookie_holds_session("razorezi_session_other=" + *token, run));
}

}  // namespace
}  // namespace razorezi
