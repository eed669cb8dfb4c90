// When the importer turns a file down it answers only "rejected". What the
// program can see for itself on the card tells the user which part is
// missing: the clip folder, the card index or the clip's picture index.
#pragma once

#include <filesystem>
#include <string>

namespace QelvexCli {

// The reason for a rejected file (an absolute path), as plain text.
std::string RejectionReason(const std::filesystem::path& file);

}  // namespace QelvexCli
