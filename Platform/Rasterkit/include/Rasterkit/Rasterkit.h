// Rasterkit: the renderer's raster layouts, planar buffer access and fills.
//
// A planar 4:2:0 raster is one block of memory: the luma plane, then Cb, then
// Cr, each starting on a 64-byte boundary with a row stride that is a multiple
// of 64. The planes cover the raster's size rounded up to whole macroblocks
// (width to 16, height to 32 so that interlaced macroblock pairs fit), so a
// decoder may write whole macroblocks below and right of the visible bounds.
// The layout depends only on (format, width, height): whoever allocates a
// raster and whoever reads it compute the same planes from its base address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessel/PixelFormat.h"

#define RASTERKIT_API __attribute__((visibility("default")))

typedef uint32_t RK_PixelFormat;

// Renderer layout codes. Both are 8-bit planar 4:2:0 with the same memory
// layout; the interlaced code marks rasters whose rows alternate fields.
constexpr RK_PixelFormat RK_PixelFormat_Invalid = 0;
constexpr RK_PixelFormat RK_PixelFormat_Planar420Progressive = 0x0A000831;
constexpr RK_PixelFormat RK_PixelFormat_Planar420Interlaced = 0x09000831;

// Largest width or height a raster may have.
constexpr int32_t RK_MaxDimension = 16384;

enum : int32_t {
  RK_Success = 0,
  RK_ErrorArgument = 1,  // null pointer, size out of range or not a planar format
};

struct RK_PlanarLayout {
  int32_t paddedWidth;   // luma samples per row the planes hold (multiple of 16)
  int32_t paddedHeight;  // luma rows the planes hold (multiple of 32)
  int32_t stride[3];     // bytes per row: luma, Cb, Cr
  size_t offset[3];      // byte offset of each plane from the raster base
  size_t totalBytes;     // size of the whole block
};

struct RK_PlanarBuffers {
  uint8_t* plane[3];  // luma, Cb, Cr
  int32_t stride[3];
};

// True for the planar 4:2:0 layout codes above.
RASTERKIT_API bool RK_IsPlanar420(RK_PixelFormat format);

// Computes the layout of a planar raster of width x height (1 to
// RK_MaxDimension each). Returns RK_Success or RK_ErrorArgument.
RASTERKIT_API int32_t RK_GetPlanarLayout(RK_PixelFormat format, int32_t width, int32_t height,
                                         RK_PlanarLayout* outLayout);

// The three planes of the raster at base whose bounds are width x height.
// Returns RK_Success, or RK_ErrorArgument (outBuffers then holds nulls).
RASTERKIT_API int32_t RK_GetPlanarBuffers(void* base, int32_t width, int32_t height, RK_PixelFormat format,
                                          RK_PlanarBuffers* outBuffers);

// Fills rows x unitsPerRow 32-bit units starting at dst, rows strideBytes
// apart, with value (stored little-endian). Nothing happens for a null dst or
// a count that is not positive.
RASTERKIT_API void RK_FillWithColor(void* dst, int32_t strideBytes, int32_t unitsPerRow, int32_t rows,
                                    uint32_t value);

// The renderer layout of a platform pixel format; RK_PixelFormat_Invalid for
// formats that have no planar layout.
RASTERKIT_API RK_PixelFormat RK_TesselPixelFormatToRKPixelFormat(tessel::PixelFormat format);
