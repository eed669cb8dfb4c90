// qelvex copy: a clip or take, from every card it spans, copied by the
// importer as a card under the destination, then checked against the card.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "Arguments.h"
#include "CardCatalog.h"
#include "CardRecordings.h"
#include "ClipExport.h"
#include "CommandError.h"
#include "Commands.h"
#include "CopyCheck.h"
#include "DestinationSnapshot.h"
#include "Interrupt.h"
#include "Missing.h"
#include "Progress.h"
#include "Session.h"
#include "tessel/String.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  return text;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

// The bar on a terminal; otherwise a plain line at every tenth of the way.
class CopyProgress {
 public:
  explicit CopyProgress(std::string name) : mName(std::move(name)), mTerminal(::isatty(STDERR_FILENO) == 1) {}
  ~CopyProgress() { Finish(); }

  bool Update(uint64_t done, uint64_t total) {
    if (Interrupted()) return false;
    const int64_t doneKb = int64_t(done / 1000), totalKb = int64_t(total / 1000);
    if (mTerminal) {
      if (!mBar) mBar = std::make_unique<Progress>("kB", totalKb);
      mBar->Update(doneKb);
    } else {
      const int tenth = total ? int(done * 10 / total) : 10;
      if (tenth > mTenth) {
        mTenth = tenth;
        std::fprintf(stderr, "copying %s: %d%% (%s of %s)\n", mName.c_str(), tenth * 10, Megabytes(done).c_str(),
                     Megabytes(total).c_str());
        std::fflush(stderr);
      }
    }
    mTotal = total;
    return true;
  }
  void Finish() {
    if (mBar) mBar->Finish();
  }
  uint64_t Total() const { return mTotal; }

 private:
  std::string mName;
  bool mTerminal;
  int mTenth = 0;
  uint64_t mTotal = 0;
  std::unique_ptr<Progress> mBar;
};

struct Job {
  std::string file;  // a clip file of the take or clip
  fs::path card;     // the card folder the copy goes to
};

// Copies and checks one clip or take; throws Failure when it did not
// succeed, after the caller's snapshot has been restored.
void CopyOne(Session& session, const Job& job, const std::optional<RangeText>& rangeAsked,
             const DestinationSnapshot& before, const std::string& dest) {
  auto clip = session.OpenClip(job.file);
  const int64_t clipFrames = clip->Info().durationFrames;
  if (clipFrames <= 0) throw Failure(job.file + ": the clip has no frames");
  std::optional<FrameRange> range;
  if (rangeAsked) range = ResolveRange(*rangeAsked, clipFrames);

  const CardCatalog catalog = CardCatalog::ForClipFile(job.file);
  const CardClip* listed = catalog.ClipByFile(job.file);
  if (!listed) throw Failure(job.file + ": the card index does not list the clip");
  const Recording recording = catalog.RecordingOf(*listed);
  ReportMissing(job.file, recording.missing);

  const std::string unchanged = "; " + dest + " is as it was";
  CopyProgress progress(recording.name);
  Host::Clip::CopyRequest request;
  const std::string absolute = fs::absolute(job.card).string();
  request.destination = tessel::utility::UTF8to16(absolute);
  if (range) request.trim = std::make_pair(range->first, range->end);
  request.progress = [&](uint64_t done, uint64_t total) { return progress.Update(done, total); };
  std::string reason;
  const int32_t result = clip->Copy(request, nullptr, &reason);
  progress.Finish();
  if (result != resultSuccess) {
    const bool restored = before.Restore();
    const std::string left = restored ? unchanged : "; some of what it wrote in " + dest + " could not be removed";
    if (result == resultCopyCancelled) throw Failure(job.file + ": interrupted, nothing was copied" + left);
    if (reason.empty()) reason = Host::DescribeResult(selCopyOrTrimClip, result);
    // The file named as the user named the destination.
    if (reason.compare(0, absolute.size(), absolute) == 0)
      reason = job.card.string() + reason.substr(absolute.size());
    throw Failure(job.file + ": could not copy to " + job.card.string() + ": " + reason + left);
  }

  CopyCheck check;
  try {
    check = CheckCopy(session, *clip, recording, job.card, before);
  } catch (const CommandError& e) {
    check.problem = e.what();
  }
  // Stopped at the very end: the copy is taken back as well.
  if (check.problem.empty() && Interrupted()) check.problem = "interrupted";
  if (!check.problem.empty()) {
    const bool restored = before.Restore();
    if (check.problem == "interrupted")
      throw Failure(job.file + ": interrupted while checking the copy; it was removed" +
                    (restored ? unchanged : std::string()));
    throw Failure(job.file + ": the copy in " + job.card.string() + " does not match the card: " + check.problem +
                  (restored ? "; it was removed" + unchanged : "; it could not all be removed"));
  }

  const int64_t frames = check.endFrame - check.firstFrame;
  const bool whole = frames == clipFrames;
  std::printf("copied %s%s %s (%s from %s %s; %" PRId64 " frames", whole ? "" : "part of ",
              recording.isTake ? "take" : "clip", recording.name.c_str(), Joined(check.clips).c_str(),
              check.cards.size() == 1 ? "card" : "cards", Joined(check.cards).c_str(), frames);
  if (!check.startTimecode.empty()) std::printf(", %s to %s", check.startTimecode.c_str(), check.endTimecode.c_str());
  std::printf("; %s) to %s\n", Megabytes(progress.Total()).c_str(), job.card.string().c_str());
  if (range && (range->first != check.firstFrame || range->end != check.endFrame))
    std::printf("  --range %s widened to whole media files: frames %" PRId64 " to %" PRId64 " of %" PRId64 "\n",
                rangeAsked->text.c_str(), check.firstFrame, check.endFrame - 1, clipFrames);
  std::printf(
      "  checked: the copy opens with the same frames and timecode; %zu files (%s) hash the same as on "
      "the card\n",
      check.filesHashed, Megabytes(check.bytesHashed).c_str());
  std::fflush(stdout);
}

}  // namespace

