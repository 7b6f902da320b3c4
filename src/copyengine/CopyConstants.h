#pragma once
// Numbers and texts of the copy engine: notifications, record states and kinds,
// decisions, change codes, copy flags and the workers' own errors.
#include <cstdint>

namespace qcopy {

// ---- notifications (the program's own numbers for them) ----
inline constexpr unsigned kMsgThreadStatus = 1646;   // thread status
inline constexpr unsigned kMsgCopyProgress = 1649;   // copy progress
inline constexpr unsigned kMsgDecisionsMade = 1685;  // decisions made
inline constexpr unsigned kMsgFileSize = 1734;       // file size

// wParam values of kMsgThreadStatus
enum : std::int32_t {
  kStatusResult = 0,  // lParam: a new, changed or decided record
  kStatusDriveStarted = 0x10001,
  kStatusDriveDone = 0x10002,
  kStatusListStarted = 0x20001,
  kStatusListDone = 0x20002,
  kStatusThreadExit = 22,   // the thread is exiting (to the view)
  kStatusJobFinished = -3,  // the job is over (to the owner panel)
};

// ---- worker kinds ----
enum : int { kWorkerBase = 0, kWorkerZip = 1, kWorkerEncrypt = 2, kWorkerCopy = 3 };

// ---- states of a result record ----
enum : int {
  kStateRunning = 1,
  kStateDone = 2,
  kStateNotDone = 5,
  kStateFailed = 6,
  kStateChosen = 12,
};

// ---- decisions: string-table numbers, also the record's state once decided ----
enum : int {
  kDecOverwrite = 1100,
  kDecOverwriteRestorable = 1101,
  kDecRetry = 1102,
  kDecIgnore = 1103,
  kDecUpdates = 1104,
  kDecBackupFolder = 1105,
};
inline constexpr const char* kDecisionTexts[6] = {"Overwrite", "Overwrite(Restorable)",        "Retry", "Ignore",
                                                  "Updates",   "Copy(Entire Directory Bakcup)"};
// Text of a decision number, or null.
inline const char* DecisionText(int decision) {
  return decision >= kDecOverwrite && decision <= kDecBackupFolder ? kDecisionTexts[decision - kDecOverwrite] : nullptr;
}

// ---- kinds of a result record ----
enum : int {
  kKindToDrive = 0x1,
  kKindToComputer = 0x2,
  kKindInsideFolder = 0x300,  // with the side bit: a file that failed inside a folder copy
  kKindNoLog = 0x100,         // never goes to the transfer log
};

// ---- change codes handed to RecordChange ----
enum : int {
  kChangeListFile = 1,
  kChangeDecisionFile = 2,
  kChangeBackedUpFile = 4,
  kChangeFolderMade = 8,  // also the backup-done marker of the worker's change code
  kChangeFolder = 16,
  kChangeBackedUpFolder = 64,
  kChangeFileInFolder = 128,
  kChangeFileInBackedUpFolder = 132,
};

// ---- copy flags of CopyDirectory and CopyItem ----
enum : int {
  CDF_RECORD = 0x01,
  CDF_INTO_EXISTING = 0x02,
  CDF_OVERWRITE = 0x08,
  CDF_REPORT = 0x10,
  CDF_SELECTION = 0x20,
  CDF_FOLDER = 0x200,
};

// ---- the workers' own errors and texts ----
inline constexpr int kErrNoDestination = 101;
inline constexpr int kErrInvalidPath = 161;
inline constexpr int kErrFolderExists = 183;
inline constexpr int kErrZipNoPathname = -100;
inline constexpr int kRunCannotOpenArchive = 254;
inline constexpr const char* kTextNoDestination = "Copy destination is NULL";
inline constexpr const char* kTextFolderExists = "The specified directory already exists.";
inline constexpr const char* kTextInvalidPath = "The specified path is invalid.";
inline constexpr const char* kTextNothingCopied = "no anyfiles update";
inline constexpr const char* kTextBackupFail = "Fail, backup fail";
inline constexpr const char* kTextIgnore = "Ignore";
inline constexpr const char* kTextSameFolder = "Cannot copy: The destination folder is the same as the source folder.";
inline constexpr const char* kTextIntoItself = "Cannot copy: The destination folder is inside the source folder.";
inline constexpr const char* kTextFolderLink = "A link to a folder is not copied.";
inline constexpr const char* kTextDriveLink = "A link on the drive is not followed.";
inline constexpr const char* kTextZipNoPathname = "Error: ZIP name no pathname";

// ---- comparison results shown by the decision dialog ----
enum : int { kCompareMissing = -4, kCompareSizeDiffers = -2, kCompareOlder = -1, kCompareSame = 0, kCompareNewer = 1 };
inline constexpr const char* kTextTargetNewer = "The newer file exists.";
inline constexpr const char* kTextTargetSame = "The same file exists.";
inline constexpr const char* kTextTargetOlder = "The older file exists.";

// ---- timing ----
inline constexpr int kEncryptWaitMs = 4000;
inline constexpr int kProgressIntervalMs = 100;  // progress reports per file at most this often
inline constexpr std::size_t kCurrentFileChars = 5109;

// ---- undo rows ----
enum : int {
  kUndoDelete = 1,
  kUndoRestore = 2,
  kUndoNoBackup = 4,
  kUndoNewer = 8,
  kUndoUnrecoverable = 16,
};
enum : int { kUndoStateNone = 0, kUndoStateDeleted = 1, kUndoStateRestored = 2, kUndoStateFailed = -1 };
inline constexpr const char* kUndoTextNoBackup = "Cannot find the backup file.";
inline constexpr const char* kUndoTextNoFile = "Cannot find the file.";
inline constexpr const char* kUndoTextNewer = "The newer file exists, may lose date.";
inline constexpr const char* kUndoTextUnrecoverable = "Overwrite file and no backup for restore.";
inline constexpr const char* kUndoTextDeleteFail = "Delete Fail.";
inline constexpr const char* kUndoTextRestoreNoBackup = "Fail, Cannot find the backup file.";
inline constexpr const char* kUndoTextOk = "OK";
// A backup of this transfer whose file is gone (its replacement failed): undo puts it back.
inline constexpr const char* kUndoTextOnlyBackup = "The file is gone; its backup is the only copy.";
inline constexpr const char* kCleanTextOnlyCopy = "The file is gone: this backup is its only copy.";
inline constexpr const char* kCleanTextOnlyCopyKept = "Kept: the file is gone and this backup is its only copy.";
inline constexpr const char* kCleanTextFail = "Fail";
inline constexpr const char* kCleanTextCannotDelete = "Cannot delete file: Cannot read form the source file or disk.";

}  // namespace qcopy
