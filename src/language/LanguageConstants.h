#pragma once
// Numbers the command language and its callers depend on: token kinds, operator and function
// codes, statement status codes, control frame states, output log record types and limits.
#include <cstdint>

namespace qlang {

// Token kinds (also the value kinds of variables: 1, 2 and 7).
enum : int {
  kTkNone = 0,
  kTkNumber = 1,
  kTkString = 2,
  kTkOperator = 3,
  kTkVariable = 5,
  kTkFunction = 6,
  kTkNull = 7,
};

// Operator and function codes: class * 256 + id; a smaller class binds tighter.
enum : std::int32_t {
  kOpNot = 0x0201,
  kOpIncrement = 0x0202,
  kOpDecrement = 0x0203,
  kOpMultiply = 0x0404,
  kOpDivide = 0x0405,
  kOpAdd = 0x0506,
  kOpSubtract = 0x0507,
  kOpGreater = 0x0708,
  kOpLess = 0x0709,
  kOpGreaterEqual = 0x070A,
  kOpLessEqual = 0x070B,
  kOpLike = 0x071B,
  kOpIn = 0x071C,
  kOpEqual = 0x080C,
  kOpNotEqual = 0x080D,
  kOpBitAnd = 0x090E,
  kOpBitXor = 0x0A0F,
  kOpBitOr = 0x0B10,
  kOpLogicalAnd = 0x0C11,
  kOpLogicalOr = 0x0D12,
  kOpAssign = 0x0E13,
  kOpAddAssign = 0x0E14,
  kOpSubtractAssign = 0x0E15,
  kOpMultiplyAssign = 0x0E16,
  kOpDivideAssign = 0x0E17,
  kOpAndAssign = 0x0E18,
  kOpXorAssign = 0x0E19,
  kOpOrAssign = 0x0E1A,
  kFnExists = 0x1001,
  kFnSubstr = 0x1002,
  kFnName = 0x1003,
  kFnPath = 0x1004,
  kFnRecent = 0x1005,
  kFnNear = 0x1006,
  kFnFind = 0x1007,
  kFnDate = 0x1008,
  kFnIsDir = 0x1009,
};
inline constexpr std::int32_t kFirstFunctionCode = 0x1001;

// Command word indexes.
enum : int {
  kCmdCopy = 0,
  kCmdMove = 1,
  kCmdRename = 2,
  kCmdDelete = 3,
  kCmdDel = 4,
  kCmdMkdir = 5,
  kCmdSearch = 6,
  kCmdIf = 7,
  kCmdElse = 8,
  kCmdFor = 9,
  kCmdBreak = 10,
  kCmdZip = 11,
  kCmdUnzip = 12,
  kCmdEcho = 13,
  kCmdSleep = 14,
};
inline constexpr const char* kKeywordList =
    "COPY,MOVE,RENAME,DELETE,DEL,MKDIR,SEARCH,IF,ELSE,FOR,BREAK,ZIP,UNZIP,ECHO,SLEEP";

// Status of one statement.
enum : int {
  kStFailed = -1,
  kStSkipped = -2,
  kStFor = 11,
  kStForClose = 12,
  kStIf = 13,
  kStElse = 15,
  kStBreak = 17,
};

// Control frame status and phase values.
enum : int {
  kFrLoopEnded = 0,
  kFrLoopRuns = 12,
  kFrIfHeld = 13,
  kFrThenDone = 14,
  kFrIfFailed = 15,
  kFrFinished = 16,
  kFrBroken = 17,
  kBodyBlock = 1,
  kBodyStatement = 2,
};

// Output log record types (a depth is added to some); the category is type & 0x7F00.
enum : int {
  kLogExecute = 0x200,
  kLogAlias = 0x300,
  kLogCompleted = 0x400,
  kLogFailed = 0x500,
  kLogParameter = 0x600,
  kLogError = 0x700,
  kLogEntry = 0x800,
  kLogPane = 0x900,
  kLogStarted = 0xB00,
  kLogEcho = 0xC00,
  kLogPending = 0x8100,
  kLogCategoryMask = 0x7F00,
};

// Panes.
enum : int { kPaneLeft = 0, kPaneRight = 1 };

// Shell operation flags of the file commands.
enum : unsigned {
  kCopyMoveFlags = 0x248,  // rename on collision, allow undo, create folders without asking
  kRenameFlags = 0x209,    // several destinations, rename on collision, create folders
  kDeleteFlags = 0x249,    // as rename plus allow undo: deleted items go to the Trash
};

// OpenItem succeeds above this value.
inline constexpr int kOpenItemOk = 32;

// Limits that keep a runaway text definite.
inline constexpr int kMaxDepth = 200;                      // nested statement lists and batch commands
inline constexpr int kMaxFunctionNesting = 64;             // function calls inside function arguments
inline constexpr std::size_t kMaxOutputRecords = 1000000;  // records of one text
inline constexpr std::uint64_t kMaxAliasFileBytes = 16u << 20;
// The longest string an operator may build; longer results fail instead of eating the memory.
#ifdef QUILLET_FUZZ_BUILD
inline constexpr std::size_t kMaxStringLength = 1u << 20;
#else
inline constexpr std::size_t kMaxStringLength = 256u << 20;
#endif

// The number of statements a text may run in a fuzzing build (0 elsewhere: no bound).
#ifdef QUILLET_FUZZ_BUILD
inline constexpr std::uint64_t kDefaultStatementBudget = 20000;
#else
inline constexpr std::uint64_t kDefaultStatementBudget = 0;
#endif

inline constexpr const char* kAliasFileName = "twrestory.log";
// Names a file whose first line is the password of ZIP /P and UNZIP (never typed into a text).
inline constexpr const char* kPasswordFileVariable = "QUILLET_ZIP_PASSWORD_FILE";

}  // namespace qlang
