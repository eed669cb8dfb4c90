// The frames of a range decoded by several asynchronous importers of one
// open clip on the host's worker pool, handed out in order.
//
// The range is cut where decoding can start (the description's frames whose
// decode starts at themselves, one per group of pictures); consecutive
// pieces go to the importers in turn. Requests are queued a wave at a time
// (one piece per importer) and at most one wave ahead of the frame handed
// out, interleaved across the importers so that the pool's workers take
// different importers' work; memory stays at a few groups per job. Every
// frame decodes as the synchronous path decodes it, so the output does not
// depend on the number of jobs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClipExport.h"
#include "Host/AsyncImporter.h"
#include "Host/Clip.h"

namespace QelvexCli {

// The number of jobs --jobs gives by default: the processors this process
// may use.
int DefaultJobs();
// --jobs N (1 to 256). Throws UsageError.
int ParseJobs(const std::string& text);

class ParallelFrames {
 public:
  // Importers for the range, or null when one job is asked for, the size is
  // reduced (the asynchronous importer serves full-size frames only, and a
  // reduced decode is not a scaled full one) or the plug-in offers no
  // importer: the caller then reads synchronously. Sets the worker pool to
  // `jobs` threads.
  static std::unique_ptr<ParallelFrames> Start(Host::Clip& clip, const std::string& file, FrameRange range,
                                               SizeChoice size, int jobs);
  ~ParallelFrames();
  ParallelFrames(const ParallelFrames&) = delete;
  ParallelFrames& operator=(const ParallelFrames&) = delete;

  // The next frame of the range into `picture` (whose planes are reused);
  // frames are asked for in order. Throws Failure when the frame does not
  // arrive.
  void Read(int64_t frame, Host::Clip::Picture& picture);

  // The most pictures the importers may hold in the host cache before they
  // are handed out: the waves queued ahead of the one read, each piece with
  // its references.
  size_t PicturesHeld() const;

  // For tests: the pieces (first frames) and the importers.
  const std::vector<int64_t>& PieceStarts() const { return mPieceStarts; }
  size_t ImporterCount() const { return mImporters.size(); }

 private:
  ParallelFrames(Host::Clip& clip, std::string file, FrameRange range)
      : mClip(clip), mFile(std::move(file)), mRange(range) {}
  void QueueWave(size_t wave);
  size_t PieceOf(int64_t frame) const;
  std::vector<FrameFormat> Format() const;

  Host::Clip& mClip;
  std::string mFile;
  FrameRange mRange;
  std::vector<std::unique_ptr<Host::AsyncImporter>> mImporters;
  std::vector<int64_t> mPieceStarts;  // ascending, first = mRange.first
  size_t mWavesQueued = 0;
};

}  // namespace QelvexCli
