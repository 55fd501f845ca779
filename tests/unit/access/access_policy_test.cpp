/*
 * Checks who may do what in a share from two sides: the table that maps an access mode and a
 * route's use to a permission, and the route table that gives each method and path its use. The
 * two meet in a walk over all routes, so a route added later is held to the same rules without
 * being listed here. The last test covers reading access modes from text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "access/access_mode.hpp"
#include "access/access_policy.hpp"
#include "http/routes.hpp"

namespace razorezi {
namespace {

// Short names keep the table below readable as a grid: open, open once a session exists, and
// closed.
constexpr auto Y = Permission::allowed;
constexpr auto S = Permission::needs_session;
constexpr auto N = Permission::refused;

TEST(AccessPolicy, EachModeAllowsWhatItPromises) {
    struct Row {
        RouteUse use;
        Permission full, view, dropbox, pin;
    };
    // Each row gives the answers for full, view, dropbox and pin in that order. Upload, for
    // example, reads Y, N, Y, S: open in full and dropbox, refused in view, and behind a session
    // in pin.
    const Row rows[] = {
        {RouteUse::shell, Y, Y, Y, Y},   {RouteUse::session, N, N, N, Y}, {RouteUse::about, Y, Y, Y, S},
        {RouteUse::read, Y, Y, N, S},    {RouteUse::upload, Y, N, Y, S},  {RouteUse::manage, Y, N, N, S},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.use));
        EXPECT_EQ(permission(AccessMode::full, row.use), row.full);
        EXPECT_EQ(permission(AccessMode::view, row.use), row.view);
        EXPECT_EQ(permission(AccessMode::dropbox, row.use), row.dropbox);
        EXPECT_EQ(permission(AccessMode::pin, row.use), row.pin);
    }
}

TEST(AccessPolicy, RoutesSayWhatTheyDo) {
    struct Expected {
        const char* method;
        const char* path;
        RouteUse use;
    };
    // The use follows the effect, not the HTTP method: POST /dl-bulk only reads, and HEAD on an
    // upload is "about", which stays open in a drop box where "read" is refused.
    const Expected cases[] = {
        {"GET", "/", RouteUse::shell},           {"GET", "/manifest.json", RouteUse::shell},
        {"GET", "/api/files", RouteUse::read},   {"GET", "/dl/a.txt", RouteUse::read},
        {"GET", "/thumb/a.jpg", RouteUse::read}, {"GET", "/dl-bulk", RouteUse::read},
        {"POST", "/dl-bulk", RouteUse::read},    {"POST", "/upload", RouteUse::upload},
        {"POST", "/api/tus/", RouteUse::upload}, {"PATCH", "/api/tus/x", RouteUse::upload},
        {"DELETE", "/api/tus/x", RouteUse::upload}, {"HEAD", "/api/tus/x", RouteUse::about},
        {"POST", "/delete", RouteUse::manage},   {"POST", "/api/bulk-delete", RouteUse::manage},
        {"POST", "/api/mkdir", RouteUse::manage}, {"POST", "/api/rename", RouteUse::manage},
        {"POST", "/api/move", RouteUse::manage}, {"POST", "/api/session", RouteUse::session},
        {"GET", "/api/meta", RouteUse::about},   {"OPTIONS", "/", RouteUse::about},
        {"GET", "/api/text", RouteUse::read},    {"POST", "/api/text", RouteUse::upload},
        {"POST", "/api/text/clear", RouteUse::manage}, {"DELETE", "/api/text/7", RouteUse::manage},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(std::string(expected.method) + " " + expected.path);
        const auto found = find_route(expected.method, expected.path);
        // Has to be an ASSERT, since the next line dereferences the result; a missing route
        // therefore ends the whole test.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->route->use, expected.use);
    }
}

// What a drop box or a view share refuses is every route that shows or
// changes the share: no route of the table that writes is open in view.
TEST(AccessPolicy, NoWritingRouteIsOpenInViewNorAnyReadingOneInADropBox) {
    // Counted so that the walk cannot pass on an empty table, and so that adding a writing route
    // means updating the figure below.
    int writing = 0;
    for (const Route* route : all_routes()) {
        if (route->use == RouteUse::upload || route->use == RouteUse::manage) {
            ++writing;
            EXPECT_EQ(permission(AccessMode::view, route->use), Permission::refused) << route->path;
        }
        if (route->use == RouteUse::read) {
            EXPECT_EQ(permission(AccessMode::dropbox, route->use), Permission::refused) << route->path;
        }
        // The shell and the session route are left out because pin mode opens both without a
        // session; otherwise nobody could get as far as entering a PIN.
        if (route->use != RouteUse::shell && route->use != RouteUse::session) {
            EXPECT_NE(permission(AccessMode::pin, route->use), Permission::allowed) << route->path;
        }
    }
    // upload; tus creation (2 paths), PATCH, DELETE; delete, bulk delete, mkdir, rename, move;
    // a text posted, removed, the board cleared
    EXPECT_EQ(writing, 13);
}

TEST(AccessMode, NamesReadBackAndOthersAreRefused) {
    for (const AccessMode mode : ALL_ACCESS_MODES) {
        EXPECT_EQ(parse_access_mode(access_mode_name(mode)), mode);
        EXPECT_FALSE(access_mode_summary(mode).empty());
    }
    // Letter case and surrounding blanks are ignored, but the rest must be one whole name: "vie"
    // is too short, "pins" too long and "full,view" is two.
    EXPECT_EQ(parse_access_mode(" DropBox\t"), AccessMode::dropbox);
    for (const char* other : {"", " ", "readonly", "full,view", "pins", "vie"}) EXPECT_FALSE(parse_access_mode(other)) << other;
}

}  // namespace
}  // namespace razorezi
