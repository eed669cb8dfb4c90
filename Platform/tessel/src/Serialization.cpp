#include "tessel/Serialization.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace tessel {
namespace serialization {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes into a std::string as UTF-8 or a UTF16String as UTF-16.
template <class Text>
class Writer {
 public:
  Writer(Text& out, bool indent) : mOut(out), mIndent(indent) {}

  void Value(const boost::any& value) {
    const std::type_info& type = value.type();
    if (value.empty()) {
      Ascii("null");
    } else if (type == typeid(bool)) {
      Ascii(boost::any_cast<bool>(value) ? "true" : "false");
    } else if (type == typeid(int64_t)) {
      Number(boost::any_cast<int64_t>(value));
    } else if (type == typeid(int32_t)) {
      Number(int64_t(boost::any_cast<int32_t>(value)));
    } else if (type == typeid(uint64_t)) {
      Number(boost::any_cast<uint64_t>(value));
    } else if (type == typeid(uint32_t)) {
      Number(uint64_t(boost::any_cast<uint32_t>(value)));
    } else if (type == typeid(double)) {
      Double(boost::any_cast<double>(value));
    } else if (type == typeid(std::string)) {
      String(utility::UTF8to16(boost::any_cast<const std::string&>(value)));
    } else if (type == typeid(const char*)) {
      const char* text = boost::any_cast<const char*>(value);
      if (text)
        String(utility::UTF8to16(text));
      else
        Ascii("null");
    } else if (type == typeid(UTF16String)) {
      String(boost::any_cast<const UTF16String&>(value));
    } else if (type == typeid(JSONObject)) {
      Object(boost::any_cast<const JSONObject&>(value));
    } else if (type == typeid(JSONArray)) {
      Array(boost::any_cast<const JSONArray&>(value), [&](const boost::any& element) { Value(element); });
    } else if (type == typeid(std::vector<int64_t>)) {
      Array(boost::any_cast<const std::vector<int64_t>&>(value), [&](int64_t n) { Number(n); });
    } else if (type == typeid(std::vector<uint64_t>)) {
      Array(boost::any_cast<const std::vector<uint64_t>&>(value), [&](uint64_t n) { Number(n); });
    } else if (type == typeid(std::vector<std::pair<int64_t, int64_t>>)) {
      const auto& pairs = boost::any_cast<const std::vector<std::pair<int64_t, int64_t>>&>(value);
      // A long table would otherwise grow the text by doubling, holding the
      // old and the new copy at once: room for all of it is made first.
      ReserveForPairs(pairs);
      // Each pair on one line even when indenting: it reads as one entry.
      Array(pairs, [&](const std::pair<int64_t, int64_t>& pair) {
        Char('[');
        Number(pair.first);
        Char(',');
        Number(pair.second);
        Char(']');
      });
    } else {
      throw UnsupportedValueError(type.name());
    }
  }

 private:
  void Char(char c) { mOut.push_back(static_cast<typename Text::value_type>(c)); }

  static size_t Digits(int64_t n) {
    size_t digits = n < 0 ? 2 : 1;
    for (uint64_t m = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n); m >= 10; m /= 10) ++digits;
    return digits;
  }
  // The table's text and a little for what follows it.
  void ReserveForPairs(const std::vector<std::pair<int64_t, int64_t>>& pairs) {
    constexpr size_t kSlack = 256;
    size_t units = 2 + kSlack;
    const size_t perLine = mIndent ? 1 + 2 * size_t(mDepth + 1) : 0;
    for (const auto& pair : pairs) units += Digits(pair.first) + Digits(pair.second) + 4 + perLine;
    mOut.reserve(mOut.size() + units);
  }
  // In pieces rather than a unit at a time: numbers are most of a long text.
  void Ascii(std::string_view text) {
    typename Text::value_type units[32];
    while (!text.empty()) {
      const size_t n = text.size() < std::size(units) ? text.size() : std::size(units);
      for (size_t i = 0; i < n; ++i) units[i] = static_cast<typename Text::value_type>(text[i]);
      mOut.append(units, n);
      text.remove_prefix(n);
    }
  }

  template <class Integer>
  void Number(Integer n) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    Ascii(std::string_view(digits, result.ptr - digits));
  }

  void Double(double d) {
    if (!std::isfinite(d)) {
      Ascii("null");
      return;
    }
    // The shortest text that reads back as the same double; ".0" keeps an
    // integral value a floating-point number for readers that tell them apart.
    char digits[40];
    const auto result = std::to_chars(digits, digits + sizeof digits, d);
    const std::string_view text(digits, result.ptr - digits);
    Ascii(text);
    if (text.find_first_of(".e") == std::string_view::npos) Ascii(".0");
  }

  void NewLine() {
    if (!mIndent) return;
    Char('\n');
    for (int i = 0; i < mDepth; ++i) Ascii("  ");
  }

  template <class Container, class Element>
  void Array(const Container& elements, Element element) {
    Char('[');
    ++mDepth;
    bool first = true;
    for (const auto& e : elements) {
      if (!first) Char(',');
      first = false;
      NewLine();
      element(e);
    }
    --mDepth;
    if (!first) NewLine();
    Char(']');
  }

  void Object(const JSONObject& object) {
    Char('{');
    ++mDepth;
    bool first = true;
    for (const JSONObject::Member& member : object.Members()) {
      if (!first) Char(',');
      first = false;
      NewLine();
      String(utility::UTF8to16(member.first));
      Char(':');
      if (mIndent) Char(' ');
      Value(member.second);
    }
    --mDepth;
    if (!first) NewLine();
    Char('}');
  }

  void String(UTF16StringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Char('"');
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      if (unit == u'"' || unit == u'\\') {
        Char('\\');
        Char(static_cast<char>(unit));
      } else if (unit < 0x20) {
        Char('\\');
        switch (unit) {
          case u'\b': Char('b'); break;
          case u'\f': Char('f'); break;
          case u'\n': Char('n'); break;
          case u'\r': Char('r'); break;
          case u'\t': Char('t'); break;
          default:
            Ascii("u00");
            Char(kHex[unit >> 4]);
            Char(kHex[unit & 15]);
        }
      } else if (unit < 0x80) {
        Char(static_cast<char>(unit));
      } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                 text[i + 1] <= 0xDFFF) {
        CodePoint(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
        ++i;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        CodePoint(kReplacement);
      } else {
        CodePoint(unit);
      }
    }
    Char('"');
  }

  // A code point at or above U+0080, never a surrogate.
  void CodePoint(char32_t c) {
    if constexpr (std::is_same_v<Text, UTF16String>) {
      if (c < 0x10000) {
        mOut.push_back(static_cast<char16_t>(c));
      } else {
        c -= 0x10000;
        mOut.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        mOut.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      }
    } else if (c < 0x800) {
      mOut.push_back(static_cast<char>(0xC0 | (c >> 6)));
      mOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      mOut.push_back(static_cast<char>(0xE0 | (c >> 12)));
      mOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      mOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      mOut.push_back(static_cast<char>(0xF0 | (c >> 18)));
      mOut.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      mOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      mOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  Text& mOut;
  const bool mIndent;
  int mDepth = 0;
};

}  // namespace

UTF16String GetJSONString(const boost::any& value, bool indent) {
  UTF16String text;
  Writer<UTF16String>(text, indent).Value(value);
  return text;
}

std::string GetJSONUTF8String(const boost::any& value, bool indent) {
  std::string text;
  Writer<std::string>(text, indent).Value(value);
  return text;
}

}  // namespace serialization
}  // namespace tessel
