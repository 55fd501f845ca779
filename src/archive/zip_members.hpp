#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "share/share.hpp"

namespace razorezi {

struct ZipMember {
    std::string source;      // share-relative path, opened through the share when packed
    std::string name;        // components joined with "/"
    std::uint64_t size = 0;  // as judged when listed; never more is packed
};

// Appends the members for one selected location inside the share:
// - a file: one member named by its own name;
// - a folder: every file beneath it, top-down in the order the folder walk
//   meets them (a folder's own files before its subfolders), named by the
//   folder's own name, "/" and the path inside it. Dot-files are included,
//   links to files are followed when their target lies inside the share,
//   links to folders are not entered, and pipes, sockets and devices are
//   left out (reading them could block or never end). Subfolders that
//   cannot be listed are skipped.
void collect_zip_members(const Share& share, const Location& selected, std::vector<ZipMember>& members);

// Writes the members, in order, as a complete ZIP archive into `fd` (an
// empty file), each opened through the share as it is packed. A member whose
// path has nothing left at it (deleted since it was listed) is skipped; one
// that cannot be read fails the archive. A file that has grown since it was
// listed is packed up to the size it had then (what it held when the
// archive's size was judged), so the archive never outgrows that judgement;
// a file that shrank is packed as it is read. Throws on any failure.
void write_zip(platform::NativeFile fd, const Share& share, const std::vector<ZipMember>& members);

}  // namespace razorezi
