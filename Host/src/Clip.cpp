#include "Host/Clip.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Host/FileManager.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"
#include "tessel/String.h"

namespace Host {
namespace {

// Importer IDs key the host's frame cache; every open clip gets its own, as
// does every file reference the file manager suite is told about.
std::atomic<int32_t> gNextImporterID{1};
std::atomic<uint64_t> gNextFileRef{1};

std::string ReasonFromReports(const std::vector<ErrorReport>& reports) {
  for (auto it = reports.rbegin(); it != reports.rend(); ++it)
    if (!it->text.empty()) return tessel::utility::UTF16to8(it->text);
  return {};
}

}  // namespace

namespace {

// False for a buffer that holds no planar picture.
bool ViewOf(FpixHandle handle, Clip::PictureView& view) {
  const PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || buffer->GetKind() != PixelBuffer::Kind::Planar) return false;
  view.width = int32_t(buffer->Width());
  view.height = int32_t(buffer->Height());
  view.pixelFormat = buffer->PixelFormat();
  view.aspectNumerator = buffer->AspectNumerator();
  view.aspectDenominator = buffer->AspectDenominator();
  const RK_PlanarBuffers planes = buffer->Planes();
  for (int p = 0; p < 3; ++p) {
    view.plane[p] = planes.plane[p];
    view.stride[p] = size_t(planes.stride[p]);
  }
  return true;
}

void CopyView(const Clip::PictureView& view, Clip::Picture& out) {
  out.width = view.width;
  out.height = view.height;
  out.pixelFormat = view.pixelFormat;
  out.aspectNumerator = view.aspectNumerator;
  out.aspectDenominator = view.aspectDenominator;
  for (int p = 0; p < 3; ++p) {
    const size_t w = size_t(p ? out.ChromaWidth() : out.width);
    const size_t h = size_t(p ? out.ChromaHeight() : out.height);
    out.plane[p].resize(w * h);
    for (size_t y = 0; y < h; ++y) std::memcpy(out.plane[p].data() + y * w, view.plane[p] + y * view.stride[p], w);
  }
}

}  // namespace

bool CopyPicture(FpixHandle handle, Clip::Picture& out) {
  Clip::PictureView view;
  if (!ViewOf(handle, view)) return false;
  CopyView(view, out);
  return true;
}

std::string DescribeResult(int32_t selector, int32_t result) {
  switch (result) {
    case resultSuccess: return "success";
    case resultOutOfMemory: return "out of memory";
    case resultNoInstance: return "no open file";
    case resultBadRecord: return "bad request record";
    default: break;
  }
  switch (selector) {
    case selOpenFile:
      if (result == resultFileRejected)
        return "not a clip of a camera card (no card index lists it, or the clip or its index cannot be read)";
      if (result == resultDecoderUnavailable) return "no video decoder is available";
      if (result == resultInstanceFailed) return "the importer could not set up the file";
      break;
    case selGetClipInfo:
      if (result == resultNoClipInfo) return "the clip's metadata file is missing, unreadable or incomplete";
      if (result == resultUnknownFormat) return "the clip's metadata names a format the importer does not know";
      break;
    case selGetSourceVideo:
      if (result == resultNoMatchingFormat) return "the importer cannot supply the frame at this size";
      break;
    case selImportAudio:
      if (result == resultAudioPastEnd) return "the audio position lies past the end of the clip";
      if (result == resultAudioReadFailed)
        return "the audio could not be read: the media file holds less than its picture index says";
      return "the audio could not be read";
    case selGetTimecode:
      if (result == resultNoTimecode) return "the clip has no readable timecode";
      break;
    case selGetAnalysisDetails:
    case selGetCreationDate:
      if (result == resultNoMetadata) return "the clip has no readable metadata";
      break;
    case selCopyOrTrimClip:
      if (result == resultNothingToCopy) return "there is no open clip to copy";
      if (result == resultCopyFailed) return "the copy failed";
      if (result == resultCopyCancelled) return "the copy was stopped";
      if (result == resultUnsupported) return "the importer does not copy clips this way";
      break;
    default: break;
  }
  return "the importer answered " + std::to_string(result);
}

