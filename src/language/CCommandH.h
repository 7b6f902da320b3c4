#pragma once
// The interpreter of the command language: expressions (a table-driven scanner and a reducer
// by operator class), variables and built-in functions, statement lists with IF/ELSE/FOR/BREAK,
// the command words, and batch commands (aliases) with parameters. Every step leaves records in
// the output log m_Output; the panel or the command line turns them into display lines.
//
// Execute runs on one thread at a time (the command thread, or the command line). Interrupt may
// be called from any thread: the running text stops before its next statement.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/CVariables.h"
#include "language/CPatternFileList.h"
#include "language/CWildcardPattern.h"
#include "language/ICommandPaneSink.h"
#include "language/LanguageConstants.h"
#include "language/SControlFrame.h"
#include "language/SOutputLine.h"
#include "language/SToken.h"

class CKORDEXDoc;

// The value of an expression.
struct SEvalResult {
  bool ok = true;
  std::int32_t number = 0;
  int kind = qlang::kTkNone;
  std::string text;
};

class CCommandH {
 public:
  // Opens or starts a path with parameters; a value above 32 on success.
  using OpenFunction = std::function<int(const std::string& path, const std::string& parameters)>;

  // Reads the document's alias file, sets the predefined folder variables in the document's
  // variable table and adds the built-in batch commands.
  explicit CCommandH(CKORDEXDoc& doc);
  CCommandH(const CCommandH&) = delete;
  CCommandH& operator=(const CCommandH&) = delete;

  // ---- expressions ----
  SEvalResult Evaluate(std::string_view text);
  SEvalResult CallFunction(std::int32_t code, std::string_view argumentText);
  // Start and length of the text inside a pair of brackets: mode 1 "()", 2 "{}", 3 quotes.
  static bool FindBracket(std::string_view text, int mode, std::size_t start, std::size_t& innerStart,
                          std::size_t& innerLength);
  // Advances a counter string; false (text unchanged) for a negative amount.
  static bool IncrementText(std::string& text, std::int64_t amount);

  // ---- statements ----
  int Execute(std::string_view text, int depth = 0);

  // ---- batch commands ----
  int LoadAliases();
  int SaveAliases();
  // name and script: set; name only: remove (-1 when absent); no name: a definition line
  // "NAME script" (an empty script removes); nothing: -1. The count after saving, or -1.
  int SetAlias(const std::optional<std::string>& name, const std::optional<std::string>& script);
  // A copy of the table, in the order of the names.
  std::map<std::string, std::string> Aliases() const;
  // The pairs of an alias file's text (names without scripts and nameless pairs dropped) and
  // the text of a table (lines ending CR CR LF).
  static std::vector<std::pair<std::string, std::string>> ParseAliasText(std::string_view data);
  static std::string AliasFileText(const std::map<std::string, std::string>& table);
  // The three built-in scripts.
  static const std::vector<std::pair<std::string, std::string>>& BuiltInAliases();

  // ---- variables ----
  CVariables::SValue GetVariable(std::string_view name) const;
  bool SetVariable(std::string_view name, int kind, std::int32_t number, std::string_view text);
  CVariables& Variables() { return *m_Variables; }

  // ---- output ----
  std::vector<SOutputLine> TakeOutput();
  void Log(int type, std::string text);

  // ---- outside services ----
  void SetPaneSink(ICommandPaneSink* sink) { m_PaneSink = sink; }
  void SetOpener(OpenFunction opener) { m_Opener = std::move(opener); }
  // Where ZIP and UNZIP get a password when QUILLET_ZIP_PASSWORD_FILE names no file: asked
  // with the prompt (twice when confirm is set, for a new archive). False when none can be
  // had. A password is never logged, stored or shown.
  using PasswordFunction = std::function<bool(const std::string& prompt, bool confirm, std::string& password)>;
  void SetPasswordSource(PasswordFunction source) { m_PasswordSource = std::move(source); }
  bool AskZipPassword(const std::string& prompt, bool confirm, std::string& password);

  // Off: COPY, MOVE, RENAME, DELETE, MKDIR, ZIP and UNZIP fail without touching anything and
  // no program is started (used by fuzzing).
  void SetFileCommandsEnabled(bool enabled) { m_FileCommands = enabled; }
  // Non-empty: file lookups outside this folder find nothing.
  void SetSandboxRoot(std::string root) { m_SandboxRoot = std::move(root); }
  // At most this many statements per text (0: no bound).
  void SetStatementBudget(std::uint64_t budget) { m_StatementBudget = budget; }

  // ---- interruption ----
  void Interrupt();
  void ResetInterrupt();
  bool Interrupted() const { return m_Interrupt.load(std::memory_order_relaxed); }

  // The current folder of a pane, without a trailing separator (a root keeps its separator);
  // empty when the pane has none.
  std::string PaneFolder(int pane) const;

  std::vector<SOutputLine> m_Output;
  std::string m_LastError;
  std::string m_Command;
  std::string m_Source;
  std::string m_Target;
  std::string m_ArgText;
  std::int32_t m_ArgNumber = 0;
  CPatternFileList m_FileList;
  std::vector<SControlFrame> m_Control;
  std::vector<CPatternFileList> m_SavedLists;

 private:
  struct SArg {
    int kind = qlang::kTkNone;
    std::int32_t number = 0;
    std::string text;
  };

