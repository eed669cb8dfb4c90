// A clip or whole take into one standard file without re-encoding: the
// coded pictures as the importer hands them over, every sound channel at
// its stored width, the start timecode, date and name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ClipExport.h"
#include "Host/Clip.h"
#include "Host/PluginHost.h"
#include "RewrapMuxer.h"

namespace QelvexCli {

struct RewrapResult {
  std::string path;
  Container container = Container::Mov;
  int64_t first = 0, end = 0;  // clip frames written
  bool widened = false;        // the range asked for was widened to whole GOPs
  FrameRange leftOut;          // frames asked for that could not be copied (at the front)
  int64_t audioSampleFrames = 0;
  std::string timecode;  // of the first frame written, or empty
  std::string note;      // what the file holds, for people
};

// Writes `out` (its extension names the container). `range` empty: the
// whole clip. The output must not exist unless `replace`; a failure or an
// interruption leaves no partial file and an existing one as it was.
// Throws UsageError for a range outside the clip, Failure otherwise.
RewrapResult RewrapClip(Host::PluginHost& host, Host::Clip& clip, const std::string& file, const std::string& out,
                        const std::optional<RangeText>& range, bool replace);

// A warning on stderr for frames left out; "range: ..." when a range was
// asked, then "wrote PATH (...)", on stdout.
void PrintRewrapped(const RewrapResult& result, const std::string& file, const std::optional<RangeText>& range);

}  // namespace QelvexCli
