#include "Hostlib/Hostlib.h"
#include "Qelvex.h"

namespace Qelvex {

// The answer is not needed yet; asking lets the host library settle its type.
void Qelvex::QueryHostType() { (void)Hostlib::GetApplicationType(); }

}  // namespace Qelvex
