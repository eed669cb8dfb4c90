#include "Json.h"

#include <cmath>
#include <cstdio>

namespace QelvexCli {

namespace {

// Bytes of the well-formed UTF-8 sequence at text[at] (shortest form, no
// surrogates, at most U+10FFFF); 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length;
  uint32_t low = 0x80, high = 0xbf;  // range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  return length;
}

}  // namespace

std::string JsonWriter::Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Paths and card texts are bytes; JSON is UTF-8, so a byte that does
      // not start a well-formed sequence becomes U+FFFD.
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += char(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

void JsonWriter::Indent() { mText.append(2 * mFirst.size(), ' '); }

void JsonWriter::Key(std::string_view key) {
  if (!mFirst.empty()) {
    if (!mFirst.back()) mText += ',';
    mFirst.back() = false;
    mText += '\n';
    Indent();
  }
  if (!key.empty()) {
    mText += Quote(key);
    mText += ": ";
  }
}

void JsonWriter::Open(std::string_view key, char bracket) {
  Key(key);
  mText += bracket;
  mFirst.push_back(true);
}

void JsonWriter::Close(char bracket) {
  const bool empty = mFirst.back();
  mFirst.pop_back();
  if (!empty) {
    mText += '\n';
    Indent();
  }
  mText += bracket;
  if (mFirst.empty()) mText += '\n';
}

void JsonWriter::String(std::string_view key, std::string_view value) {
  Key(key);
  mText += Quote(value);
}

void JsonWriter::Number(std::string_view key, int64_t value) {
  Key(key);
  mText += std::to_string(value);
}

void JsonWriter::Number(std::string_view key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    mText += "null";
    return;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  mText += buffer;
}

void JsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  mText += value ? "true" : "false";
}

void JsonWriter::Null(std::string_view key) {
  Key(key);
  mText += "null";
}

void JsonWriter::IntArray(std::string_view key, const std::vector<int64_t>& values) {
  Key(key);
  mText += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) mText += ", ";
    mText += std::to_string(values[i]);
  }
  mText += ']';
}

}  // namespace QelvexCli
