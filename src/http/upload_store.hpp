#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "http/multipart_reader.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {

// Stores the file parts of one upload request inside the share folder, each
// under its time-stamped storage name. A file is only ever created, never
// replaced: on a clash the name gets a counter prefix. Every folder on the
// way is checked to lie inside the share before anything is created in it.
// Failures throw with the system's message.
class UploadStore : public PartSink {
public:
    // `share`: the share folder; `folder`: the share-relative folder the parts
    // go into ("" for the share itself); `sent_prefix`: the open folder's path
    // as the page sends it in part names ("" when none).
    UploadStore(std::filesystem::path share, std::string folder, std::string sent_prefix);

    void begin_part(const std::string& filename) override;
    void part_data(std::string_view bytes) override;
    void end_part() override;

    // The reply entries of the parts stored so far, in order.
    const std::vector<std::string>& saved() const { return saved_; }

private:
    UniqueFd open_destination_folder(const std::vector<std::string>& components) const;

    std::filesystem::path share_;
    std::string folder_;
    std::string sent_prefix_;
    UniqueFd file_;
    std::string entry_;
    std::vector<std::string> saved_;
};

}  // namespace razorezi