  // evaluator
  // Evaluate for its effects only (assignments, IN): the value is not made, so a statement
  // that appends to a long text does not copy the text.
  bool EvaluateForEffect(std::string_view text);
  // The work of both: tokens reduced; the value in result when it is given.
  bool EvaluateInto(std::string_view text, SEvalResult* result);
  bool Scan(std::string_view text, std::vector<SToken>& list);
  // Scan through m_Scanned: a text scanned before gives the same tokens again without a
  // rescan, so a loop scans each of its statements once.
  bool ScanOnce(std::string_view text, std::vector<SToken>& list);
  std::optional<SToken> Classify(std::string_view piece, int type) const;
  SToken Resolved(const SToken& token) const;
  // The tokens of one evaluation, linked in their order so that taking one out costs the same
  // wherever it stands.
  struct STokenList {
    std::vector<SToken> tokens;
    std::vector<int> prev, next;  // -1: none; -2: taken out
    std::vector<int> order;       // the operators in the order they are applied
    int head = -1;
    std::size_t count = 0;
    void Link();
    void Remove(int i);
  };
  // The work of EvaluateInto on a list of its own.
  bool EvaluateList(std::string_view text, STokenList& list, SEvalResult* result);
  bool Reduce(STokenList& list, std::int32_t& lastOperator, std::int32_t& inCount);
  bool Operate(STokenList& list, int i, std::int32_t& inCount);
  bool Store(const std::string& name, const SToken& value);
  bool Fail(const char* message);
  static std::string NumberText(std::int32_t n);

  // functions
  int ExistsOf(const std::string& path) const;
  bool NearSearch(const std::string& pattern, std::string& first);
  std::string FormatDate(const std::string& format) const;
  bool Like(const std::string& text, const std::string& pattern);
  int FillList(CPatternFileList& list, const std::string& spec) const;
  bool PathAllowed(std::string_view path) const;

  // statements
  int RunList(const std::string& text, int depth);
  int RunStatement(std::string statement, int depth);
  int ForEntry(const std::string& text, std::size_t p);
  // The FOR at or after p: its header and the positions of its body (nothing evaluated).
  bool ForExtent(const std::string& text, std::size_t p, SControlFrame& frame, std::string& header);
  // Enters the FOR at or after p; e becomes the end of the statement before the next one to run.
  bool EnterFor(const std::string& text, std::size_t p, std::size_t& e);
  void PushPassOver();
  int ForRepeat(SControlFrame& frame);
  void PopFrame();
  bool ConditionHolds(const SEvalResult& r) const;
  bool CheckInterrupt();

  // commands
  int RunCommand(int index, const std::string& statement, std::size_t r, int depth);
  SArg ReadElement(const std::string& s, std::size_t& pos);
  bool ReadPathArgument(const std::string& s, std::size_t& pos, std::string& out);
  std::vector<std::string> Sources(const std::string& source, bool expand);
  int ShellCommand(int index, const std::string& statement, std::size_t r);
  int ZipCommand(bool zip, const std::string& statement, std::size_t r);
  int SearchCommand(const std::string& statement, std::size_t r);
  int EchoCommand(const std::string& statement, std::size_t r);
  int SleepCommand(const std::string& statement, std::size_t r);
  void ResultLine(int status, bool withTarget);
  int OpenOrShow(const std::string& w, const std::string& statement, std::size_t r, int depth);
  int Open(const std::string& path, const std::string& parameters);

  // batch commands
  // kStFailed when a file command of the batch command's script failed, else 0.
  int RunAlias(const std::string& name, const std::string& statement, std::optional<std::size_t> r, int depth);

  CKORDEXDoc& m_Doc;
  CVariables* m_Variables;
  std::map<std::string, std::string> m_Aliases;
  mutable std::mutex m_AliasLock;  // the panel edits the table while no text runs; this keeps reads safe
  std::unordered_map<std::string, int> m_Keywords;
  // The tokens of texts already scanned, by text. Only scans whose tokens follow from the text
  // alone are kept: none that called a function or named a pane's folder (L1, R2...), as
  // those give other tokens when the files or panes change.
  struct STextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<SToken>, STextHash, std::equal_to<>> m_Scanned;
  mutable bool m_ScanFromTextAlone = true;
  // Token lists no evaluation uses now, kept with their arrays so that a loop does not allocate
  // them again for every statement. Each evaluation takes one of its own, as a function's
  // arguments are evaluated while the text around them is scanned.
  std::vector<std::unique_ptr<STokenList>> m_SpareLists;
  CWildcardPattern m_Matcher{false};
  std::string m_MatcherPattern;
  bool m_MatcherReady = false;
  ICommandPaneSink* m_PaneSink = nullptr;
  OpenFunction m_Opener;
  PasswordFunction m_PasswordSource;
  bool m_FileCommands = true;
  // File commands that failed so far: such a failure ends the list around a batch command or
  // an IF's statement too.
  int m_FileFailures = 0;
  std::string m_SandboxRoot;
  std::uint64_t m_StatementBudget = qlang::kDefaultStatementBudget;
  std::uint64_t m_StatementCount = 0;
  int m_Nesting = 0;
  std::atomic<bool> m_Interrupt{false};
  std::mutex m_SleepLock;
  std::condition_variable m_SleepWake;
};
