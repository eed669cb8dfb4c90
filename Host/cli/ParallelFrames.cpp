#include "ParallelFrames.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "CommandError.h"
#include "Host/StreamDescription.h"
#include "Host/VideoSuites.h"
#include "Host/WorkerPool.h"

namespace QelvexCli {
namespace {

constexpr size_t kWavesAhead = 1;
// A frame evicted from the host's cache before it was handed out is asked
// for again; a frame that never arrives fails the run.
constexpr int kAttempts = 3;
constexpr uint32_t kWaitMilliseconds = 120000;
// Pieces when the description gives no decode starts.
constexpr int64_t kFallbackPiece = 15;

}  // namespace

int DefaultJobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

int ParseJobs(const std::string& text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > 256)
    throw UsageError("--jobs " + text + ": expected a number of jobs from 1 to 256");
  return jobs;
}

std::unique_ptr<ParallelFrames> ParallelFrames::Start(Host::Clip& clip, const std::string& file, FrameRange range,
                                                      SizeChoice size, int jobs) {
  if (jobs <= 1 || size.hShift != 0 || size.vShift != 0 || range.Count() < 2) return nullptr;
  std::unique_ptr<ParallelFrames> frames(new ParallelFrames(clip, file, range));
  Host::WorkerPool::Instance().SetWorkerCount(uint32_t(jobs));
  for (int i = 0; i < jobs; ++i) {
    auto importer = Host::AsyncImporter::Create(clip.Plugin(), clip.Instance());
    if (!importer) break;
    frames->mImporters.push_back(std::move(importer));
  }
  if (frames->mImporters.empty()) return nullptr;

  // Pieces start where decoding can.
  std::vector<int64_t> starts;
  FpixHandle buffer = nullptr;
  if (frames->mImporters[0]->Get(0, {{0, 0, PixelFormat_CompressedInfo}}, &buffer) == asyncResultDone) {
    Host::StreamDescription description;
    std::string ignored;
    if (Host::ParseStreamDescription(Host::DescriptionText(buffer), description, ignored))
      starts = description.DecodeStarts();
    Host::GetFpixSuite()->Dispose(buffer);
  }
  std::vector<int64_t>& pieces = frames->mPieceStarts;
  pieces.push_back(range.first);
  for (int64_t start : starts)
    if (start > range.first && start < range.end) pieces.push_back(start);
  if (pieces.size() == 1)
    for (int64_t start = range.first + kFallbackPiece; start < range.end; start += kFallbackPiece)
      pieces.push_back(start);
  frames->QueueWave(0);
  return frames;
}

ParallelFrames::~ParallelFrames() {
  // Deleting an importer abandons what it still has queued.
  mImporters.clear();
}

std::vector<FrameFormat> ParallelFrames::Format() const {
  const ImportFileInfoRec& info = mClip.Info();
  return {{uint32_t(info.width), uint32_t(info.height), info.pixelFormat}};
}

size_t ParallelFrames::PieceOf(int64_t frame) const {
  return size_t(std::upper_bound(mPieceStarts.begin(), mPieceStarts.end(), frame) - mPieceStarts.begin()) - 1;
}

void ParallelFrames::QueueWave(size_t wave) {
  const size_t n = mImporters.size();
  const size_t firstPiece = wave * n;
  if (firstPiece >= mPieceStarts.size()) return;
  const size_t endPiece = std::min(firstPiece + n, mPieceStarts.size());
  auto pieceEnd = [&](size_t piece) {
    return piece + 1 < mPieceStarts.size() ? mPieceStarts[piece + 1] : mRange.end;
  };
  const std::vector<FrameFormat> format = Format();
  const int64_t duration = mClip.Info().frameDuration;
  // Frame k of every piece of the wave, then frame k + 1, ...
  for (int64_t k = 0;; ++k) {
    bool any = false;
    for (size_t piece = firstPiece; piece < endPiece; ++piece) {
      const int64_t frame = mPieceStarts[piece] + k;
      if (frame >= pieceEnd(piece)) continue;
      any = true;
      mImporters[piece % n]->Request(frame * duration, format);
    }
    if (!any) break;
  }
  mWavesQueued = wave + 1;
}

size_t ParallelFrames::PicturesHeld() const {
  int64_t longest = 0;
  for (size_t piece = 0; piece < mPieceStarts.size(); ++piece) {
    const int64_t end = piece + 1 < mPieceStarts.size() ? mPieceStarts[piece + 1] : mRange.end;
    longest = std::max(longest, end - mPieceStarts[piece]);
  }
  // Two references a piece besides its own frames.
  return (kWavesAhead + 1) * mImporters.size() * size_t(longest + 2);
}

void ParallelFrames::Read(int64_t frame, Host::Clip::Picture& picture) {
  const size_t piece = PieceOf(frame);
  const size_t wave = piece / mImporters.size();
  while (mWavesQueued < wave + kWavesAhead && mWavesQueued * mImporters.size() < mPieceStarts.size())
    QueueWave(mWavesQueued);
  Host::AsyncImporter& importer = *mImporters[piece % mImporters.size()];
  const int64_t time = frame * mClip.Info().frameDuration;
  const std::vector<FrameFormat> format = Format();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) importer.Request(time, format);
    FpixHandle buffer = nullptr;
    if (importer.WaitFor(time, format, &buffer, kWaitMilliseconds) != asyncResultDone) continue;
    const bool copied = Host::CopyPicture(buffer, picture);
    Host::GetFpixSuite()->Dispose(buffer);
    if (copied) return;
  }
  throw Failure(mFile + ": frame " + std::to_string(frame) + ": the asynchronous importer delivered no frame");
}

}  // namespace QelvexCli
