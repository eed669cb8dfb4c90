#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Arguments.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Export.h"
#include "ParallelFrames.h"
#include "Session.h"

namespace QelvexCli {

ExportResult ExportClip(Host::Clip& clip, const std::string& file, const std::string& folder, int jobs) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw Failure(folder + ": " + error.message());
  const std::filesystem::path dir(folder);
  ExportResult result;

  const std::string infoPath = (dir / "info.json").string();
  {
    const std::string json = SummaryJson(Summarize(clip, file));
    FILE* out = std::fopen(infoPath.c_str(), "wb");
    if (!out) throw Failure(infoPath + ": " + std::strerror(errno));
    const bool ok = std::fwrite(json.data(), 1, json.size(), out) == json.size();
    if (std::fclose(out) != 0 || !ok) {
      std::filesystem::remove(infoPath, error);
      throw Failure(infoPath + ": " + std::strerror(errno));
    }
  }

  const int64_t frames = clip.Info().durationFrames;
  if (frames <= 0) throw Failure(file + ": the clip has no frames");
  const std::string videoPath = (dir / "video.y4m").string();
  {
    Progress progress("frames", frames);
    WriteY4mFile(clip, file, videoPath, FrameRange{0, frames}, SizeChoice{}, &progress, result.warnings, jobs);
  }
  const ImportFileInfoRec& info = clip.Info();
  result.files.push_back(videoPath);
  result.notes.push_back(std::to_string(frames) + " frames, " + std::to_string(info.width) + "x" +
                         std::to_string(info.height) + " " + FieldOrderName(info.fieldOrder) + " at " +
                         RateText(info.frameRateTimeScale, info.frameRateSampleSize) + " fps");
  result.frames = frames;

  if (clip.Info().hasAudio) {
    const std::string audioPath = (dir / "audio.wav").string();
    WriteWavFile(clip, file, audioPath);
    result.files.push_back(audioPath);
    result.notes.push_back(std::to_string(info.audioSampleFrames) + " sample frames, " +
                           std::to_string(info.audioChannels) + (info.audioChannels == 1 ? " channel, " : " channels, ") +
                           std::to_string(info.audioSampleRate) + " Hz, " + std::to_string(info.audioBitsPerSample) +
                           " bits");
    result.audioSampleFrames = info.audioSampleFrames;
  }
  result.files.push_back(infoPath);
  result.notes.push_back("what qelvex info --json shows");
  return result;
}

std::string ExportUsage() {
  return "usage: qelvex export CLIP.MP4 --out DIR [--jobs N]\n"
         "\n"
         "Writes the whole clip or take into DIR (created when missing; files of\n"
         "these names are replaced): video.y4m (every frame, planar 4:2:0),\n"
         "audio.wav (every channel at the clip's bit depth; only when the clip has\n"
         "sound) and info.json (what `qelvex info --json` shows). A progress bar is\n"
         "drawn when stderr is a terminal.\n"
         "\n"
         "  --out DIR   the folder to write into (required)\n"
         "  --jobs N    decode the video with N jobs on the host's worker threads\n"
         "              (default: the number of processors; 1 decodes on one\n"
         "              thread); the files are the same for every N\n";
}

int RunExport(const Words& words) {
  const Arguments args(words, {}, {"out", "jobs"});
  if (args.Positional().size() != 1) throw UsageError("export takes one clip file");
  const auto out = args.Value("out");
  if (!out || out->empty()) throw UsageError("export needs --out DIR");
  const int jobs = args.Value("jobs") ? ParseJobs(*args.Value("jobs")) : DefaultJobs();
  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  const ExportResult result = ExportClip(*clip, file, *out, jobs);
  PrintWarnings(result.warnings);
  if (::isatty(STDOUT_FILENO) == 1)
    for (size_t i = 0; i < result.files.size(); ++i)
      std::printf("wrote %s (%s)\n", result.files[i].c_str(), result.notes[i].c_str());
  return kExitSuccess;
}

}  // namespace QelvexCli
