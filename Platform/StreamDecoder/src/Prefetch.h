// A cache-line request the optimiser keeps. Its prefetch builtin counts as
// free of side effects: a function whose only work is such requests is
// taken for one that does nothing, and its calls are dropped. An asm
// statement with volatile never is.
#pragma once

namespace StreamDecoder {

// The line holding p, into every level of the caches.
inline void PrefetchLine(const void* p) { asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p))); }

}  // namespace StreamDecoder
