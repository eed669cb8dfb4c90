// Writing an open clip's pictures and sound to files: the loops shared by
// the frames, audio, export and demo commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host/Clip.h"
#include "Progress.h"

namespace QelvexCli {

// Clip frames first .. end - 1.
struct FrameRange {
  int64_t first = 0;
  int64_t end = 0;
  int64_t Count() const { return end - first; }
};

// --range as written: "A:B" (frames A to B - 1), "A:" (A to the end), ":B",
// or "N" (frame N alone). end is -1 for "to the end". Throws UsageError, so
// that a mistyped range is reported before any file is opened.
struct RangeText {
  std::string text;
  int64_t first = 0;
  int64_t end = -1;
};
RangeText ParseRange(const std::string& text);
// The range checked against the clip's frame count. Throws UsageError.
FrameRange ResolveRange(const RangeText& range, int64_t clipFrames);

// How a picture of --size is had: the importer's reduced decode (width >>
// hShift, height >> vShift; an interlaced picture keeps its two fields),
// then the height halved `halvings` more times by blending row pairs, which
// leaves a progressive picture.
struct SizeChoice {
  int32_t hShift = 0;
  int32_t vShift = 0;
  int32_t halvings = 0;
};
// "full", "half" or "quarter". Throws UsageError.
SizeChoice ParseSize(const std::string& text);

// What went wrong but did not stop the writing: pictures the importer
// reported as damaged, one line each ("MEDIA.MP4: text"), repeats dropped.
using Warnings = std::vector<std::string>;

// Frames of the range into one YUV4MPEG2 file. Throws Failure (the partly
// written file is removed). With jobs above 1, full-size frames are decoded
// by that many asynchronous importers (ParallelFrames.h); the file is the
// same.
void WriteY4mFile(Host::Clip& clip, const std::string& file, const std::string& path, FrameRange range,
                  SizeChoice size, Progress* progress, Warnings& warnings, int jobs = 1);
// Frames of the range as folder/frame_NNNNNN.png (clip frame numbers).
// Throws Failure. jobs as for WriteY4mFile.
void WritePngFiles(Host::Clip& clip, const std::string& file, const std::string& folder, FrameRange range,
                   SizeChoice size, Progress* progress, Warnings& warnings, int jobs = 1);
// The whole sound of the clip at its stored bit depth. Throws Failure (the
// partly written file is removed); the clip must have audio.
void WriteWavFile(Host::Clip& clip, const std::string& file, const std::string& path);

// Prints the warnings to stderr, a few of them and how many more.
void PrintWarnings(const Warnings& warnings);

}  // namespace QelvexCli
