// Decode of one coded frame: headers, then the slices of its picture (or of
// both field pictures), then concealment of what the slices did not cover.
#include "Decoder.h"

#include "Conceal.h"
#include "Recon.h"
#include "Slice.h"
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

void ConcealPicture(const PictureContext& ctx) {
  for (int y = 0; y < ctx.mbHeight; ++y)
    for (int x = 0; x < ctx.mbWidth; ++x) ConcealMacroblock(ctx, x, y);
}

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
  if (pictureType < 0 || pictureType > kCodingB) return StreamDecoder_ErrorArgument;
  mFrame = FrameState{};
  FrameState& f = mFrame;
  PictureContext& ctx = f.ctx;
  ctx.target = ToFrame(targetPlanes);
  ctx.past = ToFrame(pastPlanes);
  ctx.future = ToFrame(futurePlanes);
  if (!ctx.target.Valid()) return StreamDecoder_ErrorArgument;
  ctx.hasPast = ctx.past.Valid();
  ctx.hasFuture = ctx.future.Valid();
  ctx.hShift = hShift;
  ctx.vShift = vShift;
  if (!GetVlcTables().ok) return StreamDecoder_ErrorMemory;
  f.pictureType = pictureType;
  f.bytes = byteCount;
  // With slice threads set, a picture's slices are gathered and decoded
  // together once the picture ends.
  f.pool = PoolFor(mPool, mSliceThreads);
  mSlices.clear();

  StartCodeWalker units(mBuffer.data(), byteCount);
  StartCodeUnit unit;
  while (!f.stop && units.Next(unit)) {
    if (IsSliceStart(unit.code)) {
      OnSlice(unit);
      continue;
    }
    BitReader br(unit.body, unit.size);
    switch (unit.code) {
      case kSequenceHeader: OnSequenceHeader(br); break;
      case kExtensionStart: OnExtension(br); break;
      case kPictureStart: OnPictureHeader(br); break;
      case kSequenceEnd: OnSequenceEnd(); break;
      case kUserData: break;
      default: CommitSequence(); break;  // a GOP header, or a code this decoder does not read
    }
  }
  CommitSequence();
  EndPicture();
  return EndFrame();
}

void Decoder::OnSequenceHeader(BitReader& br) {
  FrameState& f = mFrame;
  if (f.inSlices) {
    f.stop = true;
    return;
  }
  CommitSequence();
  if (ParseSequenceHeader(br, f.pending))
    f.havePending = f.pendingNeedsExtension = true;
  else
    f.Fail(StreamDecoder_ErrorStream);
}

void Decoder::OnExtension(BitReader& br) {
  FrameState& f = mFrame;
  switch (br.Get(4)) {
    case kSequenceExtension:
      // Only straight after its sequence header.
      if (!f.pendingNeedsExtension || !ParseSequenceExtension(br, f.pending)) f.Fail(StreamDecoder_ErrorStream);
      f.pendingNeedsExtension = false;
      break;
    case kQuantMatrixExtension:
      if (!ParseQuantMatrixExtension(br, f.havePending ? f.pending : mSequence)) f.Fail(StreamDecoder_ErrorStream);
      break;
    case kPictureCodingExtension:
      if (f.havePicture && !f.inSlices && !ParsePictureCodingExtension(br, f.pic)) f.Fail(StreamDecoder_ErrorStream);
      break;
    default: break;
  }
}

void Decoder::OnPictureHeader(BitReader& br) {
  FrameState& f = mFrame;
  CommitSequence();
  if (f.inSlices) {
    EndPicture();
    // Only the second field of a field-picture pair may follow.
    if (f.fieldsDone != 1 || f.firstFieldStructure == 0) {
      f.stop = true;
      return;
    }
  } else if (f.havePicture) {
    f.Fail(StreamDecoder_ErrorStream);  // a picture without slices
  }
  Picture p;
  f.havePicture = ParsePictureHeader(br, p);
  if (f.havePicture)
    f.pic = p;
  else
    f.Fail(StreamDecoder_ErrorStream);
}

void Decoder::OnSlice(const StartCodeUnit& unit) {
  FrameState& f = mFrame;
  if (!f.havePicture) return;
  if (!f.inSlices) {
    f.pictureOk = BeginPicture();
    f.inSlices = true;
  }
  if (!f.pictureOk) return;
  if (f.pool)
    mSlices.push_back(SliceRef{unit.body, unit.size, unit.code});
  else if (!DecodeSlice(f.ctx, unit.body, unit.size, unit.code))
    f.Fail(StreamDecoder_ErrorStream);
}

void Decoder::OnSequenceEnd() {
  CommitSequence();
  mFrame.stop = mFrame.inSlices;
}

// The pending sequence takes effect. Its coded size must fit the caller's
// pictures: the size set by the caller, or else that of the first sequence
// this instance saw.
void Decoder::CommitSequence() {
  FrameState& f = mFrame;
  if (!f.havePending) return;
  f.havePending = f.pendingNeedsExtension = false;
  const int w = f.pending.MbWidth() * 16, h = f.pending.MbHeight() * 16;
  if (mLockedWidth && (w > mLockedWidth || h > mLockedHeight)) {
    f.Fail(StreamDecoder_ErrorStream);
    return;
  }
  if (!mLockedWidth && !mSizeFromCaller) {
    mLockedWidth = w;
    mLockedHeight = h;
  }
  mSequence = f.pending;
  mHaveSequence = true;
}