Clip::Clip(PluginHost& host, std::u16string path, void* instance, uint64_t fileRef)
    : mHost(host), mPath(std::move(path)), mInstance(instance), mFileRef(fileRef) {}

Clip::~Clip() {
  if (mInstance) mHost.DisposeFile(mInstance);
}

std::unique_ptr<Clip> Clip::Open(PluginHost& host, const std::u16string& path, std::string& reason,
                                 int32_t* outResult) {
  const size_t reportsBefore = ErrorLog::Instance().Count();
  auto fail = [&](int32_t selector, int32_t result) -> std::unique_ptr<Clip> {
    const auto reports = ErrorLog::Instance().Reports();
    const std::vector<ErrorReport> fresh(reports.begin() + std::min(reportsBefore, reports.size()), reports.end());
    reason = DescribeResult(selector, result);
    const std::string reported = ReasonFromReports(fresh);
    if (!reported.empty()) reason += " (" + reported + ")";
    if (outResult) *outResult = result;
    return nullptr;
  };

  const int32_t importerID = gNextImporterID++;
  const uint64_t fileRef = gNextFileRef++;
  const auto open = host.OpenFile(path, importerID, fileRef);
  if (open.result != resultSuccess || !open.instance) {
    if (open.instance) host.DisposeFile(open.instance);
    return fail(selOpenFile, open.result == resultSuccess ? resultInstanceFailed : open.result);
  }
  std::unique_ptr<Clip> clip(new Clip(host, path, open.instance, fileRef));

  ImportClipInfoRec clipInfo{};
  clipInfo.streamIndex = 0;
  clipInfo.instance = clip->mInstance;
  const int32_t result = host.Call(selGetClipInfo, reinterpret_cast<ImportParam>(&clip->mInfo),
                                   reinterpret_cast<ImportParam>(&clipInfo));
  if (result != resultSuccess) return fail(selGetClipInfo, result);
  if (clip->mInfo.frameDuration <= 0 || clip->mInfo.width <= 0 || clip->mInfo.height <= 0)
    return fail(selGetClipInfo, resultNoClipInfo);
  clip->mErrorsSeen = ErrorLog::Instance().Count();
  if (outResult) *outResult = resultSuccess;
  reason.clear();
  return clip;
}

std::optional<uint32_t> Clip::MediaFileCount() const { return FileManager::Global().MediaFileCount(mFileRef); }

std::optional<std::pair<int32_t, int32_t>> Clip::FrameSize() {
  ImportFrameSizeRec rec{};
  rec.instance = mInstance;
  if (mHost.Call(selGetFrameSize, reinterpret_cast<ImportParam>(&rec), 0) != resultSuccess) return std::nullopt;
  return std::make_pair(int32_t(rec.width), int32_t(rec.height));
}

std::optional<Clip::Timecode> Clip::StartTimecode() {
  ImportTimecodeRec rec{};
  rec.instance = mInstance;
  if (mHost.Call(selGetTimecode, 0, reinterpret_cast<ImportParam>(&rec)) != resultSuccess) return std::nullopt;
  Timecode tc;
  tc.text.assign(rec.timecode, strnlen(rec.timecode, sizeof rec.timecode));
  tc.timeScale = rec.timeScale;
  tc.sampleSize = rec.sampleSize;
  return tc;
}

std::optional<std::string> Clip::ReadText(int32_t selector) {
  // Ask for the size first, then read the whole text; a text that grows in
  // between is asked for again a few times.
  uint32_t want = 256;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char> buffer(size_t(want) + 1, '\0');
    ImportTextRec text{};
    text.buffer = buffer.data();
    text.bufferSize = uint32_t(buffer.size());
    int32_t result;
    if (selector == selGetAnalysisDetails) {
      ImportAnalysisDetailsRec rec{};
      rec.instance = mInstance;
      rec.text = text;
      result = mHost.Call(selGetAnalysisDetails, 0, reinterpret_cast<ImportParam>(&rec));
      text = rec.text;
    } else {
      result = mHost.Call(selGetCreationDate, reinterpret_cast<ImportParam>(&text),
                          reinterpret_cast<ImportParam>(mInstance));
    }
    if (result == resultSuccess) {
      const uint32_t size = std::min<uint32_t>(text.textSize, uint32_t(buffer.size() - 1));
      return std::string(buffer.data(), size);
    }
    if (result != resultTextTruncated || text.fullSize <= want) return std::nullopt;
    want = text.fullSize;
  }
  return std::nullopt;
}

