#include "StreamDecoder/StreamDecoder.h"

#include <stdatomic.h>

static atomic_int g_startups;

int32_t StreamDecoder_Startup(void) {
  atomic_fetch_add(&g_startups, 1);
  return 0;
}

int32_t StreamDecoder_Shutdown(void) {
  atomic_fetch_sub(&g_startups, 1);
  return 0;
}
