#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_budget.hpp"
#include "share/share.hpp"
#include "archive/temp_file.hpp"
#include "archive/zip_members.hpp"
#include "text/result.hpp"

namespace razorezi {

// A finished archive in its temporary file, holding its share of the
// budget for as long as the file exists: dropping it removes the file, then
// gives the share back. Move-only; a reply that sends it keeps it alive
// until its last byte has gone or the client has left.
class BuiltArchive {
public:
    BuiltArchive(ArchiveBudget::Reservation space, TempFile file, std::uint64_t size);

    platform::NativeFile fd() const { return file_.fd(); }
    const platform::UniqueFile& handle() const { return file_.handle(); }
    std::uint64_t size() const { return size_; }

private:
    ArchiveBudget::Reservation space_;  // declared first, so released after the file is gone
    TempFile file_;
    std::uint64_t size_;
};

// The archive, or why it was not built.
using ArchiveResult = Result<BuiltArchive, ArchiveRefusal>;

// Packs `members` into a new temporary archive within `budget`: judged by
// the sizes they were listed with, a selection over what one archive may
// hold, or one that does not fit beside the archives in progress, is
// refused before any file is made. Throws TempFileError when the temporary
// file cannot be made, and other exceptions when packing fails; the file
// is gone again either way.
ArchiveResult build_archive(const Share& share, const std::vector<ZipMember>& members, ArchiveBudget& budget);

}  // namespace razorezi
