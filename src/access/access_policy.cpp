#include "access/access_policy.hpp"

namespace razorezi {

namespace {

constexpr Permission Y = Permission::allowed;
constexpr Permission S = Permission::needs_session;
constexpr Permission N = Permission::refused;

// Rows: shell, session, about, read, upload, manage. Columns: full, view, dropbox, pin.
// Indexed by the enumerators' values, which the two checks below hold in step.
static_assert(static_cast<int>(RouteUse::manage) == 5 && static_cast<int>(RouteUse::shell) == 0);
static_assert(static_cast<int>(AccessMode::pin) == 3 && static_cast<int>(AccessMode::full) == 0);
constexpr Permission TABLE[6][4] = {
    {Y, Y, Y, Y},  // shell: every mode shows the page
    {N, N, N, Y},  // session: only the pin mode has sessions to open
    {Y, Y, Y, S},  // about
    {Y, Y, N, S},  // read: a drop box shows nothing of the share
    {Y, N, Y, S},  // upload: a view share takes nothing in
    {Y, N, N, S},  // manage: the PIN is still asked for on each change
};

}  // namespace

Permission permission(AccessMode mode, RouteUse use) {
    return TABLE[static_cast<int>(use)][static_cast<int>(mode)];
}

}  // namespace razorezi
