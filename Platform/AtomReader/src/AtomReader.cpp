#include "AtomReader/AtomReader.h"

#include <cstring>

#include "ByteSource.h"

namespace AR {

namespace {

constexpr FourCC kMoov = MakeFourCC("moov");
constexpr FourCC kUdta = MakeFourCC("udta");
constexpr FourCC kMeta = MakeFourCC("meta");
constexpr FourCC kHdlr = MakeFourCC("hdlr");
constexpr FourCC kUuid = MakeFourCC("uuid");

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t Be64(const uint8_t* p) { return (uint64_t(Be32(p)) << 32) | Be32(p + 4); }

class Atom final : public IAtom {
 public:
  Atom(FourCC type, std::vector<uint8_t> data) : mType(type), mData(std::move(data)) {}
  FourCC GetType() const override { return mType; }
  const uint8_t* GetData() const override { return mData.data(); }
  size_t GetSize() const override { return mData.size(); }

 private:
  FourCC mType;
  std::vector<uint8_t> mData;
};

class AtomReader final : public IAtomReader {
 public:
  int32_t OpenFile(const tessel::UTF16String& path) override {
    Close();
    mSource = OpenFileSource(path);
    return mSource ? kOK : kErrOpen;
  }

  int32_t OpenMemory(const uint8_t* data, size_t size) override {
    Close();
    mSource = MakeMemorySource(data, size);
    return mSource ? kOK : kErrOpen;
  }

  void Close() override { mSource.reset(); }

  int32_t GetChildren(const BoxInfo* parent, std::vector<BoxInfo>& children) override {
    children.clear();
    uint64_t begin = 0, end = 0;
    if (int32_t r = ChildRange(parent, begin, end); r != kOK) return r;
    int32_t r = ForEachChild(begin, end, [&](const BoxInfo& b) {
      children.push_back(b);
      return false;
    });
    if (r != kOK) children.clear();
    return r;
  }

  int32_t FindBox(std::span<const FourCC> path, BoxInfo& box) override {
    if (!mSource) return kErrNotOpen;
    if (path.empty()) return kErrNotFound;
    uint64_t begin = 0, end = mSource->Size();
    for (FourCC type : path) {
      bool found = false;
      int32_t r = ForEachChild(begin, end, [&](const BoxInfo& b) {
        if (b.type != type) return false;
        box = b;
        found = true;
        return true;
      });
      if (r != kOK) return r;
      if (!found) return kErrNotFound;
      begin = box.offset + box.childrenStart;
      end = box.offset + box.size;
    }
    return kOK;
  }

  int32_t ReadContents(const BoxInfo& box, std::shared_ptr<IAtom>& atom) override {
    return ReadRange(box, box.headerSize, atom);
  }

  int32_t GetMovieMetadata(std::shared_ptr<IAtom>& meta) override {
    static constexpr FourCC kPlaces[][3] = {{kMoov, kMeta, 0}, {kMoov, kUdta, kMeta}, {kMeta, 0, 0}};
    for (const auto& place : kPlaces) {
      size_t depth = place[2] ? 3 : place[1] ? 2 : 1;
      BoxInfo box;
      int32_t r = FindBox(std::span<const FourCC>(place, depth), box);
      if (r == kErrNotFound) continue;
      if (r != kOK) return r;
      return ReadRange(box, box.childrenStart, meta);
    }
    return kErrNotFound;
  }

 private:
  int32_t ChildRange(const BoxInfo* parent, uint64_t& begin, uint64_t& end) {
    if (!mSource) return kErrNotOpen;
    if (!parent) {
      begin = 0;
      end = mSource->Size();
      return kOK;
    }
    if (!Fits(*parent) || parent->childrenStart > parent->size) return kErrMalformed;
    begin = parent->offset + parent->childrenStart;
    end = parent->offset + parent->size;
    return kOK;
  }

  // The box lies inside the input and holds its own header.
  bool Fits(const BoxInfo& b) const {
    uint64_t total = mSource->Size();
    return b.size >= b.headerSize && b.offset <= total && b.size <= total - b.offset;
  }

  int32_t ReadRange(const BoxInfo& box, uint32_t start, std::shared_ptr<IAtom>& atom) {
    if (!mSource) return kErrNotOpen;
    if (!Fits(box) || start > box.size) return kErrMalformed;
    uint64_t size = box.size - start;
    if (size > kMaxContentsSize) return kErrTooLarge;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size && !mSource->ReadAt(box.offset + start, data.data(), size_t(size))) return kErrRead;
    atom = std::make_shared<Atom>(box.type, std::move(data));
    return kOK;
  }

  // Reads the header of the box at `pos`, which must end by `end`.
  int32_t ReadHeader(uint64_t pos, uint64_t end, BoxInfo& box) {
    const uint64_t avail = end - pos;
    uint8_t h[16];
    if (avail < 8) return kErrMalformed;
    if (!mSource->ReadAt(pos, h, 8)) return kErrRead;
    uint64_t size = Be32(h);
    box.type = Be32(h + 4);
    box.offset = pos;
    box.headerSize = 8;
    if (size == 1) {
      if (avail < 16) return kErrMalformed;
      if (!mSource->ReadAt(pos + 8, h + 8, 8)) return kErrRead;
      size = Be64(h + 8);
      box.headerSize = 16;
    } else if (size == 0) {
      size = avail;
    }
    if (box.type == kUuid) box.headerSize += 16;
    if (size < box.headerSize || size > avail) return kErrMalformed;
    box.size = size;
    box.childrenStart = box.headerSize;
    if (box.type == kMeta && box.ContentsSize() >= 4) {
      // The full-box form starts with version 0 and zero flags; the other
      // form starts with the handler box itself.
      uint8_t c[8] = {};
      size_t n = box.ContentsSize() >= 8 ? 8 : 4;
      if (!mSource->ReadAt(box.ContentsOffset(), c, n)) return kErrRead;
      bool handlerFirst = n == 8 && Be32(c + 4) == kHdlr;
      if (!handlerFirst && Be32(c) == 0) box.childrenStart += 4;
    }
    return kOK;
  }

  // Calls visit(box) for each box in [begin, end) until it answers true. A
  // tail too short for a header is allowed only as zero padding, which some
  // writers put at the end of a box list.
  template <class Visit>
  int32_t ForEachChild(uint64_t begin, uint64_t end, Visit&& visit) {
    uint64_t pos = begin;
    while (pos < end) {
      if (end - pos < 8) {
        uint8_t tail[8] = {};
        if (!mSource->ReadAt(pos, tail, size_t(end - pos))) return kErrRead;
        for (uint64_t i = 0; i < end - pos; ++i)
          if (tail[i]) return kErrMalformed;
        return kOK;
      }
      BoxInfo box;
      if (int32_t r = ReadHeader(pos, end, box); r != kOK) return r;
      if (visit(box)) return kOK;
      pos += box.size;
    }
    return kOK;
  }

  std::unique_ptr<ByteSource> mSource;
};

}  // namespace

std::unique_ptr<IAtomReader> MakeParser() { return std::make_unique<AtomReader>(); }

}  // namespace AR
