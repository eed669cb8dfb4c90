// Decode of one coded frame: headers, then the slices of its picture (or of
// both field pictures), then concealment of what the slices did not cover.
#include "Decoder.h"

#include <cstring>

#include "Vlc.h"

namespace StreamDecoder {

namespace {

Frame ToFrame(const StreamDecoder_Planes* p) {
  Frame f;
  if (!p) return f;
  for (int c = 0; c < 3; ++c) {
    f.plane[c] = p->plane[c];
    f.stride[c] = p->stride[c];
  }
  return f;
}

// Start of the 00 00 01 prefix whose end is at next (or size when none).
size_t PayloadEnd(size_t next, size_t size) { return next >= size ? size : next - 3; }

}  // namespace

Decoder::Decoder(uint32_t bufferSize) : mBufferSize(bufferSize) {
  // A little zeroed slack past the caller's bytes; never read as data.
  mBuffer.assign(size_t(bufferSize) + 64, 0);
  ResetMatrices(mSequence);
}

int32_t Decoder::Decode(uint32_t byteCount, int32_t pictureType, const StreamDecoder_Planes* targetPlanes,
                        const StreamDecoder_Planes* pastPlanes, const StreamDecoder_Planes* futurePlanes, int hShift,
                        int vShift) {
  if (!targetPlanes || byteCount > mBufferSize || hShift < 0 || hShift > 2 || vShift < 0 || vShift > 1)
    return StreamDecoder_ErrorArgument;
  if (pictureType < 0 || pictureType > 3) return StreamDecoder_ErrorArgument;
  PictureContext ctx;
  ctx.target = ToFrame(targetPlanes);
  ctx.past = ToFrame(pastPlanes);
  ctx.future = ToFrame(futurePlanes);
  if (!ctx.target.Valid()) return StreamDecoder_ErrorArgument;
  ctx.hasPast = ctx.past.Valid();
  ctx.hasFuture = ctx.future.Valid();
  ctx.hShift = hShift;
  ctx.vShift = vShift;
  if (!GetVlcTables().ok) return StreamDecoder_ErrorMemory;

  // With slice threads set, a picture's slices are gathered and decoded
  // together once the picture ends.
  SlicePool* const pool = PoolFor(mPool, mSliceThreads);
  mSlices.clear();

  const uint8_t* data = mBuffer.data();
  const size_t size = byteCount;
  int32_t result = StreamDecoder_OK;
  auto fail = [&](int32_t code) {
    if (result == StreamDecoder_OK) result = code;
  };

  Picture pic;
  bool havePicture = false;   // a picture header of this frame was read
  bool inSlices = false;      // its slices have begun
  bool pictureOk = false;     // the picture can be decoded (sequence, references)
  int fieldsDone = 0;
  int firstFieldStructure = 0;
  bool stop = false;
  bool badSecondField = false;

  // A sequence header takes effect once its extensions are read. Its coded
  // size must fit the caller's pictures: the size set by the caller, or else
  // that of the first sequence this instance saw.
  Sequence pending;
  bool havePending = false;
  bool pendingNeedsExtension = false;
  auto commitSequence = [&]() {
    if (!havePending) return;
    havePending = pendingNeedsExtension = false;
    const int w = pending.MbWidth() * 16, h = pending.MbHeight() * 16;
    if (mLockedWidth && (w > mLockedWidth || h > mLockedHeight)) {
      fail(StreamDecoder_ErrorStream);
      return;
    }
    if (!mLockedWidth && !mSizeFromCaller) {
      mLockedWidth = w;
      mLockedHeight = h;
    }
    mSequence = pending;
    mHaveSequence = true;
  };

  auto beginPicture = [&]() -> bool {
    if (!mHaveSequence) {
      fail(StreamDecoder_ErrorNoSequence);
      return false;
    }
    const Sequence& seq = mSequence;
    if (!seq.hasExtension || !pic.hasCodingExtension) {
      fail(StreamDecoder_ErrorUnsupported);
      return false;
    }
    ctx.seq = &mSequence;
    ctx.pic = &pic;
    ctx.frameWidth = (seq.MbWidth() * 16) >> hShift;
    ctx.frameHeight = (seq.MbHeight() * 16) >> vShift;
    ctx.mbWidth = seq.MbWidth();
    ctx.mbHeight = pic.structure == kFramePicture ? seq.MbHeight() : seq.MbHeight() / 2;
    ctx.intraDcMult = 8 >> pic.intraDcPrecision;
    ctx.dsp = mDsp;
    ctx.fieldMode = vShift && !seq.progressiveSequence;
    ctx.chroma422 = seq.chromaFormat == 2;
    PrepareReduced(ctx);
    ctx.secondField = fieldsDone == 1;
    mMbDone.assign(size_t(ctx.mbWidth) * ctx.mbHeight, 0);
    ctx.mbDone = &mMbDone;
    if (seq.chromaFormat > 2) {
      fail(StreamDecoder_ErrorUnsupported);
      return false;
    }
    if (fieldsDone == 1 && (pic.structure == kFramePicture || pic.structure == firstFieldStructure)) {
      badSecondField = true;
      fail(StreamDecoder_ErrorStream);
      return false;
    }
    if (fieldsDone == 0 && pictureType && pictureType != pic.codingType) {
      fail(StreamDecoder_ErrorStream);
      return false;
    }
    // The second field of a frame may predict from the first alone.
    const bool fieldPredictsOwnFrame = ctx.secondField && pic.codingType == kCodingP;
    if ((pic.codingType >= kCodingP && !ctx.hasPast && !fieldPredictsOwnFrame) ||
        (pic.codingType == kCodingB && !ctx.hasFuture)) {
      fail(StreamDecoder_ErrorReference);
      return false;
    }
    return true;
  };

  // Conceals what the current picture's slices left undecoded.
  auto endPicture = [&]() {
    if (!inSlices || badSecondField) {
      inSlices = false;
      mSlices.clear();
      return;
    }
    if (pool && pictureOk && !DecodeSlicesOnPool(*pool, ctx, mSlices)) fail(StreamDecoder_ErrorStream);
    mSlices.clear();
    if (pictureOk) {
      for (int y = 0; y < ctx.mbHeight; ++y)
        for (int x = 0; x < ctx.mbWidth; ++x)
          if (!mMbDone[size_t(y) * ctx.mbWidth + x]) {
            ConcealMacroblock(ctx, x, y);
            fail(StreamDecoder_ErrorStream);
          }
    } else {
      for (int y = 0; y < ctx.mbHeight; ++y)
        for (int x = 0; x < ctx.mbWidth; ++x) ConcealMacroblock(ctx, x, y);
    }
    ++fieldsDone;
    if (pic.structure != kFramePicture && fieldsDone == 1) firstFieldStructure = pic.structure;
    inSlices = false;
  };

  size_t pos = NextStartCode(data, size, 0);
  while (pos < size && !stop) {
    const uint8_t code = data[pos];
    const size_t body = pos + 1;
    const size_t next = NextStartCode(data, size, body);
    const size_t end = PayloadEnd(next, size);
    const size_t bodySize = end > body ? end - body : 0;
    if (code >= kSliceFirst && code <= kSliceLast) {
      if (havePicture) {
        if (!inSlices) {
          pictureOk = beginPicture();
          inSlices = true;
        }
        if (pictureOk) {
          if (pool) mSlices.push_back(SliceRef{data + body, bodySize, code});
          else if (!DecodeSlice(ctx, data + body, bodySize, code)) fail(StreamDecoder_ErrorStream);
        }
      }
    } else {
      BitReader br(data + body, bodySize);
      switch (code) {
        case kSequenceHeader: {
          if (inSlices) {
            stop = true;
            break;
          }
          commitSequence();
          if (ParseSequenceHeader(br, pending)) {
            havePending = true;
            pendingNeedsExtension = true;
          } else {
            fail(StreamDecoder_ErrorStream);
          }
          break;
        }
        case kExtensionStart: {
          int id = static_cast<int>(br.Get(4));
          if (id == 1) {
            // Only straight after its sequence header.
            if (!pendingNeedsExtension || !ParseSequenceExtension(br, pending)) fail(StreamDecoder_ErrorStream);
            pendingNeedsExtension = false;
          } else if (id == 3) {
            if (!ParseQuantMatrixExtension(br, havePending ? pending : mSequence)) fail(StreamDecoder_ErrorStream);
          } else if (id == 8 && havePicture && !inSlices) {
            if (!ParsePictureCodingExtension(br, pic)) fail(StreamDecoder_ErrorStream);
          }
          break;
        }
        case kPictureStart: {
          commitSequence();
          if (inSlices) {
            endPicture();
            // Only the second field of a field-picture pair may follow.
            if (fieldsDone != 1 || firstFieldStructure == 0) {
              stop = true;
              break;
            }
          } else if (havePicture) {
            fail(StreamDecoder_ErrorStream);  // a picture without slices
          }
          Picture p;
          if (ParsePictureHeader(br, p)) {
            pic = p;
            havePicture = true;
          } else {
            fail(StreamDecoder_ErrorStream);
            havePicture = false;
          }
          break;
        }
        case kSequenceEnd:
          commitSequence();
          stop = inSlices;
          break;
        case kUserData:
          break;
        default:
          commitSequence();
          break;
      }
    }
    pos = next;
  }
  commitSequence();
  endPicture();

  if (fieldsDone == 0) {
    // Nothing decoded: a grey picture when the size is known.
    if (!mHaveSequence) return result ? result : StreamDecoder_ErrorNoSequence;
    FillGrey(ctx.target, (mSequence.MbWidth() * 16) >> hShift, (mSequence.MbHeight() * 16) >> vShift);
    fail(StreamDecoder_ErrorStream);
  } else if (firstFieldStructure && fieldsDone == 1) {
    // The other field never came.
    Picture other = pic;
    other.structure = firstFieldStructure == kTopField ? kBottomField : kTopField;
    ctx.pic = &other;
    for (int y = 0; y < ctx.mbHeight; ++y)
      for (int x = 0; x < ctx.mbWidth; ++x) ConcealMacroblock(ctx, x, y);
    fail(StreamDecoder_ErrorStream);
  }
  return result;
}

}  // namespace StreamDecoder
