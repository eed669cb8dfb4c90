// The record the plug-in hands to StreamDecoder_OpenBufferInstance: the host
// suites that go with a decoder instance, byte-packed in this order. The
// decoder does not read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qelvex {

#pragma pack(push, 1)
struct DecoderServices {
  const void* fpixCacheSuite = nullptr;
  const void* fpixCreator2Suite = nullptr;
  const void* fpixSuite = nullptr;
  const void* timeSuite = nullptr;
  const void* mediaAcceleratorSuite = nullptr;
  const void* unset = nullptr;  // left unset by the plug-in
  std::int32_t importerID = 0;
};
#pragma pack(pop)

static_assert(offsetof(DecoderServices, fpixCacheSuite) == 0, "fpixCacheSuite at 0");
static_assert(offsetof(DecoderServices, fpixCreator2Suite) == 8, "fpixCreator2Suite at 8");
static_assert(offsetof(DecoderServices, fpixSuite) == 16, "fpixSuite at 16");
static_assert(offsetof(DecoderServices, timeSuite) == 24, "timeSuite at 24");
static_assert(offsetof(DecoderServices, mediaAcceleratorSuite) == 32, "mediaAcceleratorSuite at 32");
static_assert(offsetof(DecoderServices, importerID) == 48, "importerID at 48");
static_assert(sizeof(DecoderServices) == 52, "52 bytes");

}  // namespace Qelvex
