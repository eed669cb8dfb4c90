// Handing a UTF-8 text to the host in a buffer the host owns.
#pragma once

#include <string_view>

#include "ImporterSDK.h"

namespace Qelvex {

// Fills the record as ImporterSDK.h states for ImportTextRec: resultSuccess
// when the whole text and its NUL fit, else resultTextTruncated with the
// longest prefix that ends on a whole UTF-8 character.
int32_t CopyTextToHost(std::string_view utf8, ImportTextRec& record);

}  // namespace Qelvex
