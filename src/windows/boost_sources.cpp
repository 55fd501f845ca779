// Boost.JSON and Boost.URL compiled from their headers, for the Windows
// build, which has no compiled Boost libraries to link (see CMakeLists.txt).
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
