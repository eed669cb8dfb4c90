#include <cstdio>
#include <filesystem>

#include "Arguments.h"
#include "ClipExport.h"
#include "CommandError.h"
#include "Commands.h"
#include "FileProblem.h"
#include "Session.h"

namespace QelvexCli {

std::string FramesUsage() {
  return "usage: qelvex frames CLIP.MP4 --out DIR [--range A:B] [--format png|y4m]\n"
         "                     [--size full|half|quarter]\n"
         "\n"
         "Writes decoded frames of a clip or take into DIR (created when missing):\n"
         "png: DIR/frame_NNNNNN.png per frame (RGB, BT.709), numbered by clip frame;\n"
         "y4m: DIR/frames.y4m (planar 4:2:0 with frame rate, interlacing and aspect).\n"
         "\n"
         "  --out DIR      the folder to write into (required)\n"
         "  --range A:B    frames A to B-1 (from 0); A: to the end, :B from the\n"
         "                 start, N frame N alone (default: every frame)\n"
         "  --format F     png (default) or y4m\n"
         "  --size S       full (default), half or quarter width and height\n";
}

int RunFrames(const Words& words) {
  const Arguments args(words, {}, {"out", "range", "format", "size"});
  if (args.Positional().size() != 1) throw UsageError("frames takes one clip file");
  const auto out = args.Value("out");
  if (!out || out->empty()) throw UsageError("frames needs --out DIR");
  const std::string format = args.Value("format").value_or("png");
  if (format != "png" && format != "y4m") throw UsageError("--format " + format + ": expected png or y4m");
  const SizeChoice size = ParseSize(args.Value("size").value_or("full"));
  const auto rangeText = args.Value("range");
  const RangeText rangeAsked = ParseRange(rangeText.value_or(":"));

  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  const int64_t clipFrames = clip->Info().durationFrames;
  if (clipFrames <= 0) throw Failure(file + ": the clip has no frames");
  const FrameRange range = ResolveRange(rangeAsked, clipFrames);

  std::error_code error;
  std::filesystem::create_directories(*out, error);
  if (error) throw Failure(*out + ": " + FolderProblem(*out));

  Progress progress("frames", range.Count());
  Warnings warnings;
  const std::string y4m = (std::filesystem::path(*out) / "frames.y4m").string();
  if (format == "y4m")
    WriteY4mFile(*clip, file, y4m, range, size, &progress, warnings);
  else
    WritePngFiles(*clip, file, *out, range, size, &progress, warnings);
  progress.Finish();
  PrintWarnings(warnings);
  const std::string frames = std::to_string(range.Count()) + (range.Count() == 1 ? " frame" : " frames") +
                             ", clip frames " + std::to_string(range.first) + " to " + std::to_string(range.end - 1);
  if (format == "y4m") {
    std::printf("wrote %s (%s)\n", y4m.c_str(), frames.c_str());
  } else {
    char first[32], last[32];
    std::snprintf(first, sizeof first, "frame_%06lld.png", static_cast<long long>(range.first));
    std::snprintf(last, sizeof last, "frame_%06lld.png", static_cast<long long>(range.end - 1));
    std::printf("wrote %s/%s%s%s (%s)\n", out->c_str(), first, range.Count() > 1 ? " to " : "",
                range.Count() > 1 ? last : "", frames.c_str());
  }
  return kExitSuccess;
}

}  // namespace QelvexCli
