#include "app/place_in_share.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <vector>

#include "platform/path_text.hpp"
#include "uploads/upload_store.hpp"

namespace razorezi {

namespace {

// Bytes read from the file and written into the share at a time.
constexpr std::size_t COPY_CHUNK = 256 * 1024;

// The name as an upload sends it. Upload names cut at "/" and "\" into
// folders; a POSIX name may hold a "\", which here is part of the name.
std::string sent_name_of(const std::filesystem::path& file) {
    std::string name = platform::utf8_of(file.filename());
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

}  // namespace

Placed place_in_share(const Share& share, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {"", "Cannot read " + platform::utf8_of(file)};
    try {
        UploadStore store(share, UploadFolder{});
        store.begin_part(sent_name_of(file));
        std::vector<char> chunk(COPY_CHUNK);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (in.gcount() > 0) store.part_data({chunk.data(), static_cast<std::size_t>(in.gcount())});
        }
        if (in.bad()) {
            store.abandon_part();
            return {"", "Cannot read " + platform::utf8_of(file)};
        }
        store.end_part();
        return {store.saved().back(), ""};
    } catch (const std::exception& failure) {
        return {"", failure.what()};
    }
}

}  // namespace razorezi
