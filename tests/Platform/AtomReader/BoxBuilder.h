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

// A box with a 32-bit size.
inline Bytes Box(const char* type, const Bytes& payload) {
  Bytes b;
  PutBe32(b, uint32_t(8 + payload.size()));
  PutType(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// A box with size 1 and a 64-bit size.
inline Bytes Box64(const char* type, const Bytes& payload) {
  Bytes b;
  PutBe32(b, 1);
  PutType(b, type);
  PutBe64(b, 16 + payload.size());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// A box with size 0: it runs to the end of whatever holds it.
inline Bytes BoxToEnd(const char* type, const Bytes& payload) {
  Bytes b;
  PutBe32(b, 0);
  PutType(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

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
