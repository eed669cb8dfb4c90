#include <cstdio>

#include "Arguments.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Missing.h"
#include "Session.h"

namespace QelvexCli {

std::string InfoUsage() {
  return "usage: qelvex info CLIP.MP4 [--json]\n"
         "\n"
         "Shows what the importer reports about a clip or take: media files,\n"
         "frames, size, frame rate, field order, pixel aspect ratio, codec and\n"
         "bit rate, audio layout, start timecode, creation date and the clip's\n"
         "metadata, with the take's media files and the card each is on, the\n"
         "camera and the end timecode. Properties the importer does not serve are\n"
         "left out. Parts of a take that are on no card here are named on stderr.\n"
         "\n"
         "  --json     the same as one JSON object\n"
         "  --strict   exit status 2 when part of the take is missing\n";
}

int RunInfo(const Words& words) {
  const Arguments args(words, {"json", "strict"}, {});
  if (args.Positional().size() != 1) throw UsageError("info takes one clip file");
  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  const ClipSummary summary = Summarize(*clip, file);
  const std::string text = args.Has("json") ? SummaryJson(summary) : SummaryText(summary);
  std::fputs(text.c_str(), stdout);
  ReportMissing(file, summary.missing);
  return args.Has("strict") && !summary.missing.empty() ? kExitFailure : kExitSuccess;
}

}  // namespace QelvexCli
