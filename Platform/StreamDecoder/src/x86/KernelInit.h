// The x86-64 modules' kernel tables, each filled by its module, and the SSE2
// kernels the AVX2 and AVX-512 levels take as they are.
#pragma once

#include <cstdint>

#include "Dsp.h"

namespace StreamDecoder {

void InitIdctKernelsSse2(IdctKernels& k);
void InitIdctKernelsAvx2(IdctKernels& k);
void InitIdctKernelsAvx512(IdctKernels& k);
void InitMcKernelsSse2(McKernels& k);
void InitMcKernelsAvx2(McKernels& k);
void InitReducedIdctKernelsSse2(ReducedIdctKernels& k);
void InitReducedIdctKernelsAvx2(ReducedIdctKernels& k);
void InitReducedSumsKernelsSse2(ReducedSumsKernels& k);
void InitReducedMcKernelsSse2(ReducedMcKernels& k);
void InitReducedMcKernelsSsse3(ReducedMcKernels& k);

void IdctPutDcSse2(int16_t* block, uint8_t* dst, int stride);
void IdctAddDcSse2(int16_t* block, uint8_t* dst, int stride);

}  // namespace StreamDecoder
