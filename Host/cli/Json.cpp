#include "Json.h"

#include <cmath>
#include <cstdio>

namespace QelvexCli {

std::string JsonWriter::Quote(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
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
          out += ch;
        }
    }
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

void JsonWriter::BeginObject(std::string_view key) {
  Key(key);
  mText += '{';
  mFirst.push_back(true);
}

void JsonWriter::EndObject() {
  const bool empty = mFirst.back();
  mFirst.pop_back();
  if (!empty) {
    mText += '\n';
    Indent();
  }
  mText += '}';
  if (mFirst.empty()) mText += '\n';
}

void JsonWriter::BeginArray(std::string_view key) {
  Key(key);
  mText += '[';
  mFirst.push_back(true);
}

void JsonWriter::EndArray() {
  const bool empty = mFirst.back();
  mFirst.pop_back();
  if (!empty) {
    mText += '\n';
    Indent();
  }
  mText += ']';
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