std::optional<std::string> Clip::CreationDate() { return ReadText(selGetCreationDate); }
std::optional<std::string> Clip::AnalysisDetails() { return ReadText(selGetAnalysisDetails); }

int32_t Clip::ReadFrame(int64_t frame, int32_t hShift, int32_t vShift, Picture& out) {
  return ReadFrame(frame, hShift, vShift, [&](const PictureView& view) { CopyView(view, out); });
}

int32_t Clip::ReadFrame(int64_t frame, int32_t hShift, int32_t vShift,
                        const std::function<void(const PictureView&)>& use) {
  if (hShift < 0 || hShift > 2 || vShift < 0 || vShift > 1) return resultNoMatchingFormat;
  const FrameFormat format{uint32_t(mInfo.width) >> hShift, uint32_t(mInfo.height) >> vShift, mInfo.pixelFormat};
  FpixHandle handle = nullptr;
  SourceFrameRecord request{};
  request.privateData = mInstance;
  request.frameTime = frame * mInfo.frameDuration;
  request.formats = &format;
  request.formatCount = 1;
  request.outFrame = &handle;
  const int32_t result = mHost.Call(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&request));
  struct Release {
    FpixHandle& handle;
    ~Release() {
      if (handle) GetFpixSuite()->Dispose(handle);
    }
  } release{handle};
  if (result != resultSuccess) return result;
  PictureView view;
  if (!ViewOf(handle, view)) return resultNoMatchingFormat;
  use(view);
  return resultSuccess;
}

int32_t Clip::ReadAudio(int64_t position, uint32_t frameCount, std::vector<std::vector<float>>& channels) {
  const size_t count = size_t(std::max(mInfo.audioChannels, 0));
  channels.resize(count);
  std::vector<float*> pointers(count);
  for (size_t c = 0; c < count; ++c) {
    channels[c].assign(frameCount, 0.0f);
    pointers[c] = channels[c].data();
  }
  ImportAudioRec rec{};
  rec.position = position;
  rec.frameCount = frameCount;
  rec.buffers = pointers.data();
  rec.instance = mInstance;
  return mHost.Call(selImportAudio, 0, reinterpret_cast<ImportParam>(&rec));
}

int32_t Clip::Copy(const CopyRequest& request, int32_t* filesWritten, std::string* reason) {
  struct Context {
    const CopyRequest* request;
  } context{&request};
  ImportCopyOrTrimRec rec{};
  rec.instance = mInstance;
  rec.operation = request.trim ? copyOperationTrim : copyOperationCopy;
  rec.destination = request.destination.c_str();
  if (request.trim) {
    rec.trimInFrame = request.trim->first;
    rec.trimOutFrame = request.trim->second;
  }
  if (request.progress) {
    rec.progress = [](void* c, uint64_t done, uint64_t total) -> int32_t {
      return static_cast<Context*>(c)->request->progress(done, total) ? 0 : 1;
    };
    rec.progressContext = &context;
  }
  const size_t reportsBefore = ErrorLog::Instance().Count();
  const int32_t result = mHost.Call(selCopyOrTrimClip, reinterpret_cast<ImportParam>(&rec), 0);
  if (filesWritten) *filesWritten = rec.filesWritten;
  if (reason) {
    reason->clear();
    const auto reports = ErrorLog::Instance().Reports();
    for (size_t i = std::min(reportsBefore, reports.size()); i < reports.size(); ++i) {
      if (reports[i].text.empty()) continue;
      *reason =
          reports[i].displayPath.empty() ? std::string() : tessel::utility::UTF16to8(reports[i].displayPath) + ": ";
      *reason += tessel::utility::UTF16to8(reports[i].text);
    }
  }
  return result;
}

std::vector<ErrorReport> Clip::TakeErrorReports() {
  const auto reports = ErrorLog::Instance().Reports();
  const size_t from = std::min(mErrorsSeen, reports.size());
  mErrorsSeen = reports.size();
  return std::vector<ErrorReport>(reports.begin() + from, reports.end());
}

}  // namespace Host
