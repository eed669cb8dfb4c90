#include <filesystem>

#include "Arguments.h"
#include "ClipExport.h"
#include "CommandError.h"
#include "Commands.h"
#include "ParallelFrames.h"
#include "Session.h"

namespace QelvexCli {

std::string FramesUsage() {
  return "usage: qelvex frames CLIP.MP4 --out DIR [--range A:B] [--format png|y4m]\n"
         "                     [--size full|half|quarter] [--jobs N]\n"
         "\n"
         "Writes decoded frames of a clip or take into DIR (created when missing):\n"
         "png: DIR/frame_NNNNNN.png per frame (RGB, BT.709), numbered by clip frame;\n"
         "y4m: DIR/frames.y4m (planar 4:2:0 with frame rate, interlacing and aspect).\n"
         "\n"
         "  --out DIR      the folder to write into (required)\n"
         "  --range A:B    frames A to B-1 (from 0); A: to the end, :B from the\n"
         "                 start, N frame N alone (default: every frame)\n"
         "  --format F     png (default) or y4m\n"
         "  --size S       full (default), half or quarter width and height\n"
         "  --jobs N       decode full-size frames with N jobs on the host's worker\n"
         "                 threads (default: the number of processors; 1 decodes on\n"
         "                 one thread; reduced sizes always do); the files are the\n"
         "                 same for every N\n";
}

int RunFrames(const Words& words) {
  const Arguments args(words, {}, {"out", "range", "format", "size", "jobs"});
  if (args.Positional().size() != 1) throw UsageError("frames takes one clip file");
  const auto out = args.Value("out");
  if (!out || out->empty()) throw UsageError("frames needs --out DIR");
  const std::string format = args.Value("format").value_or("png");
  if (format != "png" && format != "y4m") throw UsageError("--format " + format + ": expected png or y4m");
  const SizeChoice size = ParseSize(args.Value("size").value_or("full"));
  const auto rangeText = args.Value("range");
  const RangeText rangeAsked = ParseRange(rangeText.value_or(":"));
  const int jobs = args.Value("jobs") ? ParseJobs(*args.Value("jobs")) : DefaultJobs();

  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  const int64_t clipFrames = clip->Info().durationFrames;
  if (clipFrames <= 0) throw Failure(file + ": the clip has no frames");
  const FrameRange range = ResolveRange(rangeAsked, clipFrames);

  std::error_code error;
  std::filesystem::create_directories(*out, error);
  if (error) throw Failure(*out + ": " + error.message());

  Progress progress("frames", range.Count());
  Warnings warnings;
  if (format == "y4m")
    WriteY4mFile(*clip, file, (std::filesystem::path(*out) / "frames.y4m").string(), range, size, &progress,
                 warnings, jobs);
  else
    WritePngFiles(*clip, file, *out, range, size, &progress, warnings, jobs);
  progress.Finish();
  PrintWarnings(warnings);
  return kExitSuccess;
}

}  // namespace QelvexCli