// At a picture's first slice: its context, and whether it can be decoded.
bool Decoder::BeginPicture() {
  FrameState& f = mFrame;
  PictureContext& ctx = f.ctx;
  const Picture& pic = f.pic;
  if (!mHaveSequence) {
    f.Fail(StreamDecoder_ErrorNoSequence);
    return false;
  }
  const Sequence& seq = mSequence;
  if (!seq.hasExtension || !pic.hasCodingExtension) {
    f.Fail(StreamDecoder_ErrorUnsupported);
    return false;
  }
  ctx.seq = &mSequence;
  ctx.pic = &pic;
  ctx.frameWidth = (seq.MbWidth() * 16) >> ctx.hShift;
  ctx.frameHeight = (seq.MbHeight() * 16) >> ctx.vShift;
  ctx.mbWidth = seq.MbWidth();
  ctx.mbHeight = pic.structure == kFramePicture ? seq.MbHeight() : seq.MbHeight() / 2;
  ctx.intraDcMult = 8 >> pic.intraDcPrecision;
  ctx.dsp = mDsp;
  ctx.fieldMode = ctx.vShift && !seq.progressiveSequence;
  ctx.chromaTo420 = seq.chromaFormat == kChroma422;
  PrepareReconstruction(ctx);
  ctx.prefetchReferences = PrefetchesReferences(f.bytes, seq.MbWidth() * seq.MbHeight());
  ctx.secondField = f.fieldsDone == 1;
  mMbDone.assign(size_t(ctx.mbWidth) * ctx.mbHeight, 0);
  ctx.mbDone = &mMbDone;
  if (seq.chromaFormat > kChroma422) {
    f.Fail(StreamDecoder_ErrorUnsupported);
    return false;
  }
  if (f.fieldsDone == 1 && (pic.structure == kFramePicture || pic.structure == f.firstFieldStructure)) {
    f.badSecondField = true;
    f.Fail(StreamDecoder_ErrorStream);
    return false;
  }
  if (f.fieldsDone == 0 && f.pictureType && f.pictureType != pic.codingType) {
    f.Fail(StreamDecoder_ErrorStream);
    return false;
  }
  // The second field of a frame may predict from the first alone.
  const bool fieldPredictsOwnFrame = ctx.secondField && pic.codingType == kCodingP;
  if ((pic.codingType >= kCodingP && !ctx.hasPast && !fieldPredictsOwnFrame) ||
      (pic.codingType == kCodingB && !ctx.hasFuture)) {
    f.Fail(StreamDecoder_ErrorReference);
    return false;
  }
  return true;
}

// After a picture's last slice: the pool's slices, then concealment of what
// they left undecoded.
void Decoder::EndPicture() {
  FrameState& f = mFrame;
  const PictureContext& ctx = f.ctx;
  if (!f.inSlices || f.badSecondField) {
    f.inSlices = false;
    mSlices.clear();
    return;
  }
  if (f.pool && f.pictureOk && !DecodeSlicesOnPool(*f.pool, ctx, mSlices)) f.Fail(StreamDecoder_ErrorStream);
  mSlices.clear();
  if (f.pictureOk) {
    for (int y = 0; y < ctx.mbHeight; ++y)
      for (int x = 0; x < ctx.mbWidth; ++x)
        if (!mMbDone[size_t(y) * ctx.mbWidth + x]) {
          ConcealMacroblock(ctx, x, y);
          f.Fail(StreamDecoder_ErrorStream);
        }
  } else {
    ConcealPicture(ctx);
  }
  ++f.fieldsDone;
  if (f.pic.structure != kFramePicture && f.fieldsDone == 1) f.firstFieldStructure = f.pic.structure;
  f.inSlices = false;
}

// A frame of which nothing was decoded is grey (when its size is known); a
// field pair whose second field never came has it concealed.
int32_t Decoder::EndFrame() {
  FrameState& f = mFrame;
  PictureContext& ctx = f.ctx;
  if (f.fieldsDone == 0) {
    if (!mHaveSequence) return f.result ? f.result : StreamDecoder_ErrorNoSequence;
    FillGrey(ctx.target, (mSequence.MbWidth() * 16) >> ctx.hShift, (mSequence.MbHeight() * 16) >> ctx.vShift);
    f.Fail(StreamDecoder_ErrorStream);
  } else if (f.firstFieldStructure && f.fieldsDone == 1) {
    Picture other = f.pic;
    other.structure = f.firstFieldStructure == kTopField ? kBottomField : kTopField;
    ctx.pic = &other;
    ConcealPicture(ctx);
    ctx.pic = &f.pic;
    f.Fail(StreamDecoder_ErrorStream);
  }
  return f.result;
}

}  // namespace StreamDecoder
