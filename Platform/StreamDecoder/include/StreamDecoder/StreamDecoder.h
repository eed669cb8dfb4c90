// StreamDecoder: the platform's MPEG-2 video decoder library (C API).
// The full interface is documented with the decoder; start-up and shut-down
// are what the plug-in's initialisation calls.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STREAMDECODER_API __attribute__((visibility("default")))

/* Starts the library. Calls nest: each start-up is matched by a shut-down. Returns 0. */
STREAMDECODER_API int32_t StreamDecoder_Startup(void);

/* Ends one start-up. Returns 0. */
STREAMDECODER_API int32_t StreamDecoder_Shutdown(void);

#ifdef __cplusplus
}
#endif
