// A growable big-endian byte buffer with ISO base media box helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cardgen {

struct Bytes {
    std::vector<uint8_t> data;

    size_t Size() const { return data.size(); }
    void U8(uint32_t v) { data.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U24(uint32_t v)
    {
        U8(v >> 16);
        U16(v & 0xFFFF);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    void Raw(const void* p, size_t n)
    {
        // Grown, then copied into: with the copy an inlined vector insert
        // makes, GCC 12 may warn falsely of a read out of bounds.
        const size_t at = data.size();
        data.resize(at + n);
        if (n)
            std::memcpy(data.data() + at, p, n);
    }
    void Text(const std::string& s) { Raw(s.data(), s.size()); }
    void FourCC(const char* t) { Raw(t, 4); }

    // Opens a box; End() patches its size.
    size_t Begin(const char* type)
    {
        const size_t at = Size();
        U32(0);
        FourCC(type);
        return at;
    }
    size_t BeginFull(const char* type, uint8_t version, uint32_t flags)
    {
        const size_t at = Begin(type);
        U8(version);
        U24(flags);
        return at;
    }
    void End(size_t at)
    {
        const uint32_t size = uint32_t(Size() - at);
        data[at] = uint8_t(size >> 24);
        data[at + 1] = uint8_t(size >> 16);
        data[at + 2] = uint8_t(size >> 8);
        data[at + 3] = uint8_t(size);
    }
};

inline void PutBE(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

}  // namespace cardgen
