// The platform's string type and its conversions.
//
// Every path, XML name and value and localised text in the system is a
// UTF-16 string. Xerces-C's XMLCh is char16_t on this platform, so a
// UTF16String's data() can be handed to the XML library without copying.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

using UTF16Char = char16_t;
using UTF16String = std::u16string;
using UTF16StringView = std::u16string_view;

namespace utility {

// Widens 7-bit text code unit by code unit. Bytes above 0x7F become U+FFFD.
UTF16String AsciiToUTF16(std::string_view ascii);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string UTF16to8(UTF16StringView text);

// UTF-8 to UTF-16. A malformed sequence becomes one U+FFFD per bad byte.
UTF16String UTF8to16(std::string_view text);

// The 8-bit form used in host records and trace lines; UTF-8 here.
std::string UTF16toStdString(UTF16StringView text);

}  // namespace utility
}  // namespace tessel
