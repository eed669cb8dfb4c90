// One decoder instance: the sequence state kept between calls, and the
// decode of one coded frame, one handler per start code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BitReader.h"
#include "Dsp.h"
#include "Headers.h"
#include "PictureContext.h"
#include "SliceTasks.h"
#include "StartCodes.h"
#include "StreamDecoder/StreamDecoder.h"

namespace StreamDecoder {

class Decoder {
 public:
  Decoder(uint32_t bufferSize);
  bool Ok() const { return !mBuffer.empty(); }
  uint8_t* Buffer() { return mBuffer.data(); }
  uint32_t BufferSize() const { return mBufferSize; }

  int32_t Decode(uint32_t byteCount, int32_t pictureType, const StreamDecoder_Planes* target,
                 const StreamDecoder_Planes* past, const StreamDecoder_Planes* future, int hShift, int vShift);

  bool HasSequence() const { return mHaveSequence; }
  const Sequence& CurrentSequence() const { return mSequence; }
  void SetSliceThreads(int n) { mSliceThreads = n; }
  void SetKernelLevel(int maxLevel) { mDsp = &SelectDsp(maxLevel); }
  // The coded luma size the caller's pictures have room for.
  void SetPictureSize(int width, int height) {
    mLockedWidth = width;
    mLockedHeight = height;
    mSizeFromCaller = width > 0;
  }

 private:
  // Where one call is in its frame; made afresh by each Decode.
  struct FrameState {
    PictureContext ctx;
    int32_t pictureType = 0;            // the caller's claim, 0 for none
    uint32_t bytes = 0;                 // the coded frame's size
    SlicePool* pool = nullptr;          // gathers the slices of a picture when slice threads are set
    int32_t result = StreamDecoder_OK;  // the first failure
    Picture pic;
    bool havePicture = false;  // a picture header of this frame was read
    bool inSlices = false;     // its slices have begun
    bool pictureOk = false;    // the picture can be decoded (sequence, references)
    int fieldsDone = 0;
    int firstFieldStructure = 0;
    bool badSecondField = false;
    bool stop = false;  // the frame ended before its buffer
    // A sequence header takes effect once its extensions are read.
    Sequence pending;
    bool havePending = false;
    bool pendingNeedsExtension = false;
    void Fail(int32_t code) {
      if (result == StreamDecoder_OK) result = code;
    }
  };

  void OnSequenceHeader(BitReader& br);
  void OnExtension(BitReader& br);
  void OnPictureHeader(BitReader& br);
  void OnSlice(const StartCodeUnit& unit);
  void OnSequenceEnd();
  void CommitSequence();
  bool BeginPicture();
  void EndPicture();
  int32_t EndFrame();

  std::vector<uint8_t> mBuffer;
  uint32_t mBufferSize;
  Sequence mSequence;
  bool mHaveSequence = false;
  int mSliceThreads = 0;
  int mLockedWidth = 0;
  int mLockedHeight = 0;
  bool mSizeFromCaller = false;
  const Dsp* mDsp = &SelectDsp(kDspBest);
  std::vector<uint8_t> mMbDone;
  std::unique_ptr<SlicePool> mPool;  // made when slice threads are set above 1
  std::vector<SliceRef> mSlices;     // the current picture's, for the pool
  FrameState mFrame;
};

}  // namespace StreamDecoder
