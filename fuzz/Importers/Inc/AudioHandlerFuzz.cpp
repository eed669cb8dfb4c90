// Drives one audio handler with a configuration and a sequence of refills
// and deliveries taken from the input. The reader keeps its contract (it
// writes no more than the frames it is asked for) but may fail, end early or
// claim more frames than it wrote. Every delivery must stay inside the
// arrays it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AudioHandler.h"
#include "AudioKernels/AudioKernels.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t left;
  uint64_t Take(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes && left; ++i, --left) v = v << 8 | *p++;
    return v;
  }
};

struct Reader {
  Input* in;
  static int32_t Read(void* context, Importer::AudioHandler* h, int64_t, uint32_t wanted, uint8_t* dst,
                      uint32_t* read) {
    Input& in = *static_cast<Reader*>(context)->in;
    const uint64_t how = in.Take(1);
    if (how % 7 == 6) return int32_t(in.Take(1)) + 1;  // an error
    const uint32_t frames = uint32_t(in.Take(2)) % (wanted + 1);
    const size_t frameBytes = size_t(h->BytesPerSample()) * h->SourceChannelCount();
    for (size_t i = 0; i < size_t(frames) * frameBytes; ++i) dst[i] = uint8_t(i * 131 + how);
    *read = frames + (how % 7 == 5 ? uint32_t(in.Take(2)) : 0);  // sometimes claims more
    return frames == wanted ? 0 : Importer::kAudioDataEnded;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  Importer::AudioKernels::LimitCpuFeatures(in.Take(1) & 1 ? ~0u : 0u);
  Importer::AudioHandler h;
  const uint32_t widths[] = {1, 2, 3, 4, 8, 5};
  const uint32_t source = uint32_t(in.Take(1)) % 10;
  const uint32_t output = uint32_t(in.Take(1)) % (source + 2);
  h.SetChannelCounts(source, output);
  h.SetBytesPerSample(widths[in.Take(1) % 6]);
  h.SetSampleType(uint32_t(in.Take(1)) % 7);
  h.SetRawBufferSize(uint32_t(in.Take(2)) * 2);
  if (in.Take(1) & 1) h.SetBytesPerSample(widths[in.Take(1) % 6]);  // changed after sizing
  h.SetTotalFrames(int64_t(in.Take(3)) - 8);
  if (in.Take(1) % 8) h.SetReadFunction(Reader::Read);
  Reader reader{&in};

  std::vector<std::vector<float>> arrays;
  while (in.left) {
    const uint64_t op = in.Take(1);
    int64_t position = int64_t(in.Take(3)) - 16;
    if (op & 1) {
      h.TransferToAudioBuffer(position, &reader);
    } else {
      uint32_t remaining = uint32_t(in.Take(2));
      uint32_t written = uint32_t(in.Take(1));
      if (op & 2) h.ClipRequestToEnd(remaining, position);
      arrays.assign(h.OutputChannelCount(), std::vector<float>(size_t(written) + remaining));
      std::vector<float*> ptrs;
      for (auto& a : arrays) ptrs.push_back(a.data());
      h.TransferFromAudioBuffer(ptrs.data(), position, remaining, written);
    }
  }
  return 0;
}
