// The description's frame table from a picture index: every clip frame's
// place among the clip's frames in storage order, and where decoding starts
// by the rule the decoder's walk back (PrerollDistance) follows, for group
// structures that start, end and reference in every way the index allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "async/FrameFormatDescription.h"
#include "index/PictureIndex.h"

namespace {

using namespace Qelvex;

void Put(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A file whose pictures have these types in display order ('I', 'P', 'b'
// one reference, 'B' two), stored anchors first, each followed by the B
// pictures displayed before it.
MediaFileDescriptor File(const std::string& types, std::uint32_t frameOffset, std::uint32_t frames,
                         std::uint32_t startFrame) {
  std::vector<std::uint32_t> stored, pending;
  for (std::uint32_t k = 0; k < types.size(); ++k) {
    if (types[k] == 'b' || types[k] == 'B') {
      pending.push_back(k);
      continue;
    }
    stored.push_back(k);
    stored.insert(stored.end(), pending.begin(), pending.end());
    pending.clear();
  }
  stored.insert(stored.end(), pending.begin(), pending.end());
  constexpr std::uint64_t kPicture = 100;
  std::vector<std::uint64_t> offset(types.size());
  for (std::size_t i = 0; i < stored.size(); ++i) offset[stored[i]] = i * kPicture;
  std::vector<std::uint8_t> index(32, 0);
  index[10] = std::uint8_t((1 << 6) | 17);
  for (std::uint32_t k = 0; k < types.size(); ++k) {
    const std::uint64_t type = types[k] == 'I' ? 0 : types[k] == 'P' ? 1 : types[k] == 'b' ? 2 : 3;
    Put(index, (type << 61) | (kPicture << 40) | offset[k]);
    Put(index, kPicture);
  }
  MediaFileDescriptor file;
  file.frameOffset = frameOffset;
  file.frameCount = frames;
  file.startFrame = startFrame;
  BuildFrameTablesFromData(file, index, types.size() * kPicture);
  return file;
}

TEST(StorageFrames, PlacesAndDecodeStartsFollowTheStoredOrderAndTheWalkBack) {
  struct Case {
    const char* what;
    std::string types;
    std::uint32_t frameOffset, frames, startFrame;
  };
  const Case cases[] = {
      {"closed groups", "IbbPbbPbbIbbPbbP", 0, 16, 0},
      {"open groups", "IBBPBBPBBIBBPBBPBB", 0, 18, 0},
      {"starting with B pictures", "bbIBBPBBIBBP", 0, 12, 0},
      {"no I picture before the first P", "PBBPBBIBBP", 0, 10, 0},
      {"anchors only", "IPPPPIPPIP", 0, 10, 7},
      {"a clip inside its file", "IBBPBBIBBPBBIBBP", 3, 10, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MediaFileDescriptor file = File(c.types, c.frameOffset, c.frames, c.startFrame);
    ASSERT_EQ(file.streamOrderMap.size(), c.types.size());
    FrameFormatDescription description;
    description.mStorageFrames.assign(c.startFrame + c.frames, {-7, -7});
    FillStorageFrames(file, description);

    // The clip's frames in stored order, and each one's rank among them.
    std::vector<std::int64_t> rankOfPlace;
    std::int64_t rank = 0;
    for (const auto& [offset, entry] : file.streamOrderMap) {
      rankOfPlace.push_back(rank);
      if (entry >= c.frameOffset && entry < c.frameOffset + c.frames) ++rank;
    }
    rankOfPlace.push_back(rank);
    std::uint32_t place = 0;
    for (auto it = file.streamOrderMap.begin(); it != file.streamOrderMap.end(); ++it, ++place) {
      const std::uint32_t entry = it->second;
      if (entry < c.frameOffset || entry >= c.frameOffset + c.frames) continue;
      std::int32_t distance = 0;
      PrerollDistance(file, it, distance);
      const auto& pair = description.mStorageFrames.at(c.startFrame + entry - c.frameOffset);
      EXPECT_EQ(pair.first, c.startFrame + rankOfPlace[place]) << "entry " << entry;
      EXPECT_EQ(pair.second, rankOfPlace[size_t(std::int64_t(place) + distance)] - rankOfPlace[place])
          << "entry " << entry;
    }
    // Frames of other files are left alone.
    for (std::uint32_t f = 0; f < c.startFrame; ++f) EXPECT_EQ(description.mStorageFrames[f].first, -7);
  }
}

}  // namespace
