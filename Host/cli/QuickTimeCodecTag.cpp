#include "QuickTimeCodecTag.h"

namespace QelvexCli {
namespace {

constexpr uint32_t Tag(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

struct Entry {
  int32_t width, height;
  bool interlaced;
  int32_t rate;  // whole frames per second
  int32_t chroma;
  uint32_t tag;
};

constexpr Entry kEntries[] = {
    {1920, 1080, false, 24, 1, Tag("xdvd")}, {1920, 1080, false, 25, 1, Tag("xdve")},
    {1920, 1080, false, 30, 1, Tag("xdvf")}, {1920, 1080, true, 25, 1, Tag("xdvc")},
    {1920, 1080, true, 30, 1, Tag("xdvb")},  {1440, 1080, false, 24, 1, Tag("xdv6")},
    {1440, 1080, false, 25, 1, Tag("xdv7")}, {1440, 1080, false, 30, 1, Tag("xdv8")},
    {1440, 1080, true, 25, 1, Tag("xdv3")},  {1440, 1080, true, 30, 1, Tag("xdv2")},
    {1280, 720, false, 24, 1, Tag("xdv4")},  {1280, 720, false, 25, 1, Tag("xdv5")},
    {1280, 720, false, 30, 1, Tag("xdv1")},  {1280, 720, false, 50, 1, Tag("xdva")},
    {1280, 720, false, 60, 1, Tag("xdv9")},  {1920, 1080, false, 24, 2, Tag("xd5d")},
    {1920, 1080, false, 25, 2, Tag("xd5e")}, {1920, 1080, false, 30, 2, Tag("xd5f")},
    {1920, 1080, true, 25, 2, Tag("xd5c")},  {1920, 1080, true, 30, 2, Tag("xd5b")},
    {1280, 720, false, 24, 2, Tag("xd54")},  {1280, 720, false, 25, 2, Tag("xd55")},
    {1280, 720, false, 30, 2, Tag("xd51")},  {1280, 720, false, 50, 2, Tag("xd5a")},
    {1280, 720, false, 60, 2, Tag("xd59")},
};

}  // namespace

uint32_t QuickTimeCodecTag(const MpegStreamHeaders& h) {
  if (!h.hasExtension || h.rateDenominator <= 0) return 0;
  const int32_t rate = (h.rateNumerator + h.rateDenominator / 2) / h.rateDenominator;
  const bool interlaced = !h.progressiveSequence;
  for (const Entry& e : kEntries)
    if (e.width == h.width && e.height == h.height && e.interlaced == interlaced && e.rate == rate &&
        e.chroma == h.chromaFormat)
      return e.tag;
  return 0;
}

}  // namespace QelvexCli
