// Result codes of the Gantri file and directory functions.
//
// Every function that touches the file system answers one of these codes.
// kErrFileNotFound is the answer callers test for when deciding that a file
// is simply absent (a card without an index, for instance); every other
// failure has its own code so that a caller can tell "not there" from
// "there but unreadable".
#pragma once

#include <cstdint>

namespace Gantri {

using Result = std::uint32_t;

inline constexpr Result kSuccess = 0;
inline constexpr Result kErrGeneric = 0xa00f0001;          // unclassified I/O failure
inline constexpr Result kErrInvalidArgument = 0xa00f0002;  // empty path, null buffer, bad offset
inline constexpr Result kErrFileNotFound = 0xa00f0003;     // no such file or folder on the path
inline constexpr Result kErrAccessDenied = 0xa00f0004;     // permission refused
inline constexpr Result kErrAlreadyExists = 0xa00f0005;    // target exists and overwriting was not asked for
inline constexpr Result kErrIsDirectory = 0xa00f0006;      // a file was expected, a folder was found
inline constexpr Result kErrNotDirectory = 0xa00f0007;     // a folder was expected, a file was found
inline constexpr Result kErrNotOpen = 0xa00f0008;          // operation on a File that is not open
inline constexpr Result kErrCancelled = 0xa00f0009;        // a progress callback asked to stop
inline constexpr Result kErrDiskFull = 0xa00f000a;         // no space left while writing
inline constexpr Result kErrNotRegularFile = 0xa00f000b;   // a pipe, socket or device where a file was expected

}  // namespace Gantri
