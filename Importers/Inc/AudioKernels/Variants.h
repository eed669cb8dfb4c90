// The kernel variants, one set per instruction-set file. Only the dispatch
// table and the tests name them; everyone else goes through AudioKernels.h.
#pragma once

#include <cstdint>

#define QX_CONVERSION_VARIANT(name) void name(float* dst, const uint8_t* src, uint32_t samples)
// Each conversion comes in two forms: with ordinary stores, and `Stream`
// with non-temporal stores for long runs (destination 32-byte aligned).
#define QX_CONVERSION_PAIR(name) \
  QX_CONVERSION_VARIANT(name);   \
  QX_CONVERSION_VARIANT(name##Stream)
#define QX_DEFINE_CONVERSION(target, name)                                  \
  target QX_CONVERSION_VARIANT(name) { name##T<false>(dst, src, samples); } \
  target QX_CONVERSION_VARIANT(name##Stream) { name##T<true>(dst, src, samples); }
#define QX_PACKED_VARIANT(name) void name(float* const* channels, const float* src, uint32_t frames, uint32_t written)
#define QX_STRIDED_VARIANT(name) \
  void name(float* const* channels, const float* src, uint32_t frames, uint32_t strideBytes, uint32_t written)

namespace Importer {
namespace AudioKernels {

namespace sse2 {
QX_CONVERSION_PAIR(ConvertS8);
QX_CONVERSION_PAIR(ConvertU8);
QX_CONVERSION_PAIR(ConvertS16LE);
QX_CONVERSION_PAIR(ConvertS24LE);
QX_CONVERSION_PAIR(ConvertS32LE);
QX_CONVERSION_PAIR(ConvertF32LE);
QX_CONVERSION_PAIR(ConvertF64LE);
QX_CONVERSION_PAIR(ConvertS16BE);
QX_CONVERSION_PAIR(ConvertS24BE);
QX_CONVERSION_PAIR(ConvertS32BE);
QX_CONVERSION_PAIR(ConvertF32BE);
QX_PACKED_VARIANT(Packed1);
QX_STRIDED_VARIANT(Strided1);
QX_PACKED_VARIANT(Packed2);
QX_STRIDED_VARIANT(Strided2);
QX_PACKED_VARIANT(Packed4);
QX_STRIDED_VARIANT(Strided4);
QX_PACKED_VARIANT(Packed6);
QX_PACKED_VARIANT(Packed8);
QX_STRIDED_VARIANT(Strided8);
}  // namespace sse2

namespace ssse3 {
QX_CONVERSION_PAIR(ConvertS24LE);
QX_CONVERSION_PAIR(ConvertS16BE);
QX_CONVERSION_PAIR(ConvertS24BE);
QX_CONVERSION_PAIR(ConvertS32BE);
QX_CONVERSION_PAIR(ConvertF32BE);
}  // namespace ssse3

namespace sse41 {
QX_CONVERSION_PAIR(ConvertS8);
QX_CONVERSION_PAIR(ConvertU8);
QX_CONVERSION_PAIR(ConvertS16LE);
QX_CONVERSION_PAIR(ConvertS16BE);
QX_STRIDED_VARIANT(Strided1);
}  // namespace sse41

namespace avx {
QX_CONVERSION_PAIR(ConvertS8);
QX_CONVERSION_PAIR(ConvertU8);
QX_CONVERSION_PAIR(ConvertS16LE);
QX_CONVERSION_PAIR(ConvertS24LE);
QX_CONVERSION_PAIR(ConvertS32LE);
QX_CONVERSION_PAIR(ConvertF32LE);
QX_CONVERSION_PAIR(ConvertF64LE);
QX_CONVERSION_PAIR(ConvertS24BE);
QX_CONVERSION_PAIR(ConvertS32BE);
QX_PACKED_VARIANT(Packed1);
QX_PACKED_VARIANT(Packed4);
QX_PACKED_VARIANT(Packed6);
QX_PACKED_VARIANT(Packed8);
QX_STRIDED_VARIANT(Strided8);
}  // namespace avx

namespace avx2 {
QX_CONVERSION_PAIR(ConvertS8);
QX_CONVERSION_PAIR(ConvertU8);
QX_CONVERSION_PAIR(ConvertS16LE);
QX_CONVERSION_PAIR(ConvertS24LE);
QX_CONVERSION_PAIR(ConvertS16BE);
QX_CONVERSION_PAIR(ConvertS24BE);
QX_CONVERSION_PAIR(ConvertS32BE);
QX_CONVERSION_PAIR(ConvertF32BE);
QX_PACKED_VARIANT(Packed2);
}  // namespace avx2

namespace xop {
QX_CONVERSION_PAIR(ConvertS24LE);
QX_CONVERSION_PAIR(ConvertS24BE);
QX_PACKED_VARIANT(Packed2);
}  // namespace xop

}  // namespace AudioKernels
}  // namespace Importer
