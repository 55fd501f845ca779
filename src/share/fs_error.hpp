#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "text/result.hpp"

namespace razorezi {

// What the share was doing when the file system said no.
enum class FsAction {
    resolve,  // finding the path inside the share (missing, leads out, loop)
    open,     // opening what the path names
    read,     // reading a file or a folder's entries
    create,   // creating a file or a folder
    write,    // writing a file
    remove,   // removing a file or a folder
};

// One file-system failure: the system's error number, what was being done,
// and the share-relative name it concerns (never a server path).
struct FsError {
    int code = 0;
    FsAction action = FsAction::resolve;
    std::string name;
};

// The system's wording: "[Errno 13] Permission denied: 'name'".
std::string describe(const FsError& error);

// A failure carried through code that reports by throwing (a callback
// interface); what() is describe(error).
struct FsFailure : std::runtime_error {
    explicit FsFailure(FsError failure) : std::runtime_error(describe(failure)), error(std::move(failure)) {}
    FsError error;
};

// Either a value or the failure that prevented it.
template <typename T>
using FsResult = Result<T, FsError>;

// Success carries nothing.
struct FsDone {};
using FsStatus = FsResult<FsDone>;

}  // namespace razorezi
