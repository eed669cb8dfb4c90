#include "CopyCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>

#include "CommandError.h"
#include "Interrupt.h"
#include "Timecode.h"
#include "tessel/Murmur3Mixer.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

// The card's BPAV folder of a clip file (BPAV/CLPR/CLIP/CLIP.MP4).
fs::path BpavOf(const fs::path& mp4) { return mp4.parent_path().parent_path().parent_path(); }

bool SamePicture(const Host::Clip::Picture& a, const Host::Clip::Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixelFormat != b.pixelFormat) return false;
  for (int p = 0; p < 3; ++p)
    if (a.plane[p] != b.plane[p]) return false;
  return true;
}

// The timecode `offset` frames after `start`, written as the importer writes it.
std::string TimecodeAfter(const Host::Clip::Timecode& start, int64_t offset) {
  if (offset == 0) return start.text;
  const TimecodeRate rate{start.timeScale, start.sampleSize, start.DropFrame()};
  const auto frames = TimecodeFrames(start.text, rate);
  if (!frames) return "";
  return TimecodeText(*frames + offset, rate, start.text);
}

}  // namespace

bool HashFile(const fs::path& path, std::string& hash, uint64_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  tessel::utility::Murmur3Mixer mixer;
  std::vector<char> buffer(size_t(1) << 20);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    mixer.Mix(buffer.data(), size_t(n));
  }
  ::close(fd);
  hash = tessel::utility::GuidToString(mixer.ToGuid());
  size = mixer.ByteCount();
  return ok;
}

CopyCheck CheckCopy(Session& session, Host::Clip& source, const Recording& recording, const fs::path& card,
                    const DestinationSnapshot& before) {
  CopyCheck check;
  const fs::path bpav = card / "BPAV";
  const std::vector<fs::path> written = before.NewFiles(bpav);
  const std::set<fs::path> writtenSet(written.begin(), written.end());

  // Which media files the copy holds, and where each starts in the source.
  const size_t count = recording.files.size();
  std::vector<int64_t> start(count + 1, 0);
  std::vector<bool> kept(count, false);
  std::vector<fs::path> sourceCards;
  size_t first = count, last = 0;
  for (size_t i = 0; i < count; ++i) {
    const fs::path& mp4 = recording.files[i]->mp4;
    start[i + 1] = start[i] + recording.files[i]->frames;
    const fs::path from = BpavOf(mp4);
    if (std::find(sourceCards.begin(), sourceCards.end(), from) == sourceCards.end()) sourceCards.push_back(from);
    kept[i] = writtenSet.count(mp4.lexically_relative(from)) > 0;
    if (kept[i]) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == count) {
    check.problem = "no media file of the clip is in the copy";
    return check;
  }
  for (size_t i = first; i <= last; ++i)
    if (!kept[i]) {
      check.problem = "the copy leaves out " + recording.files[i]->name + " in the middle of what it holds";
      return check;
    }
  if (start[count] != source.Info().durationFrames) {
    check.problem = "the card index counts " + std::to_string(start[count]) + " frames, the importer " +
                    std::to_string(source.Info().durationFrames);
    return check;
  }
  check.firstFrame = start[first];
  check.endFrame = start[last + 1];
  for (size_t i = first; i <= last; ++i) {
    check.clips.push_back(recording.files[i]->name);
    if (check.cards.empty() || check.cards.back() != recording.files[i]->card)
      check.cards.push_back(recording.files[i]->card);
  }

  // Every file of each copied clip folder is there.
  for (size_t i = first; i <= last; ++i) {
    const fs::path folder = recording.files[i]->mp4.parent_path();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
      const fs::path relative = entry.path().lexically_relative(BpavOf(recording.files[i]->mp4));
      if (!writtenSet.count(relative)) {
        check.problem = (bpav / relative).string() + " was not copied";
        return check;
      }
    }
  }

  // Every file written (the rebuilt card index aside) hashes as its original.
  for (const fs::path& relative : written) {
    if (Interrupted()) throw Failure("interrupted");
    if (relative.parent_path().empty() && Upper(relative.string()) == "MEDIAPRO.XML") continue;
    fs::path original;
    std::error_code error;
    for (const fs::path& from : sourceCards)
      if (fs::is_regular_file(fs::symlink_status(from / relative, error))) {
        original = from / relative;
        break;
      }
    if (original.empty()) {
      check.problem = (bpav / relative).string() + " is on none of the cards the clip is on";
      return check;
    }
    std::string a, b;
    uint64_t sizeA = 0, sizeB = 0;
    if (!HashFile(original, a, sizeA)) {
      check.problem = original.string() + " could not be read again";
      return check;
    }
    if (!HashFile(bpav / relative, b, sizeB)) {
      check.problem = (bpav / relative).string() + " could not be read back";
      return check;
    }
    if (a != b || sizeA != sizeB) {
      check.problem = (bpav / relative).string() + " differs from " + original.string();
      return check;
    }
    ++check.filesHashed;
    check.bytesHashed += sizeB;
  }

  // The copy opens as the clip or take (or the parts of it) it holds: the
  // same frame count, timecode, and first and last picture of each file.
  const auto sourceStart = source.StartTimecode();
  for (size_t i = first; i <= last;) {
    const fs::path copied = bpav / recording.files[i]->mp4.lexically_relative(BpavOf(recording.files[i]->mp4));
    std::unique_ptr<Host::Clip> copy;
    try {
      copy = session.OpenClip(copied.string());
    } catch (const CommandError& e) {
      check.problem = std::string("the copy does not open: ") + e.what();
      return check;
    }
    const size_t files = std::max<size_t>(1, copy->MediaFileCount().value_or(1));
    const size_t end = std::min(last + 1, i + files);
    const int64_t frames = copy->Info().durationFrames;
    // A part of a take may go on from a card beside the copy's (an earlier
    // copy of the rest): the frames this copy holds come first.
    const bool continues = i + files > last + 1;
    if (continues ? frames < start[end] - start[i] : frames != start[end] - start[i]) {
      check.problem = copied.string() + " opens with " + std::to_string(frames) + " frames in " +
                      std::to_string(files) + " media files, not the " + std::to_string(start[end] - start[i]) +
                      " frames of " + std::to_string(end - i) + " files copied";
      return check;
    }
    if (sourceStart) {
      const auto copyStart = copy->StartTimecode();
      const std::string expected = TimecodeAfter(*sourceStart, start[i]);
      if (!copyStart || copyStart->text != expected) {
        check.problem = copied.string() + " starts at timecode " + (copyStart ? copyStart->text : "(none)") +
                        ", the card's frame at " + (expected.empty() ? "(unknown)" : expected);
        return check;
      }
      if (i == first) check.startTimecode = copyStart->text;
    }
    for (size_t j = i; j < end; ++j) {
      for (int64_t frame : {start[j], start[j + 1] - 1}) {
        if (Interrupted()) throw Failure("interrupted");
        Host::Clip::Picture a, b;
        const int32_t ra = source.ReadFrame(frame, 0, 0, a);
        const int32_t rb = copy->ReadFrame(frame - start[i], 0, 0, b);
        if (ra != resultSuccess || rb != resultSuccess || !SamePicture(a, b)) {
          check.problem = "frame " + std::to_string(frame) + " of the copy is not the card's";
          return check;
        }
      }
    }
    i = end;
  }
  if (sourceStart) check.endTimecode = TimecodeAfter(*sourceStart, check.endFrame - 1);
  return check;
}

}  // namespace QelvexCli
