#include "CompressedPictures.h"

#include "CommandError.h"
#include "Host/AsyncImporter.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

namespace QelvexCli {

CompressedPictures::CompressedPictures(Host::PluginHost& host, Host::Clip& clip, std::string file)
    : mHost(host), mClip(clip), mFile(std::move(file)) {}

CompressedPictures::~CompressedPictures() = default;

Host::StreamDescription CompressedPictures::Describe() {
  const std::string none = mFile + ": the importer gives no description of the clip's compressed stream";
  int32_t created = 0;
  const auto importer = Host::AsyncImporter::Create(mHost, mClip.Instance(), &created);
  if (!importer) throw Failure(none + " (" + Host::DescribeResult(selCreateAsyncImporter, created) + ")");
  FpixHandle buffer = nullptr;
  constexpr uint32_t kWaitMilliseconds = 60000;
  const int32_t result =
      importer->WaitFor(0, {FrameFormat{0, 0, PixelFormat_CompressedInfo}}, &buffer, kWaitMilliseconds);
  const std::string text = buffer ? Host::DescriptionText(buffer) : std::string();
  if (buffer) Host::GetFpixSuite()->Dispose(buffer);
  if (result != asyncResultDone || text.empty()) throw Failure(none);
  Host::StreamDescription description;
  std::string why;
  if (!Host::ParseStreamDescription(text, description, why))
    throw Failure(mFile + ": the importer's description of the compressed stream does not read");
  return description;
}

void CompressedPictures::Read(int64_t frame, std::vector<uint8_t>& out) {
  const FrameFormat format{0, 0, PixelFormat_Compressed};
  FpixHandle handle = nullptr;
  SourceFrameRecord request{};
  request.privateData = mClip.Instance();
  request.frameTime = frame * mClip.Info().frameDuration;
  request.formats = &format;
  request.formatCount = 1;
  request.outFrame = &handle;
  const int32_t result = mHost.Call(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&request));
  Host::PixelBuffer* buffer = handle ? Host::PixelBuffer::FromHandle(handle) : nullptr;
  const bool ok = result == resultSuccess && buffer && buffer->GetKind() == Host::PixelBuffer::Kind::Custom &&
                  buffer->PixelFormat() == PixelFormat_Compressed && buffer->DataSize() > 0;
  if (ok) out.assign(buffer->Data(), buffer->Data() + buffer->DataSize());
  if (handle) Host::GetFpixSuite()->Dispose(handle);
  if (!ok)
    throw Failure(mFile + ": frame " + std::to_string(frame) + ": the importer did not hand over the coded picture" +
                  (result == resultSuccess ? "" : " (" + Host::DescribeResult(selGetSourceVideo, result) + ")"));
}

}  // namespace QelvexCli
