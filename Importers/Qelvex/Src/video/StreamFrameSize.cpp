#include "video/StreamFrameSize.h"

#include "index/PictureIndex.h"

namespace Qelvex {

bool StreamFrameSize(const MediaFileDescriptor& descriptor, DecoderInstanceData& decoder, std::int32_t& width,
                     std::int32_t& height) {
  if (!decoder.mDataBuffer) return false;
  const std::uint32_t bytes = ReadFilePicture(descriptor, FirstIntraEntry(descriptor), decoder.mDataBuffer);
  StreamDecoder_SequenceInfo sequence;
  if (bytes == 0 || StreamDecoder_ParseSequence(decoder.mDataBuffer, bytes, &sequence) != StreamDecoder_OK)
    return false;
  width = sequence.displayWidth;
  height = sequence.displayHeight;
  return true;
}

}  // namespace Qelvex
