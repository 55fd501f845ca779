#include "archive/bulk_archive.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/entry_status.hpp"
#include "archive/zip_writer.hpp"

namespace razorezi {

namespace {

struct Judged {
    std::uint64_t content = 0;
    std::uint64_t names = 0;
};

// What the members hold and are named, added up without overflow (a
// sparse file can claim exabytes).
Judged judge(const std::vector<ZipMember>& members) {
    Judged judged;
    for (const auto& member : members) {
        if (__builtin_add_overflow(judged.content, member.size, &judged.content)) judged.content = UINT64_MAX;
        judged.names += member.name.size();
    }
    return judged;
}

std::uint64_t file_size(platform::NativeFile fd) {
    platform::EntryStatus status;
    if (const int error = platform::status_of(fd, status); error != 0)
        throw std::system_error(error, std::generic_category(), "stat");
    return status.size;
}

}  // namespace

BuiltArchive::BuiltArchive(ArchiveBudget::Reservation space, TempFile file, std::uint64_t size)
    : space_(std::move(space)), file_(std::move(file)), size_(size) {}

ArchiveResult build_archive(const Share& share, const std::vector<ZipMember>& members, ArchiveBudget& budget) {
    const Judged judged = judge(members);
    auto reserved = budget.reserve(judged.content, zip_size_bound(judged.content, members.size(), judged.names));
    if (auto* refusal = std::get_if<ArchiveRefusal>(&reserved)) return std::move(*refusal);
    auto space = std::get<ArchiveBudget::Reservation>(std::move(reserved));
    TempFile file(".zip");
    write_zip(file.fd(), share, members);
    const std::uint64_t size = file_size(file.fd());
    // While it is sent, the archive holds what its file takes, not its bound.
    space.shrink_to(size);
    return BuiltArchive(std::move(space), std::move(file), size);
}

}  // namespace razorezi
