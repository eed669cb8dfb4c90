// A small JSON writer: objects and arrays written in order, two-blank
// indentation, strings escaped (control characters as \u00XX).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QelvexCli {

class JsonWriter {
 public:
  void BeginObject(std::string_view key = {}) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(std::string_view key = {}) { Open(key, '['); }
  void EndArray() { Close(']'); }
  void String(std::string_view key, std::string_view value);
  void Number(std::string_view key, int64_t value);
  void Number(std::string_view key, double value);
  void Bool(std::string_view key, bool value);
  void Null(std::string_view key);
  // A one-line array of integers, such as a rational [30000, 1001].
  void IntArray(std::string_view key, const std::vector<int64_t>& values);

  // The text so far, ended with a line feed once the outermost value is closed.
  const std::string& Text() const { return mText; }

  static std::string Quote(std::string_view text);

 private:
  void Key(std::string_view key);
  void Indent();
  void Open(std::string_view key, char bracket);
  void Close(char bracket);

  std::string mText;
  std::vector<bool> mFirst;  // per open container: nothing written in it yet
};

}  // namespace QelvexCli
