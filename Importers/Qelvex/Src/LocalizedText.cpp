#include "LocalizedText.h"

#include <cstring>

namespace Qelvex {

size_t CopyToField(std::string_view text, char* field, size_t capacity) {
  size_t n = text.size();
  if (n > capacity - 1) {
    n = capacity - 1;
    // Back off continuation bytes so the cut falls before a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
  return n;
}

void CopyToField(tessel::UTF16StringView text, char16_t* field, size_t capacity) {
  size_t n = text.size();
  if (n > capacity - 1) {
    n = capacity - 1;
    // A low surrogate at the cut belongs with the high one before it.
    if (n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF) --n;
  }
  std::memcpy(field, text.data(), n * sizeof(char16_t));
  field[n] = u'\0';
}

}  // namespace Qelvex
