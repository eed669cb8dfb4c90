#include "CompressedPictures.h"

#include "CommandError.h"
#include "Host/PixelBuffer.h"
#include "Host/VideoSuites.h"

namespace QelvexCli {

CompressedPictures::CompressedPictures(Host::PluginHost& host, Host::Clip& clip, std::string file)
    : mHost(host), mClip(clip), mFile(std::move(file)) {}

CompressedPictures::~CompressedPictures() = default;

StreamDescription CompressedPictures::Describe() {
  throw Failure(mFile + ": the importer gives no description of the compressed stream");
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
