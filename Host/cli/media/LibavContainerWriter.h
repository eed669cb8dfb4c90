// The container writer of rewrap, on libavformat: the pictures copied as
// they are, the file labelled from the stream's own headers.
#pragma once

#include <memory>
#include <string>

#include "MediaModule.h"

namespace QelvexCli {

// Throws Failure naming shownPath.
std::unique_ptr<ContainerWriter> OpenLibavContainer(const std::string& path, const std::string& shownPath,
                                                    Container container, const RewrapFormat& format);

}  // namespace QelvexCli
