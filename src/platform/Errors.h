#pragma once
// Error codes the logic tests (2 not found, 5 access denied, 80 exists, 112 disk full ...):
// fixed numbers onto which the system's errors are mapped.
#include <string>

namespace qplat {

enum : int {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrNotEnoughMemory = 8,
  kErrInvalidData = 13,
  kErrNotSameDevice = 17,
  kErrWriteProtect = 19,
  kErrNotReady = 21,
  kErrSharingViolation = 32,
  kErrHandleEof = 38,
  kErrFileExists = 80,
  kErrNotSupported = 50,  // the volume cannot hold such an entry (a link on FAT ...)
  kErrInvalidParameter = 87,
  kErrDiskFull = 112,
  kErrInvalidName = 123,
  kErrDirNotEmpty = 145,
  kErrAlreadyExists = 183,
  kErrFilenameTooLong = 206,
  kErrFileTooLarge = 223,
  kErrCancelled = 1223,
  // the source file changed size or contents while it was being copied
  kErrSourceChanged = 0x20000001,
  kErrGeneric = 31,
};

// Maps an errno value to one of the codes above.
int ErrorFromErrno(int err);
// The platform's message for a code (the strerror text of its errno counterpart).
std::string ErrorText(int code);

}  // namespace qplat
