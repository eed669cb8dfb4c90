// What a command given --all works through: every take and lone clip of a
// card (or of a folder of cards), each named by its first media file.
#pragma once

#include <string>
#include <vector>

namespace QelvexCli {

struct CardRecording {
  std::string name;       // the take's name, or the clip's
  std::string firstFile;  // the media file it opens from
};

// Throws Failure, naming the folder, when it is not a folder, holds no card,
// or its cards list no clip.
std::vector<CardRecording> CardRecordings(const std::string& folder);

}  // namespace QelvexCli
