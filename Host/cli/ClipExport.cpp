#include "ClipExport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "CommandError.h"
#include "Interrupt.h"
#include "ParallelFrames.h"
#include "PictureConvert.h"
#include "PngWriter.h"
#include "SequentialCache.h"
#include "Timecode.h"
#include "WavWriter.h"
#include "Y4mWriter.h"
#include "tessel/String.h"

namespace QelvexCli {
namespace {

bool ParseFrameNumber(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

void CollectWarnings(Host::Clip& clip, const std::string& file, Warnings& warnings) {
  for (const auto& report : clip.TakeErrorReports()) {
    // Stream error texts follow the media file's path (": MPEG decode
    // error around frame N"); a report without a path names the opened file.
    std::string text = tessel::utility::UTF16to8(report.text);
    const size_t start = text.find_first_not_of(": ");
    text.erase(0, start == std::string::npos ? text.size() : start);
    const std::string where = report.displayPath.empty() ? file : tessel::utility::UTF16to8(report.displayPath);
    std::string line = where + ": " + (text.empty() ? "the importer reported an error" : text);
    // A damaged reference picture is reported for every frame that needs it.
    if (std::find(warnings.begin(), warnings.end(), line) == warnings.end()) warnings.push_back(std::move(line));
  }
}

// One frame request of the synchronous path: `read` asks the importer for
// the frame (answering its result); stops when interrupted, collects what
// the importer reported, and throws Failure when it answers an error.
template <typename Read>
void RequestFrame(Host::Clip& clip, const std::string& file, int64_t frame, Warnings& warnings, Read read) {
  if (Interrupted()) throw Failure(file + ": interrupted");
  const int32_t result = read();
  CollectWarnings(clip, file, warnings);
  if (result != resultSuccess)
    throw Failure(file + ": frame " + std::to_string(frame) + ": " + Host::DescribeResult(selGetSourceVideo, result));
}

// Reads one frame at the chosen size into `picture`, whose planes are reused.
void ReadPicture(Host::Clip& clip, const std::string& file, int64_t frame, SizeChoice size, Warnings& warnings,
                 Host::Clip::Picture& picture) {
  RequestFrame(clip, file, frame, warnings, [&] { return clip.ReadFrame(frame, size.hShift, size.vShift, picture); });
  for (int32_t i = 0; i < size.halvings; ++i) HalveHeight(picture);
}

// The start timecode as the importer reports it, or empty.
std::optional<Host::Clip::Timecode> StartOf(Host::Clip& clip) {
  auto start = clip.StartTimecode();
  if (!start) return std::nullopt;
  const TimecodeRate rate{start->timeScale, start->sampleSize, start->DropFrame()};
  if (!TimecodeFrames(start->text, rate)) return std::nullopt;
  return start;
}

// Frames in order from the asynchronous importers when there are any,
// otherwise from the synchronous path (which reuses the picture's planes).
void NextPicture(ParallelFrames* parallel, Host::Clip& clip, const std::string& file, int64_t frame, SizeChoice size,
                 Warnings& warnings, Host::Clip::Picture& picture) {
  if (!parallel) return ReadPicture(clip, file, frame, size, warnings, picture);
  if (Interrupted()) throw Failure(file + ": interrupted");
  parallel->Read(frame, picture);
  CollectWarnings(clip, file, warnings);
}

// The host cache's budget while frames are read in order: the pictures the
// synchronous path predicts from, or every picture the asynchronous
// importers may hold before it is handed out.
size_t PicturesHeld(const ParallelFrames* parallel) {
  return parallel ? parallel->PicturesHeld() : SequentialCache::kPictures;
}

// The stream's format from its first picture.
template <typename Picture>
Y4mFormat Y4mFormatOf(Host::Clip& clip, const Picture& picture, SizeChoice size, int64_t firstFrame) {
  const ImportFileInfoRec& info = clip.Info();
  Y4mFormat format;
  format.width = picture.width;
  format.height = picture.height;
  format.rateNumerator = info.frameRateTimeScale;
  format.rateDenominator = info.frameRateSampleSize;
  // The importer keeps the fields apart when it halves the height; our
  // own halving blends them into one progressive picture.
  format.fieldOrder = size.halvings ? fieldOrderProgressive : info.fieldOrder;
  format.aspectNumerator = uint32_t(std::max(info.pixelAspectNumerator, 1));
  format.aspectDenominator = uint32_t(std::max(info.pixelAspectDenominator, 1));
  // The timecode of the range's first frame.
  if (const auto start = StartOf(clip)) {
    const TimecodeRate rate{start->timeScale, start->sampleSize, start->DropFrame()};
    format.timecode = TimecodeText(*TimecodeFrames(start->text, rate) + firstFrame, rate, start->text);
  }
  return format;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

RangeText ParseRange(const std::string& text) {
  RangeText range;
  range.text = text;
  const size_t colon = text.find(':');
  bool ok;
  if (colon == std::string::npos) {
    ok = ParseFrameNumber(text, range.first) && range.first < INT64_MAX;
    range.end = range.first + 1;
  } else {
    const std::string_view a(text.data(), colon), b(text.data() + colon + 1, text.size() - colon - 1);
    ok = (a.empty() || ParseFrameNumber(a, range.first)) && (b.empty() || ParseFrameNumber(b, range.end));
  }
  if (!ok) throw UsageError("--range " + text + ": expected A:B, A:, :B or N (frame numbers from 0)");
  if (range.end >= 0 && range.first >= range.end) throw UsageError("--range " + text + ": the range holds no frame");
  return range;
}

FrameRange ResolveRange(const RangeText& range, int64_t clipFrames) {
  const FrameRange resolved{range.first, range.end < 0 ? clipFrames : range.end};
  if (resolved.end > clipFrames || resolved.first >= resolved.end)
    throw UsageError("--range " + range.text + ": the clip has " + std::to_string(clipFrames) + " frames (0 to " +
                     std::to_string(clipFrames - 1) + ")");
  return resolved;
}

SizeChoice ParseSize(const std::string& text) {
  if (text == "full") return {0, 0, 0};
  if (text == "half") return {1, 1, 0};
  // The importer halves the height at most once; the second halving is ours.
  if (text == "quarter") return {2, 1, 1};
  throw UsageError("--size " + text + ": expected full, half or quarter");
}

void WriteY4mFile(Host::Clip& clip, const std::string& file, const std::string& path, FrameRange range,
                  SizeChoice size, Progress* progress, Warnings& warnings, int jobs) {
  const auto parallel = ParallelFrames::Start(clip, file, range, size, jobs);
  const SequentialCache cache(clip, size, PicturesHeld(parallel.get()));
  try {
    std::optional<Y4mWriter> writer;
    auto write = [&](const auto& picture) {
      if (!writer) writer.emplace(path, Y4mFormatOf(clip, picture, size, range.first));
      writer->Write(picture);
    };
    if (!parallel && size.halvings == 0) {
      // The synchronous path at the importer's sizes writes each picture
      // from the host buffer, with no copy of its own.
      for (int64_t frame = range.first; frame < range.end; ++frame) {
        RequestFrame(clip, file, frame, warnings,
                     [&] { return clip.ReadFrame(frame, size.hShift, size.vShift, write); });
        if (progress) progress->Update(frame - range.first + 1);
      }
    } else {
      Host::Clip::Picture picture;
      for (int64_t frame = range.first; frame < range.end; ++frame) {
        NextPicture(parallel.get(), clip, file, frame, size, warnings, picture);
        write(picture);
        if (progress) progress->Update(frame - range.first + 1);
      }
    }
    writer->Close();
  } catch (...) {
    if (path != "-") RemoveQuietly(path);
    throw;
  }
}

void WritePngFiles(Host::Clip& clip, const std::string& file, const std::string& folder, FrameRange range,
                   SizeChoice size, Progress* progress, Warnings& warnings, int jobs) {
  const ImportFileInfoRec& info = clip.Info();
  const auto parallel = ParallelFrames::Start(clip, file, range, size, jobs);
  // Reduced pictures from the importer keep their two fields; only our own
  // halving of the height makes them progressive.
  const bool interlaced = info.fieldOrder != fieldOrderProgressive && size.halvings == 0;
  const uint32_t aspectN = uint32_t(std::max(info.pixelAspectNumerator, 1));
  const uint32_t aspectD = uint32_t(std::max(info.pixelAspectDenominator, 1));
  const SequentialCache cache(clip, size, PicturesHeld(parallel.get()));

  // Frames are taken in order on this thread (from the synchronous path, or
  // from the asynchronous importers decoding on the host's pool); conversion
  // and compression run on a few workers.
  struct Job {
    int64_t frame;
    Host::Clip::Picture picture;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> queue;
  bool done = false;
  std::exception_ptr failure;
  int64_t written = 0;
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  const size_t maxQueued = workers * 2;

  auto work = [&] {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !queue.empty() || done || failure; });
        if (failure || queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      changed.notify_all();
      try {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(job.frame));
        const std::vector<uint8_t> rgb = ToRgb709(job.picture, interlaced);
        const std::string pngPath = (std::filesystem::path(folder) / name).string();
        try {
          WritePng(pngPath, rgb, job.picture.width, job.picture.height, aspectN, aspectD);
        } catch (...) {
          RemoveQuietly(pngPath);  // no half-written picture is left behind
          throw;
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++written;
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) threads.emplace_back(work);

  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    changed.notify_all();
    for (auto& t : threads) t.join();
  };
  try {
    for (int64_t frame = range.first; frame < range.end; ++frame) {
      Job job{frame, {}};
      NextPicture(parallel.get(), clip, file, frame, size, warnings, job.picture);
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return queue.size() < maxQueued || failure; });
      if (failure) break;
      queue.push_back(std::move(job));
      const int64_t shown = written;
      lock.unlock();
      changed.notify_all();
      if (progress) progress->Update(shown);
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
    }
    stop();
    std::rethrow_exception(failure);
  }
  stop();
  if (failure) std::rethrow_exception(failure);
  if (progress) progress->Update(written);
}

void WriteWavFile(Host::Clip& clip, const std::string& file, const std::string& path) {
  const ImportFileInfoRec& info = clip.Info();
  if (!info.hasAudio || info.audioChannels < 1) throw Failure(file + ": the clip has no audio");
  if (info.audioBitsPerSample != 16 && info.audioBitsPerSample != 24)
    throw Failure(file + ": the clip's audio has " + std::to_string(info.audioBitsPerSample) +
                  " bits per sample; only 16 and 24 are written");
  try {
    std::optional<int64_t> timeReference;
    if (const auto start = StartOf(clip)) {
      const TimecodeRate rate{start->timeScale, start->sampleSize, start->DropFrame()};
      timeReference = SamplesSinceMidnight(*TimecodeFrames(start->text, rate), rate, info.audioSampleRate);
    }
    WavWriter writer(path, info.audioChannels, info.audioSampleRate, info.audioBitsPerSample, timeReference);
    constexpr uint32_t kChunk = 48000;
    std::vector<std::vector<float>> channels;
    for (int64_t position = 0; position < info.audioSampleFrames;) {
      if (Interrupted()) throw Failure(file + ": interrupted");
      const uint32_t count = uint32_t(std::min<int64_t>(kChunk, info.audioSampleFrames - position));
      const int32_t result = clip.ReadAudio(position, count, channels);
      if (result != resultSuccess)
        throw Failure(file + ": audio at sample frame " + std::to_string(position) + ": " +
                      Host::DescribeResult(selImportAudio, result));
      writer.Write(channels, count);
      position += count;
    }
    writer.Close();
  } catch (...) {
    RemoveQuietly(path);
    throw;
  }
}

void PrintWarnings(const Warnings& warnings) {
  constexpr size_t kShown = 5;
  for (size_t i = 0; i < warnings.size() && i < kShown; ++i)
    std::fprintf(stderr, "qelvex: warning: %s\n", warnings[i].c_str());
  if (warnings.size() > kShown)
    std::fprintf(stderr, "qelvex: warning: %zu more damaged pictures were reported\n", warnings.size() - kShown);
}

}  // namespace QelvexCli
