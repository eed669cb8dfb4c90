#include "Host/StreamDescription.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace Host {
namespace {

// A small reader of the JSON the description uses: objects, arrays,
// integers, booleans, and (skipped) strings, nulls and fractions.
class Reader {
 public:
  explicit Reader(std::string_view text) : mText(text) {}

  bool Fail(const std::string& why) {
    if (mError.empty()) mError = why + " at byte " + std::to_string(mAt);
    return false;
  }
  const std::string& Error() const { return mError; }

  void Space() {
    while (mAt < mText.size() &&
           (mText[mAt] == ' ' || mText[mAt] == '\t' || mText[mAt] == '\n' || mText[mAt] == '\r'))
      ++mAt;
  }
  bool Peek(char c) {
    Space();
    return mAt < mText.size() && mText[mAt] == c;
  }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++mAt;
    return true;
  }
  bool Expect(char c) { return Take(c) || Fail(std::string("expected '") + c + "'"); }
  bool AtEnd() {
    Space();
    return mAt == mText.size();
  }

  bool String(std::string& out) {
    out.clear();
    if (!Expect('"')) return false;
    while (mAt < mText.size()) {
      const char c = mText[mAt++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c == '\\') {
        if (mAt >= mText.size()) break;
        const char e = mText[mAt++];
        if (e == 'u') {
          if (mText.size() - mAt < 4) break;
          mAt += 4;
          out.push_back('?');  // member names here are plain ASCII
          continue;
        }
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return Fail("bad escape");
        out.push_back(e);
        continue;
      }
      out.push_back(c);
    }
    return Fail("unterminated string");
  }

  // An integer that fits in 64 bits (signed, or unsigned when `unsignedOk`).
  bool Integer(int64_t& out) {
    Space();
    const char* begin = mText.data() + mAt;
    const char* end = mText.data() + mText.size();
    const auto [next, error] = std::from_chars(begin, end, out);
    if (error != std::errc() || (next < end && (*next == '.' || *next == 'e' || *next == 'E')))
      return Fail("expected an integer");
    mAt += size_t(next - begin);
    return true;
  }
  bool Unsigned(uint64_t& out) {
    Space();
    const char* begin = mText.data() + mAt;
    const char* end = mText.data() + mText.size();
    const auto [next, error] = std::from_chars(begin, end, out);
    if (error != std::errc() || (next < end && (*next == '.' || *next == 'e' || *next == 'E')))
      return Fail("expected an unsigned integer");
    mAt += size_t(next - begin);
    return true;
  }
  bool Boolean(bool& out) {
    Space();
    if (mText.substr(mAt, 4) == "true") {
      mAt += 4;
      out = true;
      return true;
    }
    if (mText.substr(mAt, 5) == "false") {
      mAt += 5;
      out = false;
      return true;
    }
    return Fail("expected true or false");
  }

  // Any value, read and dropped.
  bool Skip(int depth = 0) {
    if (depth > 16) return Fail("nested too deeply");
    Space();
    if (mAt >= mText.size()) return Fail("expected a value");
    const char c = mText[mAt];
    std::string ignored;
    if (c == '"') return String(ignored);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++mAt;
      if (Take(close)) return true;
      do {
        if (c == '{' && !(String(ignored) && Expect(':'))) return false;
        if (!Skip(depth + 1)) return false;
      } while (Take(','));
      return Expect(close);
    }
    if (mText.substr(mAt, 4) == "null" || mText.substr(mAt, 4) == "true") {
      mAt += 4;
      return true;
    }
    if (mText.substr(mAt, 5) == "false") {
      mAt += 5;
      return true;
    }
    // A number, integer or not.
    const size_t start = mAt;
    while (mAt < mText.size() && std::string_view("+-0123456789.eE").find(mText[mAt]) != std::string_view::npos)
      ++mAt;
    return mAt > start || Fail("expected a value");
  }

 private:
  std::string_view mText;
  size_t mAt = 0;
  std::string mError;
};

bool ReadPairs(Reader& r, std::vector<std::pair<int64_t, int64_t>>& out) {
  out.clear();
  if (!r.Expect('[')) return false;
  if (r.Take(']')) return true;
  do {
    std::pair<int64_t, int64_t> pair;
    if (!(r.Expect('[') && r.Integer(pair.first) && r.Expect(',') && r.Integer(pair.second) && r.Expect(']')))
      return r.Fail("a storage entry is not two integers");
    out.push_back(pair);
  } while (r.Take(','));
  return r.Expect(']');
}

}  // namespace

std::vector<int64_t> StreamDescription::StorageOrder() const {
  std::vector<int64_t> frames(storageFrames.size());
  std::iota(frames.begin(), frames.end(), int64_t(0));
  std::stable_sort(frames.begin(), frames.end(), [&](int64_t a, int64_t b) {
    return storageFrames[size_t(a)].first < storageFrames[size_t(b)].first;
  });
  return frames;
}

std::vector<int64_t> StreamDescription::DecodeStarts() const {
  std::vector<int64_t> starts;
  for (size_t f = 0; f < storageFrames.size(); ++f)
    if (storageFrames[f].second == 0) starts.push_back(int64_t(f));
  return starts;
}

bool ParseStreamDescription(std::string_view text, StreamDescription& out, std::string& reason) {
  out = StreamDescription();
  Reader r(text);
  bool sawFrames = false, sawFormat = false;
  bool ok = r.Expect('{');
  if (ok && !r.Take('}')) {
    do {
      std::string name;
      if (!(ok = r.String(name) && r.Expect(':'))) break;
      if (name == "mPixelFormat") {
        uint64_t value = 0;
        ok = r.Unsigned(value) && (value <= UINT32_MAX || r.Fail("mPixelFormat out of range"));
        out.pixelFormat = uint32_t(value);
        sawFormat = true;
      } else if (name == "mBitrate") {
        ok = r.Integer(out.bitrate);
      } else if (name == "mIFrameOnly") {
        ok = r.Boolean(out.iFrameOnly);
      } else if (name == "mStorageFrames") {
        ok = ReadPairs(r, out.storageFrames);
        sawFrames = true;
      } else if (name == "mEstimatedStreamSize") {
        ok = r.Unsigned(out.estimatedStreamSize);
      } else if (name == "mOrigin") {
        ok = r.Integer(out.origin);
      } else {
        ok = r.Skip();
      }
    } while (ok && r.Take(','));
    ok = ok && r.Expect('}');
  }
  if (ok && !r.AtEnd()) ok = r.Fail("text after the description");
  if (ok && !(sawFormat && sawFrames)) {
    reason = "the description lacks mPixelFormat or mStorageFrames";
    return false;
  }
  if (!ok) reason = "not a stream description: " + r.Error();
  return ok;
}

}  // namespace Host
