// Pictures in the layout the plug-in decodes into: the host's planar raster
// (Rasterkit's planes and strides, 1920 bytes for a 1920-wide luma plane),
// one page-aligned block per picture, and released pictures handed out again
// newest first and uncleared, as the host's pixel-buffer pool gives them.
// Shared by the decoder's tests and benchmark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Rasterkit/Rasterkit.h"
#include "StreamDecoder/StreamDecoder.h"

namespace sdtest {

struct HostPicture {
  std::unique_ptr<uint8_t, decltype(&std::free)> block{nullptr, &std::free};
  StreamDecoder_Planes planes{};
};

class HostPicturePool {
 public:
  static constexpr size_t kBlockAlignment = 4096;

  // Pictures of width x height luma samples (the decoder's output size).
  HostPicturePool(int width, int height) : mWidth(width), mHeight(height) {
    mOk = RK_GetPlanarLayout(RK_PixelFormat_Planar420Interlaced, width, height, &mLayout) == RK_Success;
  }
  HostPicturePool(const HostPicturePool&) = delete;
  HostPicturePool& operator=(const HostPicturePool&) = delete;

  bool Ok() const { return mOk; }
  const RK_PlanarLayout& Layout() const { return mLayout; }
  // Blocks allocated so far (the pool's high-water mark).
  size_t Allocated() const { return mAll.size(); }

  // The picture released last, or a new one; null when the size has no layout.
  HostPicture* Take() {
    if (!mFree.empty()) {
      HostPicture* p = mFree.back();
      mFree.pop_back();
      return p;
    }
    if (!mOk) return nullptr;
    auto p = std::make_unique<HostPicture>();
    const size_t bytes = (mLayout.totalBytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    p->block.reset(static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, bytes)));
    if (!p->block) return nullptr;
    RK_PlanarBuffers buffers{};
    RK_GetPlanarBuffers(p->block.get(), mWidth, mHeight, RK_PixelFormat_Planar420Interlaced, &buffers);
    for (int c = 0; c < 3; ++c) {
      p->planes.plane[c] = buffers.plane[c];
      p->planes.stride[c] = buffers.stride[c];
    }
    mAll.push_back(std::move(p));
    return mAll.back().get();
  }

  void Release(HostPicture* p) {
    if (p) mFree.push_back(p);
  }

 private:
  int mWidth, mHeight;
  bool mOk = false;
  RK_PlanarLayout mLayout{};
  std::vector<std::unique_ptr<HostPicture>> mAll;
  std::vector<HostPicture*> mFree;
};

}  // namespace sdtest
