// Decodes coded frames through StreamDecoder the way the plug-in does: each
// frame into its own picture buffer, with the buffers of its references, a
// missing reference decoded first. A dropped frame's buffer serves the next
// decode, without being cleared (the decoder writes every sample of it).
// Shared by the tool, tests and benchmark.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ElementaryStream.h"
#include "StreamDecoder/StreamDecoder.h"

namespace mpeg2dec {

struct PictureBuffer {
  int width = 0, height = 0;  // luma size held
  std::vector<uint8_t> data[3];
  StreamDecoder_Planes planes{};

  void Allocate(int w, int h) {
    width = w;
    height = h;
    for (int c = 0; c < 3; ++c) {
      int pw = c ? (w + 1) / 2 : w, ph = c ? (h + 1) / 2 : h;
      int stride = (pw + 63) & ~31;  // padded rows, not a multiple of the width
      data[c].assign(size_t(stride) * ph, 0);
      planes.plane[c] = data[c].data();
      planes.stride[c] = stride;
    }
  }
};

class FrameStore {
 public:
  FrameStore(const std::vector<uint8_t>& stream, const std::vector<CodedFrame>& frames, int hShift, int vShift)
      : mStream(stream), mFrames(frames), mHShift(hShift), mVShift(vShift) {
    StreamDecoder_OpenBufferInstance(nullptr, 0x180000, &mHandle, &mBuffer);
    StreamDecoder_SequenceInfo info{};
    if (StreamDecoder_ParseSequence(stream.data(), stream.size(), &info) == 0) mInfo = info;
  }
  ~FrameStore() { StreamDecoder_CloseFile(mHandle); }
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;

  const StreamDecoder_SequenceInfo& Info() const { return mInfo; }
  bool Ok() const { return mHandle && mBuffer && mInfo.codedWidth > 0; }

  // The decoded frame, decoding it (and what it needs) when not held yet.
  const PictureBuffer* Get(int index) {
    auto it = mDecoded.find(index);
    if (it != mDecoded.end()) return it->second.get();
    if (index < 0 || index >= int(mFrames.size()) || ++mDepth > 64) return nullptr;
    const CodedFrame& f = mFrames[size_t(index)];
    const PictureBuffer* past = f.past >= 0 ? Get(f.past) : nullptr;
    const PictureBuffer* future = f.future >= 0 ? Get(f.future) : nullptr;
    --mDepth;
    std::unique_ptr<PictureBuffer> pic = TakeBuffer(mInfo.codedWidth >> mHShift, mInfo.codedHeight >> mVShift);
    // The sequence header rides with the first frame only, as in a clip; the
    // instance keeps it, so make sure it has seen it before any other frame.
    if (!mPrimed && index != 0) PrimeSequence();
    mPrimed = true;
    uint32_t n = static_cast<uint32_t>(f.size > 0x180000 ? 0x180000 : f.size);
    std::memcpy(mBuffer, mStream.data() + f.offset, n);
    int32_t r = StreamDecoder_GetFrameFromBuffer(mHandle, n, f.type, &pic->planes, past ? &past->planes : nullptr,
                                                 future ? &future->planes : nullptr, mHShift, mVShift);
    if (r != 0) ++mFailures;
    if (r != 0 && getenv("MPEG2DEC_VERBOSE")) fprintf(stderr, "frame %d type %d: result %d\n", index, f.type, r);
    ++mDecodes;
    const PictureBuffer* out = pic.get();
    mDecoded[index] = std::move(pic);
    return out;
  }

  // Frees the frame (its buffer is kept for the next decode).
  void Drop(int index) {
    auto it = mDecoded.find(index);
    if (it == mDecoded.end()) return;
    mSpare.push_back(std::move(it->second));
    mDecoded.erase(it);
  }
  int32_t SetOption(int32_t option, int32_t value) { return StreamDecoder_SetOption(mHandle, option, value); }
  int Failures() const { return mFailures; }
  int Decodes() const { return mDecodes; }
  // Decodes into a dropped frame's buffer.
  int Reuses() const { return mReuses; }

 private:
  std::unique_ptr<PictureBuffer> TakeBuffer(int width, int height) {
    if (!mSpare.empty() && mSpare.back()->width == width && mSpare.back()->height == height) {
      std::unique_ptr<PictureBuffer> reused = std::move(mSpare.back());
      mSpare.pop_back();
      ++mReuses;
      return reused;
    }
    auto fresh = std::make_unique<PictureBuffer>();
    fresh->Allocate(width, height);
    return fresh;
  }

  void PrimeSequence() {
    // Decode frame 0 into a scratch buffer; it starts the stream and carries the sequence header.
    PictureBuffer scratch;
    scratch.Allocate(mInfo.codedWidth >> mHShift, mInfo.codedHeight >> mVShift);
    const CodedFrame& f = mFrames[0];
    uint32_t n = static_cast<uint32_t>(f.size > 0x180000 ? 0x180000 : f.size);
    std::memcpy(mBuffer, mStream.data() + f.offset, n);
    StreamDecoder_GetFrameFromBuffer(mHandle, n, f.type, &scratch.planes, nullptr, nullptr, mHShift, mVShift);
  }

  const std::vector<uint8_t>& mStream;
  const std::vector<CodedFrame>& mFrames;
  int mHShift, mVShift;
  StreamDecoder_Handle mHandle = nullptr;
  uint8_t* mBuffer = nullptr;
  StreamDecoder_SequenceInfo mInfo{};
  std::map<int, std::unique_ptr<PictureBuffer>> mDecoded;
  std::vector<std::unique_ptr<PictureBuffer>> mSpare;
  bool mPrimed = false;
  int mDepth = 0;
  int mFailures = 0;
  int mDecodes = 0;
  int mReuses = 0;
};

}  // namespace mpeg2dec
