#include <cstdio>

#include "Arguments.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Session.h"

namespace QelvexCli {

std::string InfoUsage() {
  return "usage: qelvex info CLIP.MP4 [--json]\n"
         "\n"
         "Shows what the importer reports about a clip or take: media files,\n"
         "frames, size, frame rate, field order, pixel aspect ratio, codec and\n"
         "bit rate, audio layout, start timecode, creation date and the clip's\n"
         "metadata. Properties the importer does not serve are left out.\n"
         "\n"
         "  --json   the same as one JSON object\n";
}

int RunInfo(const Words& words) {
  const Arguments args(words, {"json"}, {});
  if (args.Positional().size() != 1) throw UsageError("info takes one clip file");
  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  const ClipSummary summary = Summarize(*clip, file);
  const std::string text = args.Has("json") ? SummaryJson(summary) : SummaryText(summary);
  std::fputs(text.c_str(), stdout);
  return kExitSuccess;
}

}  // namespace QelvexCli
