#include "StreamDescription.h"

#include <cctype>
#include <charconv>

namespace QelvexCli {
namespace {

// Reads the description's JSON: an object of numbers, booleans and arrays
// of two-number arrays; other values (strings, nested objects) are
// checked and skipped.
class Reader {
 public:
  explicit Reader(const std::string& text) : mAt(text.data()), mEnd(text.data() + text.size()) {}

  bool Description(StreamDescription& out) {
    bool haveOrder = false;
    if (!Expect('{')) return false;
    if (Peek() == '}') return false;  // no frame table
    for (;;) {
      std::string name;
      if (!String(&name) || !Expect(':')) return false;
      bool ok;
      if (name == "mPixelFormat") ok = Integer(out.pixelFormat);
      else if (name == "mBitrate") ok = Integer(out.bitRate);
      else if (name == "mIFrameOnly") ok = Bool(out.intraOnly);
      else if (name == "mEstimatedStreamSize") {
        int64_t size = 0;
        ok = Integer(size) && size >= 0;
        out.estimatedStreamSize = uint64_t(size);
      } else if (name == "mStorageFrames") ok = haveOrder = Pairs(out.storageOrder);
      else ok = Skip(0);
      if (!ok) return false;
      const char c = Next();
      if (c == '}') break;
      if (c != ',') return false;
    }
    return End() && haveOrder;
  }

 private:
  static constexpr int kMaxDepth = 8;

  void Space() {
    while (mAt < mEnd && (*mAt == ' ' || *mAt == '\t' || *mAt == '\n' || *mAt == '\r')) ++mAt;
  }
  char Peek() {
    Space();
    return mAt < mEnd ? *mAt : '\0';
  }
  char Next() {
    const char c = Peek();
    if (mAt < mEnd) ++mAt;
    return c;
  }
  bool Expect(char c) { return Next() == c; }
  bool End() {
    Space();
    return mAt == mEnd;
  }

  bool String(std::string* out) {
    if (!Expect('"')) return false;
    while (mAt < mEnd && *mAt != '"') {
      if (static_cast<unsigned char>(*mAt) < 0x20) return false;
      if (*mAt == '\\') {
        if (++mAt == mEnd) return false;
        if (out) out->push_back('?');  // names we look for have no escapes
      } else if (out) {
        out->push_back(*mAt);
      }
      ++mAt;
    }
    if (mAt == mEnd) return false;
    ++mAt;
    return true;
  }

  bool Integer(int64_t& out) {
    Space();
    const auto [end, error] = std::from_chars(mAt, mEnd, out);
    if (error != std::errc() || end == mAt) return false;
    // A fraction or exponent is not an integer.
    if (end < mEnd && (*end == '.' || *end == 'e' || *end == 'E')) return false;
    mAt = end;
    return true;
  }

  bool Word(const char* word) {
    Space();
    const char* at = mAt;
    for (; *word; ++word, ++at)
      if (at == mEnd || *at != *word) return false;
    mAt = at;
    return true;
  }

  bool Bool(bool& out) {
    if (Word("true")) return out = true, true;
    if (Word("false")) return out = false, true;
    return false;
  }

  bool Pairs(StorageOrder& out) {
    out.clear();
    if (!Expect('[')) return false;
    if (Peek() == ']') return ++mAt, true;
    for (;;) {
      int64_t a = 0, b = 0;
      if (!Expect('[') || !Integer(a) || !Expect(',') || !Integer(b) || !Expect(']')) return false;
      out.emplace_back(a, b);
      const char c = Next();
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  // Any JSON value, for members the rewrap does not use.
  bool Skip(int depth) {
    if (depth > kMaxDepth) return false;
    const char c = Peek();
    if (c == '"') return String(nullptr);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++mAt;
      if (Peek() == close) return ++mAt, true;
      for (;;) {
        if (c == '{' && (!String(nullptr) || !Expect(':'))) return false;
        if (!Skip(depth + 1)) return false;
        const char n = Next();
        if (n == close) return true;
        if (n != ',') return false;
      }
    }
    if (Word("true") || Word("false") || Word("null")) return true;
    // A number.
    const char* start = mAt;
    while (mAt < mEnd && (std::isdigit(static_cast<unsigned char>(*mAt)) || *mAt == '-' || *mAt == '+' ||
                          *mAt == '.' || *mAt == 'e' || *mAt == 'E'))
      ++mAt;
    return mAt > start;
  }

  const char* mAt;
  const char* mEnd;
};

}  // namespace

std::optional<StreamDescription> ParseStreamDescription(const std::string& text) {
  StreamDescription description;
  Reader reader(text);
  if (!reader.Description(description)) return std::nullopt;
  return description;
}

}  // namespace QelvexCli
