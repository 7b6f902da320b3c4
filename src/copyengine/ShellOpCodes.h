#pragma once
// Functions, flags and result codes of the shell file operation, in the values callers use.
#include <string>

enum : unsigned {
  kFoMove = 1,
  kFoCopy = 2,
  kFoDelete = 3,
  kFoRename = 4,
};

enum : unsigned {
  kFofMultiDestFiles = 0x0001,     // one target per source
  kFofSilent = 0x0004,             // no progress
  kFofRenameOnCollision = 0x0008,  // an existing target gives the new item the name "name (2).ext"
  kFofNoConfirmation = 0x0010,     // replace and delete without asking
  kFofAllowUndo = 0x0040,          // delete moves to the Trash
  kFofFilesOnly = 0x0080,
  kFofNoConfirmMkdir = 0x0200,  // create missing target folders without asking
  kFofNoErrorUi = 0x0400,       // no error question: the first failure ends the operation
};

enum : int {
  kDeOk = 0,
  kDeFileNotFound = 2,
  kDeInvalidParameter = 87,
  kDeSameFile = 113,
  kDeManySrc1Dest = 114,
  kDeDiffDir = 115,
  kDeRootDir = 116,
  kDeCancelled = 117,
  kDeDestSubtree = 118,
  kDeAccessDeniedSrc = 120,
  kDePathTooDeep = 121,
  kDeManyDest = 122,
  kDeInvalidFiles = 124,
  kDeDestSameTree = 125,
  kDeFlDestIsFile = 126,
  kDeFileDestIsFolder = 128,
  kDeFileTooLong = 129,
  kDeDestIsCdRom = 130,
  kDeDestIsDvd = 131,
  kDeDestIsCdRecord = 132,
  kDeFileTooLarge = 133,
  kDeSrcIsCdRom = 134,
  kDeSrcIsDvd = 135,
  kDeSrcIsCdRecord = 136,
  kDeErrorMaxPath = 183,
  kDeUnknown = 1026,
  kDeErrDestination = 0x10000,
  kDeRootDirDest = 0x10074,
  kDeInvalidDestPath = 0x11002,
  kDeInvalidDestination = 123,
  // Codes of our own, beyond the shell's table.
  kDeProtectedFolder = 0x20001,  // the root, a folder right below it or the home folder
  kDeInvalidNewName = 0x20002,   // a new name that is empty, "." or "..", or holds a separator
  kDeNoTrash = 0x20003,          // a delete to the Trash on a volume that has no usable Trash
  kDeDiskFull = 0x20004,         // no space left on the destination
};

// Answers of the confirmation and error questions.
enum : int {
  kAnswerYes = 1,
  kAnswerYesToAll = 2,
  kAnswerNo = 3,      // skip this item
  kAnswerCancel = 4,  // end the operation
  kAnswerRetry = 5,
};

// What a confirmation asks about.
enum : int {
  kConfirmReplace = 1,  // the target exists
  kConfirmDelete = 2,   // delete for good
  kConfirmTrash = 3,    // move to the Trash
};

// Answers to opening a program file.
enum : int {
  kRunStart = 1,       // run it
  kRunOpenAsText = 2,  // open it in the text editor instead
  kRunCancel = 4,
};
