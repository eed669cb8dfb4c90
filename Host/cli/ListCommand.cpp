#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Arguments.h"
#include "CardCatalog.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "Commands.h"
#include "Json.h"
#include "Missing.h"
#include "Session.h"
#include "Timecode.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

// One take or lone clip as the importer opens it.
struct Entry {
  const Recording* recording = nullptr;
  bool opened = false;
  ImportFileInfoRec info{};
  std::optional<Host::Clip::Timecode> start;
  std::string end;
  std::vector<std::string> problems;
};

Entry Describe(Session& session, const Recording& r) {
  Entry e;
  e.recording = &r;
  e.problems = r.missing;
  if (r.files.empty()) {
    e.problems.push_back("none of its clips is on a card here");
    return e;
  }
  const std::string file = r.files.front()->mp4.string();
  try {
    auto clip = session.OpenClip(file);
    e.opened = true;
    e.info = clip->Info();
    e.start = clip->StartTimecode();
    if (e.start && e.info.durationFrames > 0) {
      const TimecodeRate rate{e.start->timeScale, e.start->sampleSize, e.start->DropFrame()};
      if (const auto frames = TimecodeFrames(e.start->text, rate))
        e.end = TimecodeText(*frames + e.info.durationFrames - 1, rate, e.start->text);
    }
  } catch (const CommandError& error) {
    e.problems.push_back(std::string("cannot be opened: ") + error.what());
  }
  return e;
}

std::string FormatText(const ImportFileInfoRec& i) {
  return std::to_string(i.width) + "x" + std::to_string(i.height) + " " +
         RateText(i.frameRateTimeScale, i.frameRateSampleSize) + (i.fieldOrder == fieldOrderProgressive ? "p" : "i");
}

std::string AudioText(const ImportFileInfoRec& i) {
  if (!i.hasAudio) return "none";
  return std::to_string(i.audioChannels) + " ch " + std::to_string(i.audioBitsPerSample) + "-bit";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// Clip folders on the card that its card index does not list.
std::vector<std::string> UnlistedClips(const Card& card, const CardCatalog& catalog) {
  std::vector<std::string> out;
  const fs::path clips = card.index.parent_path() / "CLPR";
  std::error_code error;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(clips, error), end; !error && it != end; it.increment(error))
    if (it->is_directory(error)) folders.push_back(it->path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    const fs::path mp4 = folder / (folder.filename().string() + ".MP4");
    if (fs::exists(mp4, error) && !catalog.ClipByFile(mp4)) out.push_back(folder.filename().string());
  }
  return out;
}

std::string CardProblem(const Card& card) {
  if (card.indexErrorLine)
    return "the card index " + card.index.string() + " is damaged at line " + std::to_string(card.indexErrorLine) +
           "; its clips are not listed (each clip's MP4 file may still be readable: copy the card index from a "
           "backup, or open the clips with a tool that reads plain MP4)";
  return "";
}

}  // namespace

std::string ListUsage() {
  return "usage: qelvex list CARD_OR_FOLDER [--json]\n"
         "\n"
         "Lists every take and lone clip on a card (a folder holding BPAV), or on\n"
         "every card of a folder of cards: name, frames, running time, start and\n"
         "end timecode, format, audio and the cards a take spans (the cards beside\n"
         "this one are read too, for takes that continue there). What is missing\n"
         "or damaged is named under each.\n"
         "\n"
         "  --json   the same as one JSON object\n";
}

