/*
 * Turns an archive-layer result code into its fixed English message for display. The codes are
 * sparse (0, 1, 3, 4, 9 to 22, 80 to 82), so any value without a case, such as 2 or 100, falls to
 * the default text instead of failing.
 */
#include "copyengine/ArchiveCodes.h"

std::string ZipResultText(int code) {
  switch (code) {
    case kZipOk: return "No error.";
    case kZipWarning: return "Some entries were skipped.";
    case kZipBadArchive: return "The archive is not a zip file or it is damaged.";
    case kZipNoMemory: return "Not enough memory for the archive entry.";
    case kZipArchiveNotFound: return "The archive was not found.";
    case kZipBadParameter: return "Invalid archive parameter.";
    case kZipEntryNotFound: return "The entry was not found in the archive.";
    case kZipNothingToDo: return "Nothing to do: no file to add was found.";
    case kZipReadError: return "A file could not be read.";
    case kZipWriteError: return "A file could not be written (disk full or no access).";
    case kZipCreateError: return "The archive could not be created.";
    // The limit is kZipMaxFieldLength, the largest length the zip format's name, comment and
    // extra-field length fields can record.
    case kZipNameTooLong: return "A name, comment or extra field is longer than 65,535 bytes.";
    case kZipUnsupported: return "The entry uses a compression method or encryption that is not supported.";
    case kZipCrcError: return "The entry is damaged (CRC or size mismatch).";
    case kZipUnsafeName: return "The entry's name is absolute or leads out of the target folder; it was not extracted.";
    case kZipTargetExists: return "The target file exists.";
    case kZipFileChanged: return "A file changed while it was being packed.";
    case kZipNotWritten: return "An entry could not be extracted.";
    case kZipStopped: return "The operation was stopped.";
    case kZipPasswordCancelled: return "No password was given for an encrypted entry.";
    case kZipBadPassword: return "The password is incorrect.";
    // Reached by every value not listed above, including the shell-operation codes above 100.
    default: return "unknown zip result code";
  }
}
