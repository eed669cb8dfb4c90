// Builds ISO base media boxes in memory for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace boxtest {

using Bytes = std::vector<uint8_t>;

inline void PutBe32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

inline void PutBe64(Bytes& b, uint64_t v) {
  PutBe32(b, uint32_t(v >> 32));
  PutBe32(b, uint32_t(v));
}

inline void PutType(Bytes& b, const char* type) { b.insert(b.end(), type, type + 4); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes a box header at the front of a buffer sized for the whole box.
// (Filling a sized buffer, rather than appending, keeps GCC 12's overflow
// warnings quiet at -O3.)
inline size_t PutHeader(Bytes& b, uint32_t size32, const char* type, bool large) {
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  be32(0, size32);
  std::memcpy(b.data() + 4, type, 4);
  if (!large) return 8;
  be32(8, uint32_t(uint64_t(b.size()) >> 32));
  be32(12, uint32_t(b.size()));
  return 16;
}

inline Bytes Boxed(const char* type, const Bytes& payload, int form) {
  const size_t header = form == 1 ? 16 : 8;
  Bytes b(header + payload.size());
  uint32_t size32 = form == 0 ? uint32_t(b.size()) : form == 1 ? 1 : 0;
  size_t at = PutHeader(b, size32, type, form == 1);
  if (!payload.empty()) std::memcpy(b.data() + at, payload.data(), payload.size());
  return b;
}

// A box with a 32-bit size.
inline Bytes Box(const char* type, const Bytes& payload) { return Boxed(type, payload, 0); }

// A box with size 1 and a 64-bit size.
inline Bytes Box64(const char* type, const Bytes& payload) { return Boxed(type, payload, 1); }

// A box with size 0: it runs to the end of whatever holds it.
inline Bytes BoxToEnd(const char* type, const Bytes& payload) { return Boxed(type, payload, 2); }

// A full box: version and flags before the payload.
inline Bytes FullBox(const char* type, uint32_t versionFlags, const Bytes& payload) {
  Bytes p;
  PutBe32(p, versionFlags);
  p.insert(p.end(), payload.begin(), payload.end());
  return Box(type, p);
}

// A handler box: pre_defined, handler type, three reserved words, then the
// zero-terminated name, which so starts 32 bytes into the box.
inline Bytes Handler(const char* handlerType, const std::string& name) {
  Bytes p;
  PutBe32(p, 0);
  PutType(p, handlerType);
  for (int i = 0; i < 3; ++i) PutBe32(p, 0);
  p.insert(p.end(), name.begin(), name.end());
  p.push_back(0);
  return FullBox("hdlr", 0, p);
}

// The payload of a camera's metadata box: its handler, then an 'xml ' full
// box holding the text and a terminating zero.
inline Bytes NrtMetaPayload(const std::string& xml, const std::string& handlerName = "NRT Metadata Handler") {
  Bytes x = Text(xml);
  x.push_back(0);
  return Cat({Handler("meta", handlerName), FullBox("xml ", 0, x)});
}

}  // namespace boxtest
