// Folders on disk.
//
// Listings give full paths (the folder, one separator, the entry's name) and
// are sorted by name, comparing UTF-16 code units, so that the same folder
// always lists in the same order whatever the file system returns. The
// entries "." and ".." are never listed. Entries are classified by what they
// point to: a symbolic link to a folder lists as a folder, a dangling link
// not at all.
#pragma once

#include <vector>

#include "Gantri/Result.h"
#include "tessel/String.h"

namespace Gantri::Directory {

bool IsDirectory(const tessel::UTF16String& path);

// Fills files and/or directories (either may be null) with the entries of
// the folder at path, each list sorted by name. The lists are replaced, not
// appended to. kErrFileNotFound when the folder does not exist,
// kErrNotDirectory when path is a file.
Result GetContainedFileAndDirectoryPaths(const tessel::UTF16String& path, std::vector<tessel::UTF16String>* files,
                                         std::vector<tessel::UTF16String>* directories);

// The files of the folder only, sorted by name.
Result GetContainedFilePaths(const tessel::UTF16String& path, std::vector<tessel::UTF16String>& files);

// Creates the folder and any missing parents. Success when it exists already.
Result CreateOnDisk(const tessel::UTF16String& path);

// Removes the folder when it is empty; a folder with anything in it stays
// (kErrGeneric), and a link is not followed (kErrNotDirectory).
Result DeleteEmpty(const tessel::UTF16String& path);

}  // namespace Gantri::Directory
