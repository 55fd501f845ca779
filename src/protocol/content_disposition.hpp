#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// The "Content-Disposition" value for sending the file at the share-relative
// `path` (UTF-8) as an attachment, under its own name (the last component:
// "photos/a.jpg" is sent as attachment; filename="a.jpg"), so that a browser
// saves it as that name. Control characters and '"' become "_" so the value
// cannot be broken out of. A name within ISO-8859-1 travels as its
// ISO-8859-1 bytes; any other name gets an ASCII fallback ("_" for each
// character beyond ASCII) followed by filename*=UTF-8''<percent-encoded name>.
std::string attachment_disposition(std::string_view path);

}  // namespace razorezi
