#include "Rewrap.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "CardCatalog.h"
#include "ClipSummary.h"
#include "CommandError.h"
#include "CompressedPictures.h"
#include "Interrupt.h"
#include "MpegStreamHeaders.h"
#include "PendingFile.h"
#include "Progress.h"
#include "RewrapPlan.h"
#include "RewrapTags.h"
#include "WavWriter.h"

namespace QelvexCli {
namespace {

// The take's name, or the clip's, as the card index gives it.
std::string RecordingName(const std::string& file) {
  const CardCatalog catalog = CardCatalog::ForClipFile(file);
  const CardClip* clip = catalog.ClipByFile(file);
  return clip ? catalog.RecordingOf(*clip).name : "";
}

// The sound of clip frames [first, end) is the sample frames from the first
// one's start to the end one's; the clip's end is its last sample.
class SoundSpan {
 public:
  explicit SoundSpan(const ImportFileInfoRec& info)
      : mFrames(info.durationFrames),
        mTotal(info.audioSampleFrames),
        mRate(info.audioSampleRate),
        mScale(info.frameRateTimeScale),
        mSize(info.frameRateSampleSize) {}
  int64_t At(int64_t frame) const {
    if (frame >= mFrames || mScale == 0) return mTotal;
    const __int128 samples = __int128(frame) * mRate * mSize / mScale;
    return std::min<int64_t>(int64_t(samples), mTotal);
  }

 private:
  int64_t mFrames, mTotal, mRate;
  uint32_t mScale, mSize;
};

class SoundCopier {
 public:
  SoundCopier(Host::Clip& clip, const std::string& file, RewrapMuxer& muxer, int64_t from)
      : mClip(clip),
        mFile(file),
        mMuxer(muxer),
        mPosition(from),
        mTotal(clip.Info().audioSampleFrames),
        mChannels(clip.Info().audioChannels),
        mBits(clip.Info().audioBitsPerSample) {}
  // Copies the sample frames up to `end`; past the clip's last one, silence.
  void To(int64_t end) {
    while (mPosition < end) {
      const uint32_t count = uint32_t(std::min<int64_t>(end - mPosition, 48000));
      mInterleaved.assign(size_t(count) * size_t(mChannels), 0);
      if (mPosition >= mTotal) {
        mMuxer.WriteAudio(mInterleaved.data(), count);
        mPosition += count;
        continue;
      }
      const uint32_t stored = uint32_t(std::min<int64_t>(count, mTotal - mPosition));
      const int32_t result = mClip.ReadAudio(mPosition, stored, mSamples);
      if (result != resultSuccess)
        throw Failure(mFile + ": audio at sample frame " + std::to_string(mPosition) + ": " +
                      Host::DescribeResult(selImportAudio, result));
      for (int32_t c = 0; c < mChannels; ++c)
        for (uint32_t i = 0; i < stored; ++i)
          mInterleaved[size_t(i) * size_t(mChannels) + size_t(c)] = FloatToSample(mSamples[size_t(c)][i], mBits);
      mMuxer.WriteAudio(mInterleaved.data(), count);
      mPosition += count;
    }
  }

