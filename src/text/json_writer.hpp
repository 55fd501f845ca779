#pragma once

#include <boost/json/value.hpp>
#include <string>

namespace razorezi {

// Writes a JSON value in the one style every JSON text of the program uses:
// insertion order, ", " and ": " separators, ASCII-only strings with \u
// escapes (surrogate pairs above U+FFFF), and floats in their shortest
// round-trip form ("1.0", "0.0001", "1e-05", "1e+16").
std::string write_json(const boost::json::value& value);

// The float part of the style on its own.
std::string format_double(double value);

}  // namespace razorezi
