// The check after a copy: the copy opens in the importer with the frames
// and timecode of the part of the clip or take it holds, and every file it
// wrote hashes the same as the card's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CardCatalog.h"
#include "DestinationSnapshot.h"
#include "Host/Clip.h"
#include "Session.h"

namespace QelvexCli {

struct CopyCheck {
  std::string problem;             // empty when the copy is sound
  std::vector<std::string> clips;  // the clips copied, in order
  std::vector<std::string> cards;  // the cards they came from, in order
  int64_t firstFrame = 0;          // clip frames first .. end - 1 of the source
  int64_t endFrame = 0;
  std::string startTimecode, endTimecode;  // of the copied frames
  size_t filesHashed = 0;
  uint64_t bytesHashed = 0;
};

// `source` is the opened clip or take, `recording` the card index's view of
// it, `card` the copy's card folder and `before` what that folder held.
CopyCheck CheckCopy(Session& session, Host::Clip& source, const Recording& recording,
                    const std::filesystem::path& card, const DestinationSnapshot& before);

// The 128-bit content hash of a file's bytes; false when it cannot be read.
bool HashFile(const std::filesystem::path& path, std::string& hash, uint64_t& size);

}  // namespace QelvexCli