 private:
  Host::Clip& mClip;
  const std::string& mFile;
  RewrapMuxer& mMuxer;
  int64_t mPosition, mTotal;
  int32_t mChannels, mBits;
  std::vector<std::vector<float>> mSamples;
  std::vector<int32_t> mInterleaved;
};

// The plan for the range from pictures that can be copied. Decoding starts
// at I pictures, which carry the sequence headers; a start that is not one
// belongs to a clip that begins inside a GOP of its media file, whose first
// pictures refer to pictures before the clip that the importer does not hand
// over. At the front of the range those frames are left out; further in
// (a later file of a take) the take cannot be copied in one piece.
RewrapPlan PlanCopyable(CompressedPictures& pictures, const StorageOrder& order, FrameRange asked,
                        const std::string& file) {
  const std::vector<int64_t> frameAt = FramesByStorage(order);
  std::map<int64_t, bool> checked;  // storage position -> starts a GOP
  std::vector<uint8_t> picture;
  auto startsGop = [&](int64_t position) {
    const auto known = checked.find(position);
    if (known != checked.end()) return known->second;
    pictures.Read(frameAt.at(size_t(position)), picture);
    const MpegPictureStart start = ReadMpegPictureStart(picture.data(), picture.size());
    return checked[position] = start.sequenceHeader && start.codingType == 1;
  };
  for (int64_t firstUsable = 0;;) {
    RewrapPlan plan;
    try {
      plan = PlanRewrap(order, asked.first, asked.end, firstUsable);
    } catch (const Failure& e) {
      throw Failure(file + ": " + e.what());
    }
    std::optional<int64_t> lastBad;
    bool good = false;
    for (const int64_t position : DecodeStarts(order, plan)) {
      if (startsGop(position)) {
        good = true;
        continue;
      }
      if (good) {
        int64_t from = INT64_MAX, to = -1;
        for (size_t d = 0; d < order.size(); ++d)
          if (order[d].first + order[d].second == position)
            from = std::min<int64_t>(from, int64_t(d)), to = std::max<int64_t>(to, int64_t(d));
        throw Failure(file + ": frames " + std::to_string(from) + " to " + std::to_string(to) +
                      " refer to pictures the importer does not hand over (a media file of the take begins inside "
                      "a GOP), so the take cannot be copied in one piece; rewrap the frames before and after them "
                      "with --range");
      }
      lastBad = position;
    }
    if (!lastBad) return plan;
    firstUsable = *lastBad + 1;
  }
}

}  // namespace

RewrapResult RewrapClip(Host::PluginHost& host, Host::Clip& clip, const std::string& file, const std::string& out,
                        const std::optional<RangeText>& range, bool replace) {
  const auto container = ContainerForPath(out);
  if (!container) throw UsageError(out + ": the name must end in .mov, .mxf, .mkv or .mp4");
  const ImportFileInfoRec& info = clip.Info();
  const int64_t frames = info.durationFrames;
  if (frames <= 0) throw Failure(file + ": the clip has no frames");
  const FrameRange asked = range ? ResolveRange(*range, frames) : FrameRange{0, frames};
  PendingFile pending(out, replace);

  CompressedPictures pictures(host, clip, file);
  const Host::StreamDescription description = pictures.Describe();
  if (int64_t(description.storageFrames.size()) != frames)
    throw Failure(file + ": the importer describes " + std::to_string(description.storageFrames.size()) +
                  " coded pictures for a clip of " + std::to_string(frames) + " frames; nothing was written");
  const RewrapPlan plan = PlanCopyable(pictures, description.storageFrames, asked, file);

  std::vector<uint8_t> picture;
  pictures.Read(plan.pictures.front().frame, picture);
  const auto headers = ReadMpegStreamHeaders(picture.data(), picture.size());
  if (!headers)
    throw Failure(file + ": frame " + std::to_string(plan.pictures.front().frame) +
                  ": the coded picture carries no sequence header, so the stream cannot be copied from it");

  RewrapFormat format;
  format.video = *headers;
  format.bitRate = description.bitrate;
  format.sequenceHeader.assign(picture.begin(), picture.begin() + ptrdiff_t(headers->sequenceHeaderBytes));
  const bool sound = info.hasAudio && info.audioChannels > 0 && info.audioSampleFrames > 0;
  if (sound) {
    format.audioChannels = info.audioChannels;
    format.audioSampleRate = info.audioSampleRate;
    format.audioBits = info.audioBitsPerSample;
  }
  RewrapResult result;
  if (const auto start = clip.StartTimecode())
    result.timecode = format.timecode =
        ContainerTimecode(start->text, start->timeScale, start->sampleSize, plan.first);
  if (const auto date = clip.CreationDate())
    if (const auto utc = UtcDateTime(*date)) format.creationTime = *utc;
  format.title = RecordingName(file);

  const SoundSpan span(info);
  const int64_t soundFrom = sound ? span.At(plan.first) : 0;
  int64_t soundEnd = sound ? span.At(plan.end) : 0;
  // MXF holds whole frames of sound: the samples those frames carry, from
  // the clip (silence only past its end).
  if (const auto wrapped = WrappedSoundSamples(*container, headers->rateNumerator, headers->rateDenominator,
                                               info.audioSampleRate, plan.end - plan.first);
      sound && wrapped)
    soundEnd = soundFrom + *wrapped;
  {
    RewrapMuxer muxer(pending.TemporaryPath(), out, *container, format);
    SoundCopier copier(clip, file, muxer, soundFrom);
    Progress progress("frames", int64_t(plan.pictures.size()));
    for (size_t j = 0; j < plan.pictures.size(); ++j) {
      if (Interrupted()) throw Failure(out + ": interrupted; nothing was written");
      const PlannedPicture& p = plan.pictures[j];
      if (j) pictures.Read(p.frame, picture);
      const bool key = ReadMpegPictureStart(picture.data(), picture.size()).codingType == 1;
      muxer.WriteVideo(picture.data(), picture.size(), p.pts, p.dts, key);
      // The sound up to the end of the pictures decoded so far, so that the
      // two stay interleaved.
      if (sound) copier.To(std::min(soundEnd, span.At(plan.first + int64_t(j) + 1)));
      progress.Update(int64_t(j) + 1);
    }
    if (sound) copier.To(soundEnd);
    muxer.Finish();
    progress.Finish();
  }
  pending.Commit();

  result.path = out;
  result.container = *container;
  result.first = plan.first;
  result.end = plan.end;
  result.widened = plan.first < asked.first || plan.end > asked.end;
  if (plan.first > asked.first) result.leftOut = FrameRange{asked.first, plan.first};
  result.audioSampleFrames = soundEnd - soundFrom;
  const int64_t written = plan.end - plan.first;
  std::string note = std::string(ContainerName(*container)) + ", " + std::to_string(written) + " frames " +
                     std::to_string(plan.first) + " to " + std::to_string(plan.end - 1) + ", MPEG-2 " +
                     std::to_string(headers->width) + "x" + std::to_string(headers->height) + " " +
                     FieldOrderName(headers->progressiveSequence ? fieldOrderProgressive
                                    : headers->topFieldFirst     ? fieldOrderUpperFirst
                                                                 : fieldOrderLowerFirst) +
                     " at " + RateText(uint32_t(headers->rateNumerator), uint32_t(headers->rateDenominator)) +
                     " fps copied";
  if (sound)
    note += "; " + std::to_string(result.audioSampleFrames) + " sample frames, " +
            std::to_string(info.audioChannels) + (info.audioChannels == 1 ? " channel, " : " channels, ") +
            std::to_string(info.audioSampleRate) + " Hz, " + std::to_string(info.audioBitsPerSample) + " bits";
  if (!result.timecode.empty()) note += "; timecode " + result.timecode;
  result.note = note;
  return result;
}

void PrintRewrapped(const RewrapResult& result, const std::string& file, const std::optional<RangeText>& range) {
  if (result.leftOut.Count() > 0) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "qelvex: warning: %s: frames %lld to %lld refer to pictures before the clip's first frame in its "
                 "media file, which the importer does not hand over; they were left out\n",
                 file.c_str(), static_cast<long long>(result.leftOut.first),
                 static_cast<long long>(result.leftOut.end - 1));
  }
  if (range)
    std::printf("range: frames %lld to %lld%s\n", static_cast<long long>(result.first),
                static_cast<long long>(result.end - 1),
                result.widened ? " (widened to whole GOPs, so that every picture has its references)" : "");
  std::printf("wrote %s (%s)\n", result.path.c_str(), result.note.c_str());
  std::fflush(stdout);
}

}  // namespace QelvexCli