int RunList(const Words& words) {
  const Arguments args(words, {"json"}, {});
  if (args.Positional().size() != 1) throw UsageError("list takes one card or folder");
  const std::string& target = args.Positional()[0];
  std::error_code error;
  if (!fs::exists(target, error)) throw Failure(target + ": no such folder; give a card's folder");
  if (!fs::is_directory(target, error)) throw Failure(target + ": is not a folder; give a card's folder");
  const CardCatalog catalog = CardCatalog::Read(target);
  if (catalog.Asked().empty()) throw Failure(target + ": " + NotACardText());

  const std::vector<Recording> recordings = catalog.Recordings();
  Session session;
  std::vector<Entry> entries;
  for (const Recording& r : recordings) entries.push_back(Describe(session, r));

  if (args.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.BeginArray("cards");
    for (size_t asked : catalog.Asked()) {
      const Card& card = catalog.Cards()[asked];
      json.BeginObject();
      json.String("name", card.name);
      json.String("folder", card.folder.string());
      json.BeginArray("problems");
      if (!CardProblem(card).empty()) json.String({}, CardProblem(card));
      for (const std::string& clip : UnlistedClips(card, catalog))
        json.String({}, "the clip folder " + clip + " is not listed in the card index");
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.BeginArray("recordings");
    for (const Entry& e : entries) {
      const Recording& r = *e.recording;
      json.BeginObject();
      json.String("name", r.name);
      json.String("kind", r.isTake ? "take" : "clip");
      json.String("umid", r.umid);
      json.String("card", r.card);
      json.BeginArray("cards");
      for (const std::string& card : r.cards) json.String({}, card);
      json.EndArray();
      json.BeginArray("files");
      for (const CardClip* c : r.files) {
        json.BeginObject();
        json.String("clip", c->name);
        json.String("card", c->card);
        json.String("path", c->mp4.string());
        json.Number("frames", c->frames);
        json.EndObject();
      }
      json.EndArray();
      if (e.opened) {
        json.Number("frames", int64_t(e.info.durationFrames));
        json.String("duration",
                    DurationText(e.info.durationFrames, e.info.frameRateTimeScale, e.info.frameRateSampleSize));
        if (e.start) json.String("startTimecode", e.start->text);
        if (!e.end.empty()) json.String("endTimecode", e.end);
        json.String("format", FormatText(e.info));
        json.String("codec", std::string(e.info.codecName, strnlen(e.info.codecName, sizeof e.info.codecName)));
        if (e.info.hasAudio) {
          json.BeginObject("audio");
          json.Number("channels", int64_t(e.info.audioChannels));
          json.Number("bitsPerSample", int64_t(e.info.audioBitsPerSample));
          json.Number("sampleRate", int64_t(e.info.audioSampleRate));
          json.EndObject();
        } else {
          json.Null("audio");
        }
      }
      json.BeginArray("problems");
      for (const std::string& p : e.problems) json.String({}, p);
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::fputs(json.Text().c_str(), stdout);
    return kExitSuccess;
  }

  for (size_t asked : catalog.Asked()) {
    const Card& card = catalog.Cards()[asked];
    std::printf("card %s (%s)\n", card.name.c_str(), card.folder.c_str());
    if (!CardProblem(card).empty()) std::printf("  ! %s\n", CardProblem(card).c_str());
    for (const std::string& clip : UnlistedClips(card, catalog))
      std::printf("  ! the clip folder %s is not listed in the card index\n", clip.c_str());
  }
  if (entries.empty()) return kExitSuccess;
  std::printf("\n%-6s %-4s %6s %-12s %-11s  %-11s  %-16s %-12s %s\n", "NAME", "KIND", "FRAMES", "DURATION", "START",
              "END", "FORMAT", "AUDIO", "CARDS");
  for (const Entry& e : entries) {
    const Recording& r = *e.recording;
    if (e.opened)
      std::printf("%-6s %-4s %6" PRId64 " %-12s %-11s  %-11s  %-16s %-12s %s\n", r.name.c_str(),
                  r.isTake ? "take" : "clip", int64_t(e.info.durationFrames),
                  DurationText(e.info.durationFrames, e.info.frameRateTimeScale, e.info.frameRateSampleSize).c_str(),
                  e.start ? e.start->text.c_str() : "-", e.end.empty() ? "-" : e.end.c_str(),
                  FormatText(e.info).c_str(), AudioText(e.info).c_str(), Joined(r.cards).c_str());
    else
      std::printf("%-6s %-4s %6s %-12s %-11s  %-11s  %-16s %-12s %s\n", r.name.c_str(), r.isTake ? "take" : "clip",
                  "-", "-", "-", "-", "-", "-", Joined(r.cards).c_str());
    for (const std::string& p : e.problems) std::printf("  ! %s\n", p.c_str());
  }
  return kExitSuccess;
}

}  // namespace QelvexCli
