#include "ClipSummary.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CardCatalog.h"
#include "CardXml.h"
#include "Json.h"
#include "Timecode.h"

namespace QelvexCli {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string CodecName(const ImportFileInfoRec& info) {
  return std::string(info.codecName, strnlen(info.codecName, sizeof info.codecName));
}

}  // namespace

std::string DurationText(int64_t frames, uint32_t timeScale, uint32_t sampleSize) {
  if (timeScale == 0) return "?";
  const int64_t ms = frames * int64_t(sampleSize) * 1000 / int64_t(timeScale);
  return Format("%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
}

std::string RateText(uint32_t timeScale, uint32_t sampleSize) {
  if (sampleSize == 0) return "?";
  if (timeScale % sampleSize == 0) return std::to_string(timeScale / sampleSize);
  std::string text = Format("%.3f", double(timeScale) / double(sampleSize));
  while (text.back() == '0') text.pop_back();
  return text;
}

std::string FourCCText(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = char((code >> (8 * i)) & 0xff);
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return text;
}

const char* FieldOrderName(int32_t fieldOrder) {
  switch (fieldOrder) {
    case fieldOrderProgressive: return "progressive";
    case fieldOrderUpperFirst: return "upper field first";
    case fieldOrderLowerFirst: return "lower field first";
    default: return "unknown";
  }
}

ClipSummary Summarize(Host::Clip& clip, const std::string& file) {
  ClipSummary s;
  s.file = file;
  s.info = clip.Info();
  s.mediaFiles = clip.MediaFileCount();
  s.frameSize = clip.FrameSize();
  s.startTimecode = clip.StartTimecode();
  s.creationDate = clip.CreationDate();
  s.analysisDetails = clip.AnalysisDetails();

  const CardCatalog catalog = CardCatalog::ForClipFile(file);
  if (const CardClip* opened = catalog.ClipByFile(file)) {
    s.clipName = opened->name;
    s.clipUmid = opened->umid;
    const Recording recording = catalog.RecordingOf(*opened);
    if (recording.isTake) {
      s.takeName = recording.name;
      s.takeUmid = recording.umid;
    }
    for (const CardClip* c : recording.files)
      s.files.push_back({c->name, c->umid, c->card, c->mp4.string(), c->frames});
    s.missing = recording.missing;
    const XmlFile metadata = ReadXmlFile(opened->metadata.string());
    if (const XmlElement* device = metadata.errorLine ? nullptr : metadata.root.Child("Device")) {
      if (device->HasAttribute("manufacturer")) s.cameraMaker = device->Attribute("manufacturer");
      if (device->HasAttribute("modelName")) s.cameraModel = device->Attribute("modelName");
      if (device->HasAttribute("serialNo")) s.cameraSerial = device->Attribute("serialNo");
    }
  }
  if (s.startTimecode && s.info.durationFrames > 0) {
    const TimecodeRate rate{s.startTimecode->timeScale, s.startTimecode->sampleSize, s.startTimecode->DropFrame()};
    if (const auto start = TimecodeFrames(s.startTimecode->text, rate))
      s.endTimecode = TimecodeText(*start + s.info.durationFrames - 1, rate, s.startTimecode->text);
  }
  return s;
}

std::string SummaryText(const ClipSummary& s) {
  const ImportFileInfoRec& i = s.info;
  std::string out = s.file + "\n";
  auto line = [&](const char* name, const std::string& value) { out += Format("  %-16s %s\n", name, value.c_str()); };
  if (!s.clipName.empty()) line("clip", s.clipName + " (umid " + s.clipUmid + ")");
  if (!s.takeName.empty()) line("take", s.takeName + " (umid " + s.takeUmid + ")");
  if (s.mediaFiles) line("media files", std::to_string(*s.mediaFiles));
  for (const MediaFileSummary& f : s.files)
    out += Format("    %s on %s, %" PRId64 " frames: ", f.clip.c_str(), f.card.c_str(), f.frames) + f.path + "\n";
  for (const std::string& m : s.missing) out += "    missing: " + m + "\n";
  line("frames", Format("%" PRId64 " (%s)", int64_t(i.durationFrames),
                        DurationText(i.durationFrames, i.frameRateTimeScale, i.frameRateSampleSize).c_str()));
  const int32_t width = s.frameSize ? s.frameSize->first : i.width;
  const int32_t height = s.frameSize ? s.frameSize->second : i.height;
  line("frame size", Format("%dx%d", width, height));
  line("frame rate", Format("%s fps (%u/%u)", RateText(i.frameRateTimeScale, i.frameRateSampleSize).c_str(),
                            i.frameRateTimeScale, i.frameRateSampleSize));
  line("field order", FieldOrderName(i.fieldOrder));
  line("pixel aspect", Format("%d:%d", i.pixelAspectNumerator, i.pixelAspectDenominator));
  line("codec", Format("%s, %.1f Mbit/s", CodecName(i).c_str(), double(i.videoBitrate) / 1e6));
  line("pixel format", FourCCText(i.pixelFormat));
  if (i.hasAudio)
    line("audio", Format("%d channel%s, %d Hz, %d bits, %" PRId64 " sample frames", i.audioChannels,
                         i.audioChannels == 1 ? "" : "s", i.audioSampleRate, i.audioBitsPerSample,
                         int64_t(i.audioSampleFrames)));
  else
    line("audio", "none");
  if (s.startTimecode)
    line("start timecode", s.startTimecode->text + (s.startTimecode->DropFrame() ? " (drop-frame)" : ""));
  if (s.endTimecode) line("end timecode", *s.endTimecode + " (last frame)");
  if (s.cameraMaker || s.cameraModel || s.cameraSerial)
    line("camera", s.cameraMaker.value_or("?") + " " + s.cameraModel.value_or("?") + ", serial " +
                       s.cameraSerial.value_or("?"));
  if (s.creationDate) line("creation date", *s.creationDate);
  if (s.analysisDetails && !s.analysisDetails->empty()) {
    out += "  analysis details\n";
    size_t at = 0;
    while (at < s.analysisDetails->size()) {
      size_t end = s.analysisDetails->find('\n', at);
      if (end == std::string::npos) end = s.analysisDetails->size();
      out += "    " + s.analysisDetails->substr(at, end - at) + "\n";
      at = end + 1;
    }
  }
  return out;
}

std::string SummaryJson(const ClipSummary& s) {
  const ImportFileInfoRec& i = s.info;
  JsonWriter json;
  json.BeginObject();
  json.String("file", s.file);
  if (!s.clipName.empty()) {
    json.BeginObject("clip");
    json.String("name", s.clipName);
    json.String("umid", s.clipUmid);
    json.EndObject();
  }
  if (!s.takeName.empty()) {
    json.BeginObject("take");
    json.String("name", s.takeName);
    json.String("umid", s.takeUmid);
    json.EndObject();
  } else {
    json.Null("take");
  }
  if (s.mediaFiles) json.Number("mediaFiles", int64_t(*s.mediaFiles));
  json.BeginArray("files");
  for (const MediaFileSummary& f : s.files) {
    json.BeginObject();
    json.String("clip", f.clip);
    json.String("umid", f.umid);
    json.String("card", f.card);
    json.String("path", f.path);
    json.Number("frames", f.frames);
    json.EndObject();
  }
  json.EndArray();
  json.BeginArray("missing");
  for (const std::string& m : s.missing) json.String({}, m);
  json.EndArray();
  json.Number("frames", int64_t(i.durationFrames));
  json.Number("width", int64_t(s.frameSize ? s.frameSize->first : i.width));
  json.Number("height", int64_t(s.frameSize ? s.frameSize->second : i.height));
  json.IntArray("frameRate", {int64_t(i.frameRateTimeScale), int64_t(i.frameRateSampleSize)});
  json.Number("frameDurationTicks", int64_t(i.frameDuration));
  json.Bool("interlaced", i.fieldOrder != fieldOrderProgressive);
  json.String("fieldOrder", i.fieldOrder == fieldOrderProgressive  ? "progressive"
                            : i.fieldOrder == fieldOrderUpperFirst ? "upper"
                            : i.fieldOrder == fieldOrderLowerFirst ? "lower"
                                                                   : "unknown");
  json.IntArray("pixelAspect", {int64_t(i.pixelAspectNumerator), int64_t(i.pixelAspectDenominator)});
  json.String("pixelFormat", FourCCText(i.pixelFormat));
  json.String("codec", CodecName(i));
  json.Number("videoBitrate", int64_t(i.videoBitrate));
  if (i.hasAudio) {
    json.BeginObject("audio");
    json.Number("channels", int64_t(i.audioChannels));
    json.Number("sampleRate", int64_t(i.audioSampleRate));
    json.Number("bitsPerSample", int64_t(i.audioBitsPerSample));
    json.Number("sampleFrames", int64_t(i.audioSampleFrames));
    json.EndObject();
  } else {
    json.Null("audio");
  }
  if (s.startTimecode) {
    json.String("startTimecode", s.startTimecode->text);
    json.Bool("dropFrame", s.startTimecode->DropFrame());
    json.IntArray("timecodeRate", {int64_t(s.startTimecode->timeScale), int64_t(s.startTimecode->sampleSize)});
  }
  if (s.endTimecode) json.String("endTimecode", *s.endTimecode);
  if (s.cameraMaker || s.cameraModel || s.cameraSerial) {
    json.BeginObject("camera");
    if (s.cameraMaker) json.String("maker", *s.cameraMaker);
    if (s.cameraModel) json.String("model", *s.cameraModel);
    if (s.cameraSerial) json.String("serial", *s.cameraSerial);
    json.EndObject();
  }
  if (s.creationDate) json.String("creationDate", *s.creationDate);
  if (s.analysisDetails) json.String("analysisDetails", *s.analysisDetails);
  json.EndObject();
  return json.Text();
}

}  // namespace QelvexCli
