#include "BenchStreams.h"

#include "Peers.h"

namespace sdbench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 24;

Stream Make(bool chroma422) {
  Stream st;
  sdtest::EncodeOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.frames = kFrames;
  o.gop = 12;
  o.bFrames = 2;
  o.interlaced = true;
  o.qscale = 0;
  o.bitRate = chroma422 ? 50000000 : 35000000;
  o.floatIdct = false;
  o.chroma422 = chroma422;
  st.bytes = sdtest::EncodeWithLibav(o);
  if (!st.bytes.empty()) st.frames = mpeg2dec::SplitFrames(st.bytes);
  return st;
}

}  // namespace

const Stream& HdStream(bool chroma422) {
  static const Stream s420 = Make(false);
  if (!chroma422) return s420;
  static const Stream s422 = Make(true);
  return s422;
}

}  // namespace sdbench
