#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace razorezi {

struct ZipMember {
    std::filesystem::path source;
    std::string name;  // components joined with "/"
};

// Appends the members for one selected location inside the share:
// - a file: one member named by its own name;
// - a folder: every file beneath it, top-down in the order the folder walk
//   meets them (a folder's own files before its subfolders), named by the
//   folder's own name, "/" and the path inside it. Dot-files are included,
//   links to files are followed when their target lies inside `share_root`,
//   links to folders are not entered, and pipes, sockets and devices are
//   left out (reading them could block or never end). Subfolders that
//   cannot be listed are skipped.
void collect_zip_members(const std::filesystem::path& location, const std::filesystem::path& share_root,
                         std::vector<ZipMember>& members);

}  // namespace razorezi

namespace razorezi {

// Writes the members, in order, as a complete ZIP archive into `fd` (an
// empty file). A member that outgrows the 32-bit fields while it is packed
// makes the archive start over with that member in ZIP64 form. Throws on
// any failure to read a member or write the archive.
void write_zip(int fd, const std::vector<ZipMember>& members);

}  // namespace razorezi
