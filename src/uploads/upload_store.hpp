#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/multipart_reader.hpp"
#include "uploads/placement.hpp"
#include "share/share.hpp"
#include "platform/unique_file.hpp"

namespace razorezi {

// Stores the file parts of one upload request inside the share, each under
// its storage name with the one time stamp of the request (taken when the
// store is made), so that the files of one request stay together. A file
// is only ever created, never replaced: on a clash the name gets a counter
// prefix. Folders on the way are found and made through the share, so a
// planted link cannot carry a part outside. A part that never completes is
// removed again. Failures throw FsFailure (or std::runtime_error for bad
// names).
class UploadStore : public PartSink {
public:
    // `folder`: where the parts go, and the open folder's path as the page
    // sends it in part names.
    UploadStore(const Share& share, UploadFolder folder);
    UploadStore(const UploadStore&) = delete;
    UploadStore& operator=(const UploadStore&) = delete;
    // A part still in progress is abandoned.
    ~UploadStore() override;

    void begin_part(const std::string& filename) override;
    void part_data(std::string_view bytes) override;
    void end_part() override;
    // Removes the part in progress: its file, and the folders made for it
    // when nothing else has been put in them meanwhile.
    void abandon_part() override;

    // The reply entries of the parts stored so far, in order.
    const std::vector<std::string>& saved() const { return saved_; }

    // Removes the folders made for a part whose file was never created.
    void remove_unfinished_folders();

private:
    const Share& share_;
    UploadFolder folder_;
    std::string stamp_;
    platform::UniqueFile part_folder_;  // where the part in progress is created
    std::string part_name_;             // its name there
    platform::UniqueFile file_;
    std::string entry_;
    std::vector<std::string> made_for_part_;  // folders made for the part in progress
    std::vector<std::string> saved_;
};

}  // namespace razorezi
