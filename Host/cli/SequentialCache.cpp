#include "SequentialCache.h"

#include "Host/FrameCache.h"
#include "Pixbridge/PixelFormat.h"
#include "Rasterkit/Rasterkit.h"

namespace QelvexCli {

SequentialCache::SequentialCache(const Host::Clip& clip, SizeChoice size)
    : mPreviousBudget(Host::FrameCache::Instance().Budget()) {
  const ImportFileInfoRec& info = clip.Info();
  RK_PlanarLayout layout{};
  const RK_PixelFormat format = RK_TesselPixelFormatToRKPixelFormat(PB::SDKToBEPixelFormat(info.pixelFormat));
  if (RK_GetPlanarLayout(format, info.width >> size.hShift, info.height >> size.vShift, &layout) != RK_Success)
    return;  // a clip the importer cannot decode keeps the budget it had
  Host::FrameCache::Instance().SetBudget(kPictures * size_t(layout.totalBytes));
}

SequentialCache::~SequentialCache() { Host::FrameCache::Instance().SetBudget(mPreviousBudget); }

}  // namespace QelvexCli
