#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// The "Content-Disposition" value for sending `name` (UTF-8) as an attachment:
// attachment; filename="name". Control characters, '"' and '\' become "_" so
// the value cannot be broken out of. A name within ISO-8859-1 travels as its
// ISO-8859-1 bytes; any other name gets an ASCII fallback ("_" for each
// character beyond ASCII) followed by filename*=UTF-8''<percent-encoded name>.
std::string attachment_disposition(std::string_view name);

}  // namespace razorezi
