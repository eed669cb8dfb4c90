#include "BenchStreams.h"

#include "Peers.h"

namespace sdbench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

Stream Make(int which) {
  Stream st;
  sdtest::EncodeOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.frames = 24;
  o.gop = 12;
  o.bFrames = 2;
  o.interlaced = true;
  o.qscale = 0;
  o.floatIdct = false;
  o.chroma422 = which != 0;
  o.bitRate = which == 0 ? 35000000 : 50000000;
  st.label = which == 0 ? "4:2:0 35 Mbit/s" : which == 1 ? "4:2:2 50 Mbit/s" : "4:2:2 50 Mbit/s noisy GOP 15";
  if (which == 2) {
    o.frames = 30;
    o.gop = 15;
    o.noise = 6;
  }
  st.bytes = sdtest::EncodeWithLibav(o);
  if (!st.bytes.empty()) st.frames = mpeg2dec::SplitFrames(st.bytes);
  return st;
}

}  // namespace

const Stream& HdStream(int which) {
  static const Stream s0 = Make(0);
  if (which == 0) return s0;
  static const Stream s1 = Make(1);
  if (which == 1) return s1;
  static const Stream s2 = Make(2);
  return s2;
}

}  // namespace sdbench
