#include "RewrapMuxer.h"

#include "MediaModule.h"

namespace QelvexCli {

RewrapMuxer::RewrapMuxer(const std::string& path, const std::string& shownPath, Container container,
                         const RewrapFormat& format)
    : mWriter(Media().openContainer(path, shownPath, container, format)) {}

RewrapMuxer::~RewrapMuxer() = default;

void RewrapMuxer::WriteVideo(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key) {
  mWriter->WriteVideo(data, size, pts, dts, key);
}

void RewrapMuxer::WriteAudio(const int32_t* interleaved, size_t sampleFrames) {
  mWriter->WriteAudio(interleaved, sampleFrames);
}

void RewrapMuxer::Finish() { mWriter->Finish(); }

}  // namespace QelvexCli
