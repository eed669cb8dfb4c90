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

// Each stream is made the first time it is asked for, so that a filtered run
// encodes only the streams it decodes.
const Stream& HdStream(int which) {
  if (which == 0) {
    static const Stream s = Make(0);
    return s;
  }
  if (which == 1) {
    static const Stream s = Make(1);
    return s;
  }
  static const Stream s = Make(2);
  return s;
}

}  // namespace sdbench
