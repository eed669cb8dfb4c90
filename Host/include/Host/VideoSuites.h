// The function tables of the reference host's pixel-buffer, frame-cache,
// error and media-accelerator suites (ImporterSuites.h describes them).
#pragma once

#include "ImporterSuites.h"

namespace Host {

const FpixSuite1* GetFpixSuite();
const FpixCreatorSuite3* GetFpixCreatorSuite();
const FpixCacheSuite7* GetFpixCacheSuite();
const ErrorSuite3* GetErrorSuite();
const MediaAcceleratorSuite4* GetMediaAcceleratorSuite();

}  // namespace Host
