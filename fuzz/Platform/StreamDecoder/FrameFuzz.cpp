// One coded frame, as the plug-in hands it to the decoder, after the instance
// has seen a small valid sequence. The first input byte picks the picture
// type the caller claims, which references it passes, the resolution shifts
// and the way of decoding (the processor's kernels in order, or the portable
// ones with the slices on three threads); the rest is the frame's bytes.
// Pictures are guarded by a margin that must stay untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "StreamDecoder/StreamDecoder.h"

namespace {

// 176x144 progressive 4:2:0 sequence header with its extension.
const uint8_t kSequence[] = {0x00, 0x00, 0x01, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0,
                             0x18, 0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};

constexpr int kMaxWidth = 352, kMaxHeight = 288;
constexpr uint8_t kGuard = 0x5A;

struct Picture {
  std::vector<uint8_t> data[3];
  StreamDecoder_Planes planes{};
  int w[3], h[3];
  Picture(int width, int height, uint8_t fill) {
    for (int c = 0; c < 3; ++c) {
      w[c] = c ? width / 2 : width;
      h[c] = c ? height / 2 : height;
      int stride = w[c] + 16;
      data[c].assign(size_t(stride) * (h[c] + 2), kGuard);
      for (int y = 0; y < h[c]; ++y) std::memset(&data[c][size_t(y) * stride], fill, size_t(w[c]));
      planes.plane[c] = data[c].data();
      planes.stride[c] = stride;
    }
  }
  void CheckGuards() const {
    for (int c = 0; c < 3; ++c) {
      const size_t stride = size_t(planes.stride[c]);
      for (size_t y = 0; y < data[c].size() / stride; ++y) {
        const uint8_t* row = &data[c][y * stride];
        for (size_t x = y < size_t(h[c]) ? size_t(w[c]) : 0; x < stride; ++x)
          if (row[x] != kGuard) std::abort();
      }
    }
  }
};

// Every sequence header in the input must fit the pictures we allocate.
bool SizesFit(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB3) {
      StreamDecoder_SequenceInfo info{};
      if (StreamDecoder_ParseSequence(data + i, size - i, &info) == 0 &&
          (info.codedWidth > kMaxWidth || info.codedHeight > kMaxHeight))
        return false;
      // A header the parser rejects leaves the instance's sequence as it was.
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x180000 + 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (!SizesFit(data, size)) return 0;
  StreamDecoder_Handle h = nullptr;
  uint8_t* buffer = nullptr;
  if (StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &h, &buffer) != 0) return 0;
  const int hShift = (mode >> 4) % 3, vShift = (mode >> 6) & 1;
  if (mode & 0x80) {
    StreamDecoder_SetOption(h, StreamDecoder_OptionKernels, 1);
    StreamDecoder_SetOption(h, StreamDecoder_OptionSliceThreads, 3);
  }
  {
    Picture target(kMaxWidth, kMaxHeight, 0), past(kMaxWidth, kMaxHeight, 60), future(kMaxWidth, kMaxHeight, 190);
    std::memcpy(buffer, kSequence, sizeof kSequence);
    StreamDecoder_GetFrameFromBuffer(h, sizeof kSequence, 0, &target.planes, nullptr, nullptr, hShift, vShift);
    std::memcpy(buffer, data, size);
    StreamDecoder_GetFrameFromBuffer(h, uint32_t(size), mode & 3, &target.planes, (mode & 4) ? &past.planes : nullptr,
                                     (mode & 8) ? &future.planes : nullptr, hShift, vShift);
    target.CheckGuards();
  }
  StreamDecoder_CloseFile(h);
  return 0;
}
