#pragma once

#include <string_view>

namespace razorezi {

// The hidden folder at the share folder's top where resumable uploads keep
// their bytes until they are complete. It lies on the share's own volume so
// that a finished upload moves into place by a rename, never a copy. The
// share does not count it as its own: no path a client sends reaches it
// (see ShareWalk), so nothing in it is listed, downloaded, thumbnailed,
// packed or removed through the share.
inline constexpr std::string_view STAGING_FOLDER = ".razorezi-incoming";

}  // namespace razorezi