std::string CopyUsage() {
  return "usage: qelvex copy CLIP.MP4 DEST [--range A:B]\n"
         "       qelvex copy --all CARD DEST\n"
         "\n"
         "Copies the clip, or the whole take it belongs to from every card the take\n"
         "spans, as a card of its own in DEST (DEST/BPAV/...: the clip folders with\n"
         "every file in them, the take's playlists and a card index), through the\n"
         "importer. Then checks the copy: it opens with the same frames and\n"
         "timecode, and every file it wrote has the same content hash as the card's.\n"
         "A card already in DEST gains the clips; no file is ever replaced, no link\n"
         "on the card is followed and none in DEST written through. A failed,\n"
         "interrupted or mismatching copy is removed, leaving DEST as it was.\n"
         "A progress bar is drawn when stderr is a terminal, plain progress lines\n"
         "otherwise; what was copied is listed on stdout.\n"
         "\n"
         "  --range A:B  only the media files that hold frames A to B-1 (A:, :B\n"
         "               and N as for frames); whole files are copied, so the range\n"
         "               is widened to their bounds, and the command says so\n"
         "  --all        CARD is a card (or a folder of cards): every take and lone\n"
         "               clip on it goes into DEST/NAME, named after the take or clip\n";
}

int RunCopy(const Words& words) {
  const Arguments args(words, {"all"}, {"range"});
  const bool all = args.Has("all");
  if (args.Positional().size() != 2)
    throw UsageError(all ? "copy --all takes a card folder and a destination folder"
                         : "copy takes a clip file and a destination folder");
  if (all && args.Has("range")) throw UsageError("--range copies part of one clip; it does not go with --all");
  std::optional<RangeText> range;
  if (const auto text = args.Value("range")) range = ParseRange(*text);
  const std::string& target = args.Positional()[0];
  const std::string& dest = args.Positional()[1];
  if (dest.empty()) throw UsageError("the destination folder is empty");

  std::vector<Job> jobs;
  if (all) {
    for (const CardRecording& r : CardRecordings(target)) jobs.push_back({r.firstFile, fs::path(dest) / r.name});
  } else {
    jobs.push_back({target, fs::path(dest)});
  }

  Session session;
  // Taken once: a failure in any copy of the run takes every one back.
  const DestinationSnapshot before(dest);
  for (const Job& job : jobs) CopyOne(session, job, range, before, dest);
  return kExitSuccess;
}

}  // namespace QelvexCli
