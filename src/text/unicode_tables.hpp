#pragma once

#include <cstddef>

// The tables themselves are generated: unicode_tables.py beside this file
// writes unicode_tables.cpp from the Unicode database.

namespace razorezi::unicode {

struct LowerMapping {
    char32_t from;
    char32_t to;
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Single-code-point lower-case mappings, sorted by `from`.
extern const LowerMapping LOWER_MAP[];
extern const std::size_t LOWER_MAP_COUNT;

// The Cased and Case_Ignorable properties as sorted, disjoint ranges.
extern const CodeRange CASED[];
extern const std::size_t CASED_COUNT;
extern const CodeRange CASE_IGNORABLE[];
extern const std::size_t CASE_IGNORABLE_COUNT;

}  // namespace razorezi::unicode
