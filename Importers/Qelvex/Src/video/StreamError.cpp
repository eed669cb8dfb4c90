#include "video/StreamError.h"

#include <string>

#include "Gantri/PathUtils.h"
#include "Suites.h"
#include "tessel/Localizer.h"

namespace Qelvex {

tessel::UTF16String StreamErrorText(std::uint32_t clipFrame) {
  return tessel::config::Localizer::Get().GetLocalizedString(kStreamErrorKey) +
         tessel::utility::AsciiToUTF16(std::to_string(clipFrame));
}

void ReportStreamError(const MediaFileDescriptor& descriptor, std::uint32_t clipFrame) {
  const ErrorSuite3* errors = Suites().error;
  if (!errors || !errors->ReportStreamError) return;
  const tessel::UTF16String text = StreamErrorText(clipFrame);
  const tessel::UTF16String path =
      tessel::utility::UTF8to16(Gantri::PathUtils::ToDisplayString(descriptor.mediaPath));
  errors->ReportStreamError(ErrorKindError, text.c_str(), path.c_str());
}

}  // namespace Qelvex
