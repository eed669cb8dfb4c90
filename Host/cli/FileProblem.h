// Why a file or folder could not be written, in words that say what to do,
// found from the file system itself (never a library's own message).
#pragma once

#include <string>

namespace QelvexCli {

// For a file that could not be created or written: its folder is missing,
// is not a folder, is read-only, the path is a folder, or the disk is full.
std::string WriteProblem(const std::string& path);
// For a folder that could not be created.
std::string FolderProblem(const std::string& folder);

}  // namespace QelvexCli
