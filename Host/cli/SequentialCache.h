// A command that reads a clip's frames in order needs, of the host cache,
// only the pictures the next frames are predicted from: it sets the cache's
// budget to a few pictures of the size it reads while it lives, so that its
// memory does not grow with the clip, and gives the earlier budget back.
#pragma once

#include <cstddef>

#include "ClipExport.h"
#include "Host/Clip.h"

namespace QelvexCli {

class SequentialCache {
 public:
  // Four cached pictures (two references, the picture decoded last and one
  // more for the order in which the importer fetches them) and the blocks
  // the cache keeps free for the next buffers (FrameCache::kSpareBlocks).
  static constexpr size_t kPictures = 6;

  SequentialCache(const Host::Clip& clip, SizeChoice size);
  ~SequentialCache();
  SequentialCache(const SequentialCache&) = delete;
  SequentialCache& operator=(const SequentialCache&) = delete;

 private:
  size_t mPreviousBudget;
};

}  // namespace QelvexCli
