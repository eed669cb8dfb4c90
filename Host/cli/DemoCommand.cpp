#include <cstdio>
#include <filesystem>

#include "Arguments.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Export.h"
#include "Interrupt.h"
#include "MediaModule.h"
#include "Session.h"

namespace QelvexCli {

std::string DemoUsage() {
  return "usage: qelvex demo [DIR]\n"
         "\n"
         "Makes a sample take that spans two cards (1920x1080 interlaced at 59.94,\n"
         "stereo audio, start timecode 01:00:00:00) in DIR/cards, shows what the\n"
         "importer reports about it, and exports it to DIR/export. DIR defaults to\n"
         "qelvex-demo; the card folders in it are replaced.\n";
}

int RunDemo(const Words& words) {
  const Arguments args(words, {}, {});
  if (args.Positional().size() > 1) throw UsageError("demo takes at most one folder");
  const std::filesystem::path root(args.Positional().empty() ? "qelvex-demo" : args.Positional()[0]);
  cardgen::CardOptions options;
  options.outDir = (root / "cards").string();
  options.cardName = "DEMO";
  options.format = "1080i59.94";
  options.audio = "stereo16";
  options.clips = 4;
  options.frames = 45;
  options.take = true;
  options.spanCards = 2;
  options.startTimecode = "01:00:00:00";
  const MediaModule& media = Media();
  std::printf("Making a sample take of %d clips on %d cards in %s ...\n", options.clips, options.spanCards,
              options.outDir.c_str());
  std::fflush(stdout);
  cardgen::Manifest manifest;
  try {
    manifest = media.makeCards(options);
  } catch (const std::exception& e) {
    throw Failure(options.outDir + ": the sample cards could not be written: " + e.what());
  }
  if (Interrupted()) throw Failure(options.outDir + ": interrupted");
  if (manifest.takes.empty() || manifest.takes[0].mp4s.empty())
    throw Failure(options.outDir + ": the card generator wrote no take");
  const std::string file = (std::filesystem::path(options.outDir) / manifest.takes[0].mp4s[0]).string();

  Session session;
  auto clip = session.OpenClip(file);
  std::printf("\n$ qelvex info %s\n%s\n", file.c_str(), SummaryText(Summarize(*clip, file)).c_str());
  const std::string exportDir = (root / "export").string();
  std::printf("$ qelvex export %s --out %s\n", file.c_str(), exportDir.c_str());
  std::fflush(stdout);
  const ExportResult result = ExportClip(*clip, file, exportDir, true);
  PrintWarnings(result.warnings);

  std::printf("\nDone. Everything is in %s:\n", root.string().c_str());
  std::printf("  cards:   ");
  for (size_t i = 0; i < manifest.cards.size(); ++i)
    std::printf("%s%s", i ? ", " : "", (std::filesystem::path(options.outDir) / manifest.cards[i].name).c_str());
  std::printf("\n  opened:  %s (the take's first clip; the importer found the rest)\n", file.c_str());
  for (size_t i = 0; i < result.files.size(); ++i)
    std::printf("  wrote:   %s (%s)\n", result.files[i].c_str(), result.notes[i].c_str());
  return kExitSuccess;
}

}  // namespace QelvexCli
