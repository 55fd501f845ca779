#pragma once

#include "access/access_mode.hpp"

namespace razorezi {

// What a route does with the share, as far as access is concerned. Each
// route of the route table says which of these it is.
enum class RouteUse {
    shell,    // the page shell and what it loads (assets, manifest, service worker)
    session,  // the PIN form that opens a visitor's session
    about,    // facts about the share itself (metadata, QR code, OPTIONS, upload capabilities)
    read,     // shows what the share holds: listing, downloads, thumbnails, ZIP
    upload,   // adds files: multipart uploads, resumable uploads that create or write
    manage,   // changes what is there: delete, new folder, rename, move
};

// What a mode makes of a route of that use.
enum class Permission {
    allowed,        // served
    needs_session,  // served to a visitor holding a session, else 401
    refused,        // 403 naming the mode
};

// The one table of what each mode allows.
Permission permission(AccessMode mode, RouteUse use);

}  // namespace razorezi
