// Fixed tables of the MPEG-2 video syntax.
#pragma once

#include <cstdint>

namespace StreamDecoder {

// Scan orders: raster position of the n-th coefficient.
extern const uint8_t kZigzagScan[64];
extern const uint8_t kAlternateScan[64];

// Default intra quantiser matrix in raster order (the non-intra default is flat 16).
extern const uint8_t kDefaultIntraMatrix[64];

// quantiser_scale for q_scale_type 1, by quantiser_scale_code.
extern const uint8_t kNonLinearQuantScale[32];

}  // namespace StreamDecoder
