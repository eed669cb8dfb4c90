// One decoder buffer instance of the StreamDecoder library with the data
// buffer it owns. Every compressed picture is read into mDataBuffer before it
// is decoded; one instance decodes one picture at a time, so its users
// serialise their calls.
#pragma once

#include <cstdint>

#include "StreamDecoder/StreamDecoder.h"

namespace Qelvex {

struct DecoderInstanceData {
  StreamDecoder_Handle mHandle = nullptr;  // null when no instance is open
  std::uint8_t* mDataBuffer = nullptr;     // kDecoderBufferSize bytes, the instance's
  // Set once the clip's first I picture went through the decoder, so that it
  // has seen a sequence header; cleared only when the instance is closed.
  bool mPrimed = false;
  // Shared with another owner that closes it (CloseDecoder leaves it open).
  bool mShared = false;
};

// Size of every decoder data buffer; no picture may be larger.
inline constexpr std::uint32_t kDecoderBufferSize = 0x180000;

}  // namespace Qelvex
