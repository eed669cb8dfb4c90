#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Arguments.h"
#include "CardRecordings.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Export.h"
#include "FileProblem.h"
#include "Missing.h"
#include "ParallelFrames.h"
#include "Session.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

// The files an export wrote so far; unless kept, removed with the object,
// and the folder with them when the export made it.
class WrittenFiles {
 public:
  WrittenFiles(fs::path folder, bool madeFolder) : mFolder(std::move(folder)), mMadeFolder(madeFolder) {}
  ~WrittenFiles() {
    if (mKept) return;
    std::error_code ignored;
    for (const std::string& path : mPaths) fs::remove(path, ignored);
    if (mMadeFolder) fs::remove(mFolder, ignored);  // only when empty
  }
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;
  // Called before the file is opened: a partly written one goes too.
  void Add(const std::string& path) { mPaths.push_back(path); }
  void Keep() { mKept = true; }

 private:
  fs::path mFolder;
  bool mMadeFolder;
  std::vector<std::string> mPaths;
  bool mKept = false;
};

// Makes the folder, or checks that it may be written into. Answers whether
// it made it.
bool PrepareFolder(const std::string& folder, bool replace) {
  std::error_code error;
  if (fs::exists(folder, error)) {
    if (!fs::is_directory(folder, error)) throw Failure(folder + ": " + FolderProblem(folder));
    if (!replace && !fs::is_empty(folder, error))
      throw Failure(folder +
                    ": the folder exists and is not empty; give a new folder, or add --force to replace "
                    "video.y4m, audio.wav and info.json in it");
    return false;
  }
  fs::create_directories(folder, error);
  if (error) throw Failure(folder + ": " + FolderProblem(folder));
  return true;
}

}  // namespace

ExportResult ExportClip(Host::Clip& clip, const std::string& file, const std::string& folder, bool replace,
                        int jobs) {
  const int64_t frames = clip.Info().durationFrames;
  if (frames <= 0) throw Failure(file + ": the clip has no frames");
  WrittenFiles written(folder, PrepareFolder(folder, replace));
  const fs::path dir(folder);
  ExportResult result;

  const std::string videoPath = (dir / "video.y4m").string();
  written.Add(videoPath);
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

  const std::string audioPath = (dir / "audio.wav").string();
  if (clip.Info().hasAudio) {
    written.Add(audioPath);
    WriteWavFile(clip, file, audioPath);
    result.files.push_back(audioPath);
    result.notes.push_back(std::to_string(info.audioSampleFrames) + " sample frames, " +
                           std::to_string(info.audioChannels) +
                           (info.audioChannels == 1 ? " channel, " : " channels, ") +
                           std::to_string(info.audioSampleRate) + " Hz, " + std::to_string(info.audioBitsPerSample) +
                           " bits");
    result.audioSampleFrames = info.audioSampleFrames;
  }

  const std::string infoPath = (dir / "info.json").string();
  written.Add(infoPath);
  {
    const std::string json = SummaryJson(Summarize(clip, file));
    FILE* out = std::fopen(infoPath.c_str(), "wb");
    if (!out) throw Failure(infoPath + ": " + WriteProblem(infoPath));
    const bool ok = std::fwrite(json.data(), 1, json.size(), out) == json.size();
    if (std::fclose(out) != 0 || !ok) throw Failure(infoPath + ": " + WriteProblem(infoPath));
  }
  result.files.push_back(infoPath);
  result.notes.push_back("what qelvex info --json shows");

  // An older sound beside new pictures would pass for theirs.
  if (!clip.Info().hasAudio) {
    std::error_code error;
    fs::remove(audioPath, error);
    if (error) throw Failure(audioPath + ": an older audio.wav is in the folder and could not be removed");
  }
  written.Keep();
  return result;
}

void PrintWritten(const ExportResult& result) {
  for (size_t i = 0; i < result.files.size(); ++i)
    std::printf("wrote %s (%s)\n", result.files[i].c_str(), result.notes[i].c_str());
  std::fflush(stdout);
}

std::string ExportUsage() {
  return "usage: qelvex export CLIP.MP4 --out DIR [--force] [--strict] [--jobs N]\n"
         "       qelvex export --all CARD --out DIR [--force] [--strict] [--jobs N]\n"
         "\n"
         "Writes the whole clip or take into DIR: video.y4m (every frame, planar\n"
         "4:2:0, the start timecode as an X comment), audio.wav (every channel at\n"
         "the clip's bit depth, the start timecode as a broadcast-wave time\n"
         "reference; only when the clip has sound) and info.json (what `qelvex\n"
         "info --json` shows). DIR must be new or empty. A failed or interrupted\n"
         "export removes what it wrote. A progress bar is drawn when stderr is a\n"
         "terminal; the files written are listed on stdout.\n"
         "\n"
         "  --out DIR   the folder to write into (required)\n"
         "  --all       CARD is a card (or a folder of cards): every take and lone\n"
         "              clip on it goes into DIR/NAME, named after the take or clip\n"
         "  --force     write into a folder that holds files; only video.y4m,\n"
         "              audio.wav and info.json are replaced\n"
         "  --strict    fail (status 2) when part of a take is missing\n"
         "  --jobs N    decode the video with N jobs on the host's worker threads\n"
         "              (default: the number of processors; 1 decodes on one\n"
         "              thread); the files are the same for every N\n";
}

int RunExport(const Words& words) {
  const Arguments args(words, {"force", "strict", "all"}, {"out", "jobs"});
  const bool all = args.Has("all");
  if (args.Positional().size() != 1)
    throw UsageError(all ? "export --all takes one card folder" : "export takes one clip file");
  const auto out = args.Value("out");
  if (!out || out->empty()) throw UsageError("export needs --out DIR");
  const bool force = args.Has("force"), strict = args.Has("strict");
  const int jobs = args.Value("jobs") ? ParseJobs(*args.Value("jobs")) : DefaultJobs();
  const std::string& target = args.Positional()[0];

  std::vector<std::pair<std::string, std::string>> exports;  // clip file, folder
  if (all) {
    for (const CardRecording& r : CardRecordings(target))
      exports.emplace_back(r.firstFile, (fs::path(*out) / r.name).string());
  } else {
    exports.emplace_back(target, *out);
  }

  Session session;
  int status = kExitSuccess;
  for (const auto& [file, folder] : exports) {
    auto clip = session.OpenClip(file);
    const std::vector<std::string> missing = MissingParts(file);
    ReportMissing(file, missing);
    if (strict && !missing.empty())
      throw Failure(file + ": part of the take is missing and --strict was given; nothing was written for it");
    const ExportResult result = ExportClip(*clip, file, folder, force, jobs);
    PrintWarnings(result.warnings);
    PrintWritten(result);
  }
  return status;
}

}  // namespace QelvexCli
