#include <cstdio>
#include <filesystem>

#include "Arguments.h"
#include "CardRecordings.h"
#include "CommandError.h"
#include "Commands.h"
#include "FileProblem.h"
#include "Missing.h"
#include "Rewrap.h"
#include "Session.h"

namespace QelvexCli {

namespace fs = std::filesystem;

std::string RewrapUsage() {
  return "usage: qelvex rewrap CLIP.MP4 OUT.mov|OUT.mxf|OUT.mkv|OUT.mp4 [--range A:B] [--force] [--strict]\n"
         "       qelvex rewrap --all CARD OUTDIR [--format mov|mxf|mkv|mp4] [--force] [--strict]\n"
         "\n"
         "Puts the clip, or the whole take it belongs to (from every card it spans),\n"
         "into one file that editing applications open, without re-encoding: the\n"
         "MPEG-2 pictures as the card stores them, every sound channel at its stored\n"
         "16 or 24 bits (big-endian PCM in MOV and MP4, little-endian in MXF and\n"
         "Matroska), the start timecode (a MOV or MP4 timecode track, the MXF\n"
         "timecode, a Matroska TIMECODE tag), the creation date and the take's or\n"
         "clip's name. The extension of OUT names the container. A failed or\n"
         "interrupted rewrap leaves no partial file. What was written is listed on\n"
         "stdout; a progress bar is drawn when stderr is a terminal.\n"
         "\n"
         "  --range A:B   frames A to B-1 (also A:, :B, N), widened to whole GOPs so\n"
         "                that no picture loses a reference; the range written is\n"
         "                printed\n"
         "  --all         CARD is a card (or a folder of cards): every take and lone\n"
         "                clip on it becomes OUTDIR/NAME.EXT, named after it\n"
         "  --format EXT  the container for --all (default mov)\n"
         "  --force       replace an existing output file\n"
         "  --strict      fail (status 2) when part of a take is missing\n";
}

int RunRewrap(const Words& words) {
  const Arguments args(words, {"force", "strict", "all"}, {"range", "format"});
  const bool all = args.Has("all"), force = args.Has("force"), strict = args.Has("strict");
  if (args.Positional().size() != 2)
    throw UsageError(all ? "rewrap --all takes a card folder and an output folder"
                         : "rewrap takes a clip file and an output file");
  const std::string& target = args.Positional()[0];
  std::optional<RangeText> range;
  if (const auto text = args.Value("range")) {
    if (all) throw UsageError("--range applies to one clip, not to --all");
    range = ParseRange(*text);
  }

  std::vector<std::pair<std::string, std::string>> jobs;  // clip file, output
  if (all) {
    const std::string extension = args.Value("format").value_or("mov");
    if (!ContainerForPath("." + extension))
      throw UsageError("--format " + extension + ": expected mov, mxf, mkv or mp4");
    const fs::path folder(args.Positional()[1]);
    for (const CardRecording& r : CardRecordings(target))
      jobs.emplace_back(r.firstFile, (folder / (r.name + "." + extension)).string());
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
      fs::create_directories(folder, error);
      if (error) throw Failure(folder.string() + ": " + FolderProblem(folder.string()));
    }
  } else {
    if (args.Has("format")) throw UsageError("--format applies to --all; the output's extension names the container");
    const std::string& out = args.Positional()[1];
    if (!ContainerForPath(out)) throw UsageError(out + ": the name must end in .mov, .mxf, .mkv or .mp4");
    jobs.emplace_back(target, out);
  }

  Session session;
  for (const auto& [file, out] : jobs) {
    auto clip = session.OpenClip(file);
    const std::vector<std::string> missing = MissingParts(file);
    ReportMissing(file, missing);
    if (strict && !missing.empty())
      throw Failure(file + ": part of the take is missing and --strict was given; nothing was written for it");
    const RewrapResult result = RewrapClip(session.PluginHost(), *clip, file, out, range, force);
    PrintRewrapped(result, file, range);
  }
  return kExitSuccess;
}

}  // namespace QelvexCli
