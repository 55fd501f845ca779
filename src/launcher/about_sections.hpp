#pragma once

#include <string>
#include <utility>
#include <vector>

namespace razorezi::launcher {

// One section of the About dialog: a list of label/value rows, or one text block.
struct AboutSection {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string text;
    bool show_vals = true;
};

using MetaRecord = std::vector<std::pair<std::string, std::string>>;

// The five sections, in order, with values taken from the metadata record
// and the identity constants. A key missing from the record shows empty.
std::vector<AboutSection> about_sections(const MetaRecord& meta);

}  // namespace razorezi::launcher
