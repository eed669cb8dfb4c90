// qelvex describe: the compressed stream's description that the clip's
// asynchronous importer hands to hosts that pass pictures through without
// decoding them.
#include <cstdio>

#include "Arguments.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Host/AsyncImporter.h"
#include "Host/StreamDescription.h"
#include "Host/VideoSuites.h"
#include "Session.h"

namespace QelvexCli {
namespace {

// Frame lists longer than this are cut in the text form.
constexpr size_t kListed = 48;

std::string FrameList(const std::vector<int64_t>& frames) {
  std::string text;
  for (size_t i = 0; i < frames.size() && i < kListed; ++i) {
    if (i) text.push_back(' ');
    text.append(std::to_string(frames[i]));
  }
  if (frames.size() > kListed) {
    text.append(" ... (");
    text.append(std::to_string(frames.size() - kListed));
    text.append(" more)");
  }
  return text;
}

}  // namespace

std::string DescribeUsage() {
  return "usage: qelvex describe CLIP.MP4 [--json]\n"
         "\n"
         "Shows the description of the clip's compressed stream that the importer\n"
         "gives hosts that pass the stored MPEG-2 pictures through: their pixel\n"
         "format, the bitrate, the estimated stream size, the frame count and the\n"
         "order the frames are stored (and decoded) in.\n"
         "\n"
         "  --json   the description's JSON text as the importer gives it; each\n"
         "           entry of mStorageFrames is, per frame in display order, its\n"
         "           place in storage order and how many places before it decoding\n"
         "           has to start\n";
}

int RunDescribe(const Words& words) {
  const Arguments args(words, {"json"}, {});
  if (args.Positional().size() != 1) throw UsageError("describe takes one clip file");
  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  int32_t result = 0;
  auto importer = Host::AsyncImporter::Create(clip->Plugin(), clip->Instance(), &result);
  if (!importer)
    throw Failure(file + ": the importer offers no asynchronous importer: " +
                  Host::DescribeResult(selCreateAsyncImporter, result));
  FpixHandle buffer = nullptr;
  result = importer->Get(0, {{0, 0, PixelFormat_CompressedInfo}}, &buffer);
  if (result != asyncResultDone) throw Failure(file + ": the importer gave no stream description");
  const std::string text = Host::DescriptionText(buffer);
  Host::GetFpixSuite()->Dispose(buffer);
  Host::StreamDescription description;
  std::string reason;
  if (!Host::ParseStreamDescription(text, description, reason)) throw Failure(file + ": " + reason);

  if (args.Has("json")) {
    std::printf("%s\n", text.c_str());
    return kExitSuccess;
  }
  auto line = [](const char* name, const std::string& value) { std::printf("  %-16s %s\n", name, value.c_str()); };
  std::printf("%s\n", file.c_str());
  line("pixel format", FourCCText(description.pixelFormat) + " (stored MPEG-2 pictures)");
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.1f Mbit/s", double(description.bitrate) / 1e6);
  line("bitrate", rate);
  char size[96];
  std::snprintf(size, sizeof size, "%llu bytes (%.1f MiB)",
                static_cast<unsigned long long>(description.estimatedStreamSize),
                double(description.estimatedStreamSize) / (1024.0 * 1024.0));
  line("estimated size", size);
  line("frames", std::to_string(description.storageFrames.size()));
  line("intra only", description.iFrameOnly ? "yes" : "no");
  line("storage order", FrameList(description.StorageOrder()));
  line("decode starts", FrameList(description.DecodeStarts()));
  return kExitSuccess;
}

}  // namespace QelvexCli
