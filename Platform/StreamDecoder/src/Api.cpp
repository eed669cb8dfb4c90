// The library's C entry points.
#include <new>

#include "Decoder.h"
#include "StartCodes.h"
#include "StreamDecoder/StreamDecoder.h"
#include "Vlc.h"

struct StreamDecoder_Instance {
  explicit StreamDecoder_Instance(uint32_t size) : decoder(size) {}
  StreamDecoder::Decoder decoder;
};

namespace {

void FillSequenceInfo(const StreamDecoder::Sequence& s, StreamDecoder_SequenceInfo* out) {
  *out = StreamDecoder_SequenceInfo{};
  out->displayWidth = s.horizontalSize;
  out->displayHeight = s.verticalSize;
  out->codedWidth = s.MbWidth() * 16;
  out->codedHeight = s.MbHeight() * 16;
  out->chromaFormat = s.chromaFormat;
  out->progressiveSequence = s.progressiveSequence ? 1 : 0;
  out->mpeg2 = s.hasExtension ? 1 : 0;
  out->profileAndLevel = s.profileAndLevel;
  out->aspectRatioCode = s.aspectRatioCode;
  out->frameRateCode = s.frameRateCode;
  out->frameRateExtN = s.frameRateExtN;
  out->frameRateExtD = s.frameRateExtD;
  out->bitRate = s.bitRate * 400;
  out->vbvBufferSize = s.vbvBufferSize;
  out->lowDelay = s.lowDelay ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t StreamDecoder_Startup(void) {
  // Build the code tables now rather than inside the first decode.
  (void)StreamDecoder::GetVlcTables();
  return 0;
}

// Nothing to release: the code tables live as long as the library.
int32_t StreamDecoder_Shutdown(void) { return 0; }

int32_t StreamDecoder_OpenBufferInstance(const void* /*callerRecord*/, uint32_t bufferSize,
                                         StreamDecoder_Handle* outHandle, uint8_t** outDataBuffer) {
  if (outHandle) *outHandle = nullptr;
  if (outDataBuffer) *outDataBuffer = nullptr;
  if (!outHandle || !outDataBuffer || bufferSize == 0) return StreamDecoder_ErrorArgument;
  StreamDecoder_Instance* inst = nullptr;
  try {
    inst = new StreamDecoder_Instance(bufferSize);
  } catch (const std::bad_alloc&) {
    return StreamDecoder_ErrorMemory;
  }
  *outHandle = inst;
  *outDataBuffer = inst->decoder.Buffer();
  return StreamDecoder_OK;
}

int32_t StreamDecoder_GetFrameFromBuffer(StreamDecoder_Handle handle, uint32_t byteCount, int32_t pictureType,
                                         const StreamDecoder_Planes* target, const StreamDecoder_Planes* past,
                                         const StreamDecoder_Planes* future, int32_t hShift, int32_t vShift) {
  if (!handle) return StreamDecoder_ErrorArgument;
  try {
    return handle->decoder.Decode(byteCount, pictureType, target, past, future, hShift, vShift);
  } catch (const std::bad_alloc&) {
    return StreamDecoder_ErrorMemory;
  }
}

int32_t StreamDecoder_CloseFile(StreamDecoder_Handle handle) {
  delete handle;
  return StreamDecoder_OK;
}

int32_t StreamDecoder_GetSequenceInfo(StreamDecoder_Handle handle, StreamDecoder_SequenceInfo* out) {
  if (!handle || !out) return StreamDecoder_ErrorArgument;
  if (!handle->decoder.HasSequence()) return StreamDecoder_ErrorNoSequence;
  FillSequenceInfo(handle->decoder.CurrentSequence(), out);
  return StreamDecoder_OK;
}

int32_t StreamDecoder_ParseSequence(const uint8_t* data, size_t byteCount, StreamDecoder_SequenceInfo* out) {
  using namespace StreamDecoder;
  if (!data || !out) return StreamDecoder_ErrorArgument;
  Sequence seq;
  bool found = false;
  StartCodeWalker units(data, byteCount);
  StartCodeUnit unit;
  while (units.Next(unit)) {
    BitReader br(unit.body, unit.size);
    if (unit.code == kSequenceHeader) {
      if (found) break;
      found = ParseSequenceHeader(br, seq);
    } else if (found && unit.code == kExtensionStart && br.Get(4) == kSequenceExtension) {
      ParseSequenceExtension(br, seq);
    } else if (found && unit.code != kExtensionStart && unit.code != kUserData) {
      break;
    }
  }
  if (!found) return StreamDecoder_ErrorNoSequence;
  FillSequenceInfo(seq, out);
  return StreamDecoder_OK;
}

int32_t StreamDecoder_ParsePicture(const uint8_t* data, size_t byteCount, StreamDecoder_PictureInfo* out) {
  using namespace StreamDecoder;
  if (!data || !out) return StreamDecoder_ErrorArgument;
  *out = StreamDecoder_PictureInfo{};
  Picture pic;
  bool found = false;
  StartCodeWalker units(data, byteCount);
  StartCodeUnit unit;
  while (units.Next(unit)) {
    BitReader br(unit.body, unit.size);
    const uint8_t code = unit.code;
    if (!found) {
      if (code == kSequenceHeader) out->hasSequenceHeader = 1;
      if (code == kGroupStart) {
        Gop gop;
        if (ParseGop(br, gop)) {
          out->hasGopHeader = 1;
          out->closedGop = gop.closedGop;
          out->brokenLink = gop.brokenLink;
        }
      }
      if (code == kPictureStart) {
        if (!ParsePictureHeader(br, pic)) return StreamDecoder_ErrorStream;
        found = true;
      }
    } else if (code == kExtensionStart) {
      if (br.Get(4) == kPictureCodingExtension) ParsePictureCodingExtension(br, pic);
    } else if (code != kUserData) {
      break;
    }
  }
  if (!found) return StreamDecoder_ErrorStream;
  out->pictureType = pic.codingType;
  out->temporalReference = pic.temporalReference;
  out->pictureStructure = pic.structure;
  out->topFieldFirst = pic.topFieldFirst;
  out->repeatFirstField = pic.repeatFirstField;
  out->progressiveFrame = pic.progressiveFrame;
  return StreamDecoder_OK;
}

int32_t StreamDecoder_SetOption(StreamDecoder_Handle handle, int32_t option, int32_t value) {
  if (!handle) return StreamDecoder_ErrorArgument;
  if (option == StreamDecoder_OptionSliceThreads) {
    if (value < 0 || value > StreamDecoder::kMaxSliceThreads) return StreamDecoder_ErrorArgument;
    handle->decoder.SetSliceThreads(value);
    return StreamDecoder_OK;
  }
  if (option == StreamDecoder_OptionPictureSize) {
    const int w = (value >> 16) & 0xFFFF, h = value & 0xFFFF;
    if (value < 0 || (value != 0 && (w == 0 || h == 0))) return StreamDecoder_ErrorArgument;
    handle->decoder.SetPictureSize(w, h);
    return StreamDecoder_OK;
  }
  if (option == StreamDecoder_OptionKernels) {
    if (value < 0 || value > 1) return StreamDecoder_ErrorArgument;
    handle->decoder.SetKernelLevel(value == 1 ? StreamDecoder::kDspPortable : StreamDecoder::kDspBest);
    return StreamDecoder_OK;
  }
  return StreamDecoder_ErrorArgument;
}

}  // extern "C"
