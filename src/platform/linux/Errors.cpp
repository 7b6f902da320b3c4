/*
 * Translates between errno values and the program's error codes, and gives each code a message.
 * ErrorFromErrno folds several errno values into one code. ErrorText maps a code back to one
 * representative errno and takes that errno's text from the C library, so the round trip loses the
 * original value.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <cstring>

namespace qplat {

int ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kErrNone;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case ENOMEM: return kErrNotEnoughMemory;
    case EXDEV: return kErrNotSameDevice;
    case EROFS: return kErrWriteProtect;
    case EBUSY:
    case ETXTBSY: return kErrSharingViolation;
    case EEXIST: return kErrAlreadyExists;
    case EINVAL: return kErrInvalidParameter;
    // Running out of blocks and running out of quota both read as a full disk. ErrorText then
    // shows the ENOSPC message, so EDQUOT comes back with the ENOSPC text.
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EFBIG: return kErrFileTooLarge;
    case ENAMETOOLONG: return kErrFilenameTooLong;
    case ENOTEMPTY: return kErrDirNotEmpty;
    case ECANCELED: return kErrCancelled;
    case EILSEQ: return kErrInvalidName;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return kErrNotReady;
    case EOPNOTSUPP: return kErrNotSupported;
    // Any errno not listed, EIO for instance, becomes kErrGeneric.
    default: return kErrGeneric;
  }
}

std::string ErrorText(int code) {
  int err = 0;
  switch (code) {
    case kErrNone: return "The operation completed successfully.";
    case kErrFileNotFound: err = ENOENT; break;
    case kErrPathNotFound: err = ENOTDIR; break;
    case kErrTooManyOpenFiles: err = EMFILE; break;
    case kErrAccessDenied: err = EACCES; break;
    case kErrNotEnoughMemory: err = ENOMEM; break;
    case kErrNotSameDevice: err = EXDEV; break;
    case kErrWriteProtect: err = EROFS; break;
    case kErrSharingViolation: err = EBUSY; break;
    // Both codes share the EEXIST text, and ErrorFromErrno yields only kErrAlreadyExists.
    case kErrFileExists:
    case kErrAlreadyExists: err = EEXIST; break;
    case kErrInvalidParameter: err = EINVAL; break;
    case kErrDiskFull: err = ENOSPC; break;
    case kErrFilenameTooLong: err = ENAMETOOLONG; break;
    case kErrDirNotEmpty: err = ENOTEMPTY; break;
    // Codes with a fixed message return here, before strerror_r is reached.
    case kErrCancelled: return "The operation was canceled by the user.";
    case kErrInvalidName: return "The file name, directory name, or volume label syntax is incorrect.";
    case kErrNotReady: err = ENODEV; break;
    case kErrNotSupported: err = EOPNOTSUPP; break;
    case kErrInvalidData: return "The data is invalid.";
    case kErrFileTooLarge: return "The file is too large for the destination file system.";
    case kErrSourceChanged: return "The source file changed while it was being copied.";
    case kErrHandleEof: return "Reached the end of the file.";
    // An unknown code gives its number, so 9999 gives "Error 9999".
    default: return "Error " + std::to_string(code);
  }
  char buf[256];
  // GNU strerror_r returns the text pointer
  const char* text = strerror_r(err, buf, sizeof buf);
  // The GNU variant may return a pointer to static text instead of filling buf, so the returned
  // pointer is preferred.
  return text ? std::string(text) : std::string(buf);
}

}  // namespace qplat
