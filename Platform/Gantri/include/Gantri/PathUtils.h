// Path operations on UTF-16 paths.
//
// Paths are kept as tessel::UTF16String throughout and converted to the file
// system's byte form (UTF-8) only at the system call. Nothing here touches the
// disk: these are pure string functions.
#pragma once

#include <string>

#include "tessel/String.h"

namespace Gantri::PathUtils {

// The separator between folder names, and the mark before a file extension.
// Code that builds or splits paths uses these and never a literal.
inline constexpr tessel::UTF16Char kPathSeparator = u'/';
inline constexpr tessel::UTF16Char kExtension = u'.';

// Everything up to and including the last separator ("/a/b/c.mp4" -> "/a/b/").
// A path without a separator has no folder part: the result is empty.
tessel::UTF16String GetFullDirectoryPart(tessel::UTF16StringView path);

// The file name with its extension: everything after the last separator
// ("/a/b/c.mp4" -> "c.mp4"); the whole path when it has no separator, and
// empty when the path ends with a separator.
tessel::UTF16String GetFullFilePart(tessel::UTF16StringView path);

// The file name without its extension ("c.mp4" -> "c", "c" -> "c",
// ".hidden" -> ".hidden": a leading full stop does not start an extension).
tessel::UTF16String GetFileNamePart(tessel::UTF16StringView path);

// The extension without its full stop ("c.mp4" -> "mp4"); empty when the file
// part has none.
tessel::UTF16String GetExtensionPart(tessel::UTF16StringView path);

// Joins a folder and a name with exactly one separator between them.
tessel::UTF16String Append(tessel::UTF16StringView folder, tessel::UTF16StringView name);

// True when the path ends with a separator.
bool HasTrailingSeparator(tessel::UTF16StringView path);

// The path as text for people and logs: UTF-8, unpaired surrogates shown as
// U+FFFD. Never use the result to reach the file again.
std::string ToDisplayString(tessel::UTF16StringView path);

// The path in the byte form the file system takes. Exposed for the few
// callers (tests, tools) that hand a path to a C library.
std::string ToNativePath(tessel::UTF16StringView path);

// A path the file system gave back, as UTF-16.
tessel::UTF16String FromNativePath(const std::string& native);

}  // namespace Gantri::PathUtils
