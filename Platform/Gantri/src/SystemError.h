// Maps the C library's errno values onto Gantri result codes.
#pragma once

#include <cerrno>

#include "Gantri/Result.h"

namespace Gantri::detail {

inline Result ResultFromErrno(int error) {
  switch (error) {
    case 0: return kSuccess;
    case ENOENT:
    case ENOTDIR:  // a path component is a file: nothing by that name exists
    case ENAMETOOLONG:
    case ELOOP: return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrAccessDenied;
    case EEXIST: return kErrAlreadyExists;
    case EISDIR: return kErrIsDirectory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: as little room as a full disk
      return kErrDiskFull;
    case EINVAL: return kErrInvalidArgument;
    default: return kErrGeneric;
  }
}

}  // namespace Gantri::detail
