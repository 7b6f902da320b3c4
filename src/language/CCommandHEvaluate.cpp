// The evaluator: a table-driven scanner turns an expression into tokens (function calls are
// evaluated while scanning), then the tightest-binding operator is applied until none is left.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "language/CCommandH.h"

using namespace qlang;

namespace {

// States of the scanner.
enum : int { kStart = 0, kWord = 1, kAfter = 2, kOperatorRun = 3, kVariable = 5, kQuoted = 6 };

// Maps the exact, case-sensitive text of each operator and function word to its code. A code at or
// above kFirstFunctionCode marks a function, and the bits above the lowest eight give the binding
// class that Reduce sorts by. The keys view string literals, so they stay valid for the whole run.
const std::unordered_map<std::string_view, std::int32_t>& OperatorTable() {
  // Built once, on first use, by the function-local static; every later call shares the same
  // table.
  static const std::unordered_map<std::string_view, std::int32_t> table = {
      {"!", kOpNot},           {"++", kOpIncrement},      {"--", kOpDecrement},
      {"*", kOpMultiply},      {"/", kOpDivide},          {"+", kOpAdd},
      {"-", kOpSubtract},      {">", kOpGreater},         {"<", kOpLess},
      {">=", kOpGreaterEqual}, {"<=", kOpLessEqual},      {"LIKE", kOpLike},
      {"IN", kOpIn},           {"==", kOpEqual},          {"!=", kOpNotEqual},
      {"&", kOpBitAnd},        {"^", kOpBitXor},          {"|", kOpBitOr},
      {"&&", kOpLogicalAnd},   {"||", kOpLogicalOr},      {"=", kOpAssign},
      {"+=", kOpAddAssign},    {"-=", kOpSubtractAssign}, {"*=", kOpMultiplyAssign},
      {"/=", kOpDivideAssign}, {"&=", kOpAndAssign},      {"^=", kOpXorAssign},
      {"|=", kOpOrAssign},     {"EXISTS", kFnExists},     {"EXIST", kFnExists},
      {"SUBSTR", kFnSubstr},   {"NAME", kFnName},         {"PATH", kFnPath},
      {"RECENT", kFnRecent},   {"NEAR", kFnNear},         {"FIND", kFnFind},
      {"DATE", kFnDate},       {"ISDIRCTORY", kFnIsDir},  {"ISDIR", kFnIsDir},
  };
  return table;
}

// Sorts a character into the scanner's classes: 0 an opening bracket, 1 a separator (blank or
// comma), 2 a double quote, 3 the '%' that opens a variable name, 4 a character that can be part
// of an operator, and 5 anything else. Class 5 includes ')' and '*', and Scan reclassifies '*',
// '/' and '-' by context.
int CharClass(char c) {
  switch (c) {
    case '(': return 0;
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ',': return 1;
    case '"': return 2;
    case '%': return 3;
    case '!':
    case '&':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '^':
    case '|': return 4;
    default: return 5;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns the view without leading and trailing blanks. Commas are kept, and an all-blank text
// gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The leading decimal integer as the C library's atoi reads it on this platform: strtol's
// saturating 64-bit value cut to 32 bits.
std::int32_t LeadingInteger(std::string_view s) {
  // Copied so that strtoll gets a null-terminated text, since a view need not end at a terminator.
  std::string z(s);
  long long v = std::strtoll(z.c_str(), nullptr, 10);
  // The top 32 bits are dropped, so "4294967297" reads as 1, and a text with no leading digits
  // reads as 0.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

// Keeps the low 32 bits of a 64-bit result, so overflow wraps around: 2147483647 + 1 gives
// -2147483648.
std::int32_t Wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// True for the token kinds whose raw form may stand for a number; a variable's value is checked
// only after Resolved.
bool IsVarOrNumber(const SToken& t) { return t.kind == kTkVariable || t.kind == kTkNumber; }

}  // namespace

// Decimal text of a number, with a leading '-' for negatives. Resolved and the arithmetic results
// use it, so every number token also carries its text.
std::string CCommandH::NumberText(std::int32_t n) { return std::to_string(n); }

// Records the message for the caller and returns false, so a failing step can end with "return
// Fail(...)" and the false travels up through Operate, Reduce and Scan.
bool CCommandH::Fail(const char* message) {
  m_LastError = message;
  return false;
}

// Turns one scanned piece into a token, trying these in turn: a variable when the piece was
// scanned after '%', an entry of the operator table, an 'L' or 'R' word followed by one digit
// standing for a pane's folder, a number, NULL, and last a string. An empty piece gives no token.
std::optional<SToken> CCommandH::Classify(std::string_view piece, int type) const {
  if (piece.empty()) return std::nullopt;
  SToken t;
  if (type == kVariable) {
    t.kind = kTkVariable;
    t.text = piece;
    return t;
  }
  const auto& table = OperatorTable();
  auto it = table.find(piece);
  if (it != table.end()) {
    t.kind = it->second >= kFirstFunctionCode ? kTkFunction : kTkOperator;
    t.value = it->second;
    t.text = piece;
    return t;
  }
  if (type == kWord && piece.size() == 2 && (piece[0] == 'L' || piece[0] == 'R') && piece[1] >= '0' &&
      piece[1] <= '9') {
    t.kind = kTkString;
    t.text = PaneFolder(piece[0] == 'L' ? kPaneLeft : kPaneRight);
    // The folder depends on the panes' state, not on the text alone, so the scan is marked as one
    // that ScanOnce must not keep.
    m_ScanFromTextAlone = false;
    return t;
  }
  // The number rule.
  std::int32_t v = LeadingInteger(piece);
  t.text = piece;
  t.value = v;
  if (v != 0) {
    std::size_t i = (piece[0] == '+' || piece[0] == '-') ? 1 : 0;
    bool plain = true;
    for (; i < piece.size(); ++i)
      if (!((piece[i] >= '0' && piece[i] <= '9') || piece[i] == '.')) plain = false;
    t.kind = plain ? kTkNumber : kTkString;
    return t;
  }
  // A nonzero number was handled above, so the value here is 0. A text of zeros, commas and blanks
  // that starts with '0', such as "0" or "00", is the number 0; "abc" falls through to a string.
  if (piece[0] == '0' && piece.find_first_not_of("0, ") == std::string_view::npos) {
    t.kind = kTkNumber;
    return t;
  }
  // Only the exact uppercase word becomes the null token, and its text is emptied.
  if (piece == "NULL") {
    t.kind = kTkNull;
    t.text.clear();
    return t;
  }
  t.kind = kTkString;
  return t;
}

// Gives a variable's current value as a number, string or null token, and returns other tokens as
// they are. A number also gets its decimal text, and any other kind the store returns becomes
// null.
SToken CCommandH::Resolved(const SToken& token) const {
  if (token.kind != kTkVariable) return token;
  CVariables::SValue v = m_Variables->Get(token.text);
  SToken r;
  r.kind = v.kind;
  if (v.kind == kTkNumber) {
    r.value = v.number;
    r.text = NumberText(v.number);
  } else if (v.kind == kTkString) {
    r.text = std::move(v.text);
  } else {
    r.kind = kTkNull;
  }
  return r;
}

// Writes the already resolved value under the name; a false from SetVariable passes up unchanged.
bool CCommandH::Store(const std::string& name, const SToken& value) {
  if (!SetVariable(name, value.kind, value.value, value.text)) return false;
  return true;
}

// Splits text into tokens with a state machine over character classes and appends them to list. It
// returns false only on a syntax error, an interrupt or a failed function call. A piece ends at
// the character that changes its class: emit classifies the piece, moves to kAfter and starts the
// next piece at that character. Pieces normally restart at their first character, and only the
// text left open at the end is trimmed.
bool CCommandH::Scan(std::string_view text, std::vector<SToken>& list) {
  int state = kStart;
  std::size_t start = 0;
  const std::size_t n = text.size();
  auto emit = [&](std::size_t j) {
    // The state the piece was scanned in picks how Classify reads it: only a word may become a
    // pane folder, and a piece opened by '%' is always a variable.
    int type = state == kOperatorRun ? kOperatorRun : state == kVariable ? kVariable : kWord;
    if (auto t = Classify(text.substr(start, j - start), type)) list.push_back(std::move(*t));
    state = kAfter;
    start = j;
  };
  // A4: a function token before the bracket takes the bracketed text as its arguments; the scan
  // goes on after the closing bracket. False when the call failed.
  auto call = [&](std::size_t& j) {
    // A bracket that is not right after a function token, or one for which FindBracket finds no
    // match, is passed over with success.
    if (list.empty() || list.back().kind != kTkFunction) return true;
    std::size_t s, len;
    if (!FindBracket(text, 1, j, s, len)) return true;
    // The function token is overwritten with the call's result, so later operators see a value. s
    // and len give the bracketed text, whose closing bracket sits at s + len.
    SEvalResult r = CallFunction(list.back().value, text.substr(s, len));
    // set after the call, which may have scanned texts of its own
    m_ScanFromTextAlone = false;
    if (!r.ok) return false;
    SToken& t = list.back();
    t.kind = r.kind;
    t.value = r.number;
    t.text = std::move(r.text);
    j = s + len;  // the loop steps past the closing bracket
    // The closing bracket itself is skipped as the next piece's start.
    start = j + 1;
    state = kAfter;
    return true;
  };
  // Whether the pending text from start to j would be a number. Only a short text, or one of
  // digits, '.', ',' and blanks with at most a leading sign, can be one: what is known about the
  // text is kept from one look to the next, so a long word costs its length once.
  std::size_t probeStart = std::string_view::npos, probeEnd = 0;
  // probeStart is the piece these facts belong to, and probeEnd is how far that piece has been
  // read. The two flags say whether only number characters were seen and whether a sign appeared
  // after the piece's first character.
  bool probeDigitsOnly = true, probeSignInside = false;
  auto pendingIsNumber = [&](std::size_t j) {
    // The facts are dropped when a new piece has begun or when j lies before what was already
    // read.
    if (probeStart != start || probeEnd > j) {
      probeStart = start;
      probeEnd = start;
      probeDigitsOnly = true;
      probeSignInside = false;
    }
    for (; probeEnd < j; ++probeEnd) {
      const char ch = text[probeEnd];
      // A sign counts as inside only after the piece's first character, so "-12" still looks like
      // a number while "1-2" does not.
      if (ch == '+' || ch == '-') probeSignInside = probeSignInside || probeEnd > start;
      else if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == ',' || IsBlank(ch))) probeDigitsOnly = false;
    }
    // Example: the pending text "my-long-file" has twelve characters and holds letters, so it is
    // refused at once without calling Classify. A long run of digits alone still goes to Classify.
    if (j - start > 8 && (!probeDigitsOnly || probeSignInside)) return false;
    // Read as an operator run so that the pane branch, which would mark the scan as not to be
    // kept, is skipped; the number rule decides.
    auto probe = Classify(text.substr(start, j - start), kOperatorRun);
    return probe && probe->kind == kTkNumber;
  };
  for (std::size_t j = 0; j < n; ++j) {
    char c = text[j];
    int cls;
    // The interrupt check runs once every 65536 characters, so a huge text can be stopped without
    // paying for the check on each character.
    if ((j & 0xFFFF) == 0xFFFF && Interrupted()) return Fail("the command was interrupted. ");
    if (state == kQuoted) {
      // Inside quotes only another '"' is special. Blanks, brackets and '%' are kept as text, and
      // there is no escape.
      cls = c == '"' ? 2 : 5;
    } else {
      cls = CharClass(c);
      // '*' multiplies only after a number; elsewhere it is a wildcard inside a word. '/' follows
      // the same rule so that paths such as /home/me/*.txt stay one word (a variable name cannot
      // hold '/', so there it always divides). Followed by '=' both form an assignment operator.
      bool slash = c == '/' && state != kVariable;
      // A '-' inside a word that is no number belongs to the word, so that /home/me/my-file.txt
      // stays one path; after a number it subtracts ("10-4-3").
      if (c == '-' && state == kWord && !pendingIsNumber(j)) cls = 5;
      if (c == '*' || slash) {
        if (j + 1 < n && text[j + 1] == '=') {
          cls = 4;
        } else {
          // With pending text, the question is whether that text is a number. With none (at the
          // start, just after a closing quote or after a call's bracket), it is whether the last
          // token is a number. So "3*4" multiplies, while "*.txt" at the start is a word.
          bool number = j > start ? pendingIsNumber(j) : (!list.empty() && list.back().kind == kTkNumber);
          cls = number ? 4 : 5;
        }
      }
    }
    // kStart and kAfter wait for a piece to begin, kWord and kVariable collect a word or a '%'
    // name, kOperatorRun collects operator characters, and kQuoted collects quoted text.
    switch (state) {
      case kStart:
      case kAfter:
        switch (cls) {
          case 0:
            // Only kAfter tries a call: there the bracket follows the last token, which call
            // checks for a function.
            if (state == kAfter && !call(j)) return false;
            break;  // A5: brackets do not group
          case 1: break;
          case 2:
            start = j;
            state = kQuoted;
            break;
          case 3:
            start = j;
            state = kVariable;
            break;
          case 4:
            start = j;
            state = kOperatorRun;
            break;
          default:
            start = j;
            state = kWord;
            break;
        }
        break;
      case kWord:
      case kVariable:
        switch (cls) {
          case 0: {
            bool word = state == kWord;
            emit(j);
            if (word && !call(j)) return false;  // a variable's bracket is only passed over
            break;
          }
          case 1: emit(j); break;
          case 2:
          case 3: return Fail("Syntax error. ");  // a quote or '%' glued to a word or name
          case 4:
            emit(j);
            start = j;
            state = kOperatorRun;
            break;
          default: break;
        }
        break;
      case kOperatorRun:
        switch (cls) {
          // An operator run ends at a bracket without a call, since the run's own token is an
          // operator.
          case 0: emit(j); break;
          case 1: emit(j); break;
          case 2:
            emit(j);
            start = j;
            state = kQuoted;
            break;
          case 3:
            emit(j);
            start = j;
            state = kVariable;
            break;
          // Operator characters join the run, so "+=" or "&&" is looked up as one piece; a run not
          // in the table, such as "=-", becomes a string token.
          case 4: break;
          default:
            emit(j);
            start = j;
            state = kWord;
            break;
        }
        break;
      case kQuoted:
        if (cls == 2) {
          // Empty quotes add no token, so "" produces nothing rather than an empty string.
          if (j > start + 1) {
            SToken t;
            t.kind = kTkString;
            t.text = text.substr(start + 1, j - start - 1);
            list.push_back(std::move(t));
          }
          state = kAfter;
          start = j + 1;
        }
        break;
    }
  }
  // The piece still open when the text ends is trimmed and classified by the state it was in. An
  // unclosed quote is read as a word that includes its '"'.
  if (start < n) {
    std::string_view rest = TrimBlanks(text.substr(start));
    int type = state == kOperatorRun ? kOperatorRun : state == kVariable ? kVariable : kWord;
    if (auto t = Classify(rest, type)) list.push_back(std::move(*t));
  }
  return true;
}

// Scans through a cache keyed by the text, so a text seen before gets a copy of its earlier tokens
// without scanning. Only a scan whose tokens depend on the text alone is kept, because Classify
// and call clear m_ScanFromTextAlone when a pane folder or a function result enters the list.
bool CCommandH::ScanOnce(std::string_view text, std::vector<SToken>& list) {
  // Bounds on what is kept: a long text is scanned each time (its scan costs little next to
  // its use), and a full table starts again.
  constexpr std::size_t kLongestKept = 4096;
  constexpr std::size_t kMostKept = 1024;
  // Texts over the limit bypass the cache, both for lookup and for storing.
  if (text.size() > kLongestKept) return Scan(text, list);
  if (auto it = m_Scanned.find(text); it != m_Scanned.end()) {
    list = it->second;
    return true;
  }
  m_ScanFromTextAlone = true;
  if (!Scan(text, list)) return false;
  if (m_ScanFromTextAlone) {
    // When the cache is full it is cleared entirely rather than losing one entry, so it never
    // holds more than 1024 texts.
    if (m_Scanned.size() >= kMostKept) m_Scanned.clear();
    m_Scanned.emplace(std::string(text), list);
  }
  return true;
}

SEvalResult CCommandH::Evaluate(std::string_view text) {
  SEvalResult result;
  result.ok = EvaluateInto(text, &result);
  return result;
}

bool CCommandH::EvaluateForEffect(std::string_view text) { return EvaluateInto(text, nullptr); }

// Borrows a token list from the pool of spares, evaluates into it and gives it back. Each list is
// taken out of the pool while in use, so an evaluation started while another runs gets a different
// list. A null result means evaluating for side effects only.
bool CCommandH::EvaluateInto(std::string_view text, SEvalResult* result) {
  std::unique_ptr<STokenList> list;
  if (m_SpareLists.empty()) {
    list = std::make_unique<STokenList>();
  } else {
    list = std::move(m_SpareLists.back());
    m_SpareLists.pop_back();
  }
  const bool ok = EvaluateList(text, *list, result);
  // Long texts go now; the arrays stay for the next evaluation unless a long expression made
  // them big.
  constexpr std::size_t kLongestKeptList = 1024;
  // A list whose token array grew past 1024 entries is replaced by a fresh one, so the pool does
  // not hold large arrays. Otherwise it is emptied, so every spare starts with no tokens.
  if (list->tokens.capacity() > kLongestKeptList) list = std::make_unique<STokenList>();
  else list->tokens.clear();
  m_SpareLists.push_back(std::move(list));
  return ok;
}

// Scans, reduces, then reads the result from the first token left, resolving a variable to its
// value. An empty text succeeds and leaves result untouched.
bool CCommandH::EvaluateList(std::string_view text, STokenList& list, SEvalResult* result) {
  std::int32_t lastOperator = 0, inCount = 0;
  if (!ScanOnce(text, list.tokens) || !Reduce(list, lastOperator, inCount)) return false;
  if (list.head < 0 || !result) return true;
  const SToken& head = list.tokens[std::size_t(list.head)];
  SToken first = Resolved(head);
  result->kind = first.kind;
  result->number = first.value;
  // When the last operator applied was IN, the remaining token is the loop variable holding the
  // first entry. In that case the number reports how many entries FillList found.
  if (lastOperator == kOpIn && head.kind == kTkVariable && first.kind == kTkString) result->number = inCount;
  result->text = std::move(first.text);
  return true;
}

// Rebuilds the index links over the whole token array: each token's prev and next are its
// neighbours, with -1 past either end. head is 0, or -1 for an empty array, and count is the
// number still linked.
void CCommandH::STokenList::Link() {
  const int n = int(tokens.size());
  prev.resize(tokens.size());
  next.resize(tokens.size());
  for (int i = 0; i < n; ++i) {
    prev[std::size_t(i)] = i - 1;
    next[std::size_t(i)] = i + 1 < n ? i + 1 : -1;
  }
  head = n > 0 ? 0 : -1;
  count = tokens.size();
}

// Unlinks token i in constant time and moves head when i was first. Its own links become -2 so
// that Reduce can tell a removed operator; i must still be linked.
void CCommandH::STokenList::Remove(int i) {
  const int p = prev[std::size_t(i)], n = next[std::size_t(i)];
  if (p >= 0) next[std::size_t(p)] = n;
  else head = n;
  if (n >= 0) prev[std::size_t(n)] = p;
  prev[std::size_t(i)] = next[std::size_t(i)] = -2;  // no longer in the list
  --count;
}

// Applies every operator in order of binding class, leftmost first within a class, so operators of
// one class group from the left: "10-4-3" gives 6, then 3. lastOperator receives the code of the
// last operator applied, and inCount receives whatever an IN sets. Reduction stops at the first
// operator that fails.
bool CCommandH::Reduce(STokenList& list, std::int32_t& lastOperator, std::int32_t& inCount) {
  // The tightest class first and, within a class, the leftmost: results are never operators
  // and classes never change, so that is the order of (class, position), found once. Each
  // step then costs the same however long the expression is.
  list.Link();
  std::vector<int>& order = list.order;
  order.clear();
  for (std::size_t i = 0; i < list.tokens.size(); ++i)
    if (list.tokens[i].kind == kTkOperator) order.push_back(int(i));
  auto tighter = [&](int a, int b) {
    // The class is the code above its lowest eight bits, and a smaller class binds tighter.
    return (list.tokens[std::size_t(a)].value >> 8) < (list.tokens[std::size_t(b)].value >> 8);
  };
  if (order.size() <= 16) {
    // the usual few operators: sorted in place, without the merge sort's buffer
    for (std::size_t i = 1; i < order.size(); ++i)
      for (std::size_t j = i; j > 0 && tighter(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
  } else {
    std::stable_sort(order.begin(), order.end(), tighter);
  }
  std::size_t steps = 0;
  for (int i : order) {
    // With fewer than two tokens left no operator has an operand, so the loop stops.
    if (list.count < 2) break;
    // taken away as another operator's operand, or turned into a value
    if (list.prev[std::size_t(i)] == -2 || list.tokens[std::size_t(i)].kind != kTkOperator) continue;
    // The interrupt check runs on every 4096th operator applied.
    if ((++steps & 0xFFF) == 0 && Interrupted()) return Fail("the command was interrupted. ");
    lastOperator = list.tokens[std::size_t(i)].value;
    if (!Operate(list, i, inCount)) return false;
  }
  return true;
}

// Wildcard match of text against pattern, using a compiled matcher kept together with its pattern,
// so repeated matches against one pattern compile it only once.
bool CCommandH::Like(const std::string& text, const std::string& pattern) {
  // An empty text matches only a pattern of '*' alone; an empty pattern only an empty text.
  if (pattern.empty()) return text.empty();
  if (text.empty()) return pattern.find_first_not_of('*') == std::string::npos;
  // Compiling the same pattern again gives the same program: loops skip it.
  if (!m_MatcherReady || m_MatcherPattern != pattern) {
    m_Matcher.Compile(pattern);
    m_MatcherPattern = pattern;
    m_MatcherReady = true;
  }
  return m_Matcher.Match(text);
}

// Applies the operator at index i to its linked neighbours, either of which may be absent, and
// rewrites the list. Binary results replace the left operand, assignments leave the variable token
// as the value, and unary or in-place steps remove only the operator. On a kind mismatch it
// returns false with m_LastError set.
bool CCommandH::Operate(STokenList& list, int i, std::int32_t& inCount) {
  const std::int32_t op = list.tokens[std::size_t(i)].value;
  const int left = list.prev[std::size_t(i)], right = list.next[std::size_t(i)];
  const bool hasLeft = left >= 0;
  const bool hasRight = right >= 0;
  // An absent operand refers to this default token, so both references below are always bound;
  // hasLeft and hasRight tell the cases apart.
  static const SToken kMissing;
  const SToken& leftRaw = hasLeft ? list.tokens[std::size_t(left)] : kMissing;
  const SToken& rightRaw = hasRight ? list.tokens[std::size_t(right)] : kMissing;

  auto number = [](std::int32_t v) {
    SToken t;
    t.kind = kTkNumber;
    t.value = v;
    t.text = NumberText(v);
    return t;
  };
  auto string = [](std::string s) {
    SToken t;
    t.kind = kTkString;
    t.text = std::move(s);
    return t;
  };
  // Replace: the left operand becomes the result; the operator and the right operand go.
  auto replace = [&](SToken result) {
    if (!hasLeft) {
      // an operator at the very start (e.g. "!= x"): its result stands in its own place
      list.tokens[std::size_t(i)] = std::move(result);
      if (hasRight) list.Remove(right);
      return true;
    }
    // Example: in "2 * 3" the '2' slot becomes 6, and the '*' and the '3' are unlinked, leaving
    // one token.
    list.tokens[std::size_t(left)] = std::move(result);
    list.Remove(i);
    if (hasRight) list.Remove(right);
    return true;
  };
  // Keep the variable: the operator and the right operand go.
  auto keepLeft = [&]() {
    list.Remove(i);
    if (hasRight) list.Remove(right);
    return true;
  };
  auto removeOperator = [&]() {
    list.Remove(i);
    return true;
  };

  switch (op) {
    case kOpNot: {
      SToken r = Resolved(rightRaw);
      // '!' reads only its right operand: 0 gives 1 and any other number gives 0. The result
      // replaces the operand, and the operator goes.
      if (!hasRight || r.kind != kTkNumber) return Fail("the '!' fail. ");
      list.tokens[std::size_t(right)] = number(r.value == 0 ? 1 : 0);
      return removeOperator();
    }
    case kOpIncrement:
    case kOpDecrement: {
      const bool up = op == kOpIncrement;
      // A variable on the left is taken first. The other operand is not consumed, and the variable
      // token stays, so it later resolves to the new value.
      const SToken* var = leftRaw.kind == kTkVariable ? &leftRaw : rightRaw.kind == kTkVariable ? &rightRaw : nullptr;
      if (!var) return Fail(up ? "the '++' is Syntax error. " : "the '--' is Syntax error. ");
      // A true from AddToNumber means the step was already applied in the store; otherwise the
      // value is read and written back according to its kind.
      if (m_Variables->AddToNumber(var->text, up ? 1 : -1)) return removeOperator();
      std::string name = var->text;
      CVariables::SValue v = m_Variables->Get(name);
      if (v.kind == kTkNumber) {
        // Wrapping makes 2147483647 ++ give -2147483648.
        if (!SetVariable(name, kTkNumber, Wrap(std::int64_t(v.number) + (up ? 1 : -1)), {})) return false;
      } else if (v.kind == kTkString) {
        IncrementText(v.text, up ? 1 : -1);
        if (!SetVariable(name, kTkString, 0, v.text)) return false;
      } else {
        return Fail(up ? "the '++' Parameters is Syntax error. " : "the '--' Parameters is Syntax error. ");
      }
      return removeOperator();
    }
    case kOpMultiply:
    case kOpDivide: {
      const bool mul = op == kOpMultiply;
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      if (l.kind != kTkNumber)
        return Fail(mul ? "the left parameter of '*' Syntax error. " : "the left parameter of '/' Syntax error. ");
      if (r.kind != kTkNumber)
        return Fail(mul ? "the right parameter of '*' Syntax error. " : "the right parameter of '/' Syntax error. ");
      // Products and quotients are computed in 64 bits and then wrapped, so -2147483648 divided by
      // -1 gives -2147483648 instead of overflowing.
      if (mul) return replace(number(Wrap(std::int64_t(l.value) * std::int64_t(r.value))));
      if (r.value == 0) return Fail("Division by zero. ");
      return replace(number(Wrap(std::int64_t(l.value) / std::int64_t(r.value))));
    }
    // Two numbers are added, and two strings are joined up to kMaxStringLength. A string with a
    // number on either side goes through IncrementText with that number, and that result is always
    // a string.
    case kOpAdd: {
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      if (l.kind == kTkNumber && r.kind == kTkNumber) return replace(number(Wrap(std::int64_t(l.value) + r.value)));
      if (l.kind == kTkString && r.kind == kTkString) {
        // The limit is checked before joining, so an overlong text is never built.
        if (l.text.size() + r.text.size() > kMaxStringLength) return Fail("the text is too long. ");
        return replace(string(l.text + r.text));
      }
      if (l.kind == kTkString && r.kind == kTkNumber) {
        IncrementText(l.text, r.value);
        return replace(string(std::move(l.text)));
      }
      if (l.kind == kTkNumber && r.kind == kTkString) {
        IncrementText(r.text, l.value);
        return replace(string(std::move(r.text)));
      }
      return Fail("the '+' Syntax error. ");
    }
    case kOpSubtract: {
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      if (l.kind == kTkNumber && r.kind == kTkNumber) return replace(number(Wrap(std::int64_t(l.value) - r.value)));
      if (l.kind == kTkString && r.kind == kTkNumber) {
        IncrementText(l.text, -std::int64_t(r.value));
        return replace(string(std::move(l.text)));
      }
      if (l.kind == kTkString && r.kind == kTkString) {
        // Example: "abcabc" - "bc" gives "aabc". Only the first occurrence is removed, and a
        // missing one fails.
        std::size_t at = l.text.find(r.text);
        if (at == std::string::npos) return Fail("the '-' Syntax error. ");
        l.text.erase(at, r.text.size());
        return replace(string(std::move(l.text)));
      }
      return Fail("the '-' Syntax error. ");
    }
    case kOpGreater:
    case kOpLess:
    case kOpGreaterEqual:
    case kOpLessEqual: {
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      int cmp;
      // Numbers compare by value, and strings by std::string::compare, a byte order in which "B"
      // sorts before "a". Any other pair fails, and the result is 1 or 0.
      if (l.kind == kTkNumber && r.kind == kTkNumber) cmp = l.value < r.value ? -1 : l.value > r.value ? 1 : 0;
      else if (l.kind == kTkString && r.kind == kTkString) cmp = l.text.compare(r.text);
      else
        return Fail(op == kOpGreater        ? "the '>' Syntax error. "
                    : op == kOpLess         ? "the '<' Syntax error. "
                    : op == kOpGreaterEqual ? "the '>=' Syntax error. "
                                            : "the '<=' Syntax error. ");
      bool v = op == kOpGreater ? cmp > 0 : op == kOpLess ? cmp < 0 : op == kOpGreaterEqual ? cmp >= 0 : cmp <= 0;
      return replace(number(v ? 1 : 0));
    }
    case kOpEqual:
    case kOpNotEqual: {
      const bool eq = op == kOpEqual;
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      bool same;
      // Null equals only null, so "NULL == 0" gives 0 rather than an error; a number against a
      // string fails.
      if (l.kind == kTkNull || r.kind == kTkNull) same = l.kind == r.kind;
      else if (l.kind == kTkNumber && r.kind == kTkNumber) same = l.value == r.value;
      else if (l.kind == kTkString && r.kind == kTkString) same = l.text == r.text;
      else return Fail(eq ? "the '==' Syntax error. " : "the '!=' Syntax error. ");
      return replace(number((same == eq) ? 1 : 0));
    }
    case kOpLike: {
      SToken l = Resolved(leftRaw);
      if (l.kind != kTkString) return Fail("the left of 'LIKE' Syntax error. ");
      // Without a right operand, LIKE is simply removed, and the left text stays as the value.
      if (!hasRight) return removeOperator();
      SToken r = Resolved(rightRaw);
      // A right operand that is not a string is matched as an empty pattern, which matches only an
      // empty text.
      return replace(number(Like(l.text, r.kind == kTkString ? r.text : std::string()) ? 1 : 0));
    }
    case kOpIn: {
      // The left side is checked before resolving, because IN needs a variable name to receive the
      // entries.
      if (leftRaw.kind != kTkVariable) return Fail("the left of 'IN' Syntax error. ");
      SToken r = Resolved(rightRaw);
      if (r.kind != kTkString) return Fail("the right of 'IN' Syntax error. ");
      // FillList fills m_FileList from the right text, and its count goes to inCount for
      // EvaluateList; the variable gets the first entry from NextEntry.
      inCount = FillList(m_FileList, r.text);
      if (!SetVariable(leftRaw.text, kTkString, 0, m_FileList.NextEntry())) return false;
      return keepLeft();
    }
    case kOpBitAnd:
    case kOpBitOr: {
      const bool isAnd = op == kOpBitAnd;
      // Both raw operands must be variables or numbers, and after resolving both must be numbers.
      if (!IsVarOrNumber(leftRaw) || !IsVarOrNumber(rightRaw))
        return Fail(isAnd ? "the '&' Syntax error. " : "the  '|' Syntax error. ");
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      if (l.kind != kTkNumber || r.kind != kTkNumber)
        return Fail(isAnd ? "the  '&' Syntax error. " : "the  '|' Syntax error. ");
      return replace(number(isAnd ? (l.value & r.value) : (l.value | r.value)));
    }
    case kOpAssign: {
      // The raw right kind is checked before resolving, so an operator or function token there
      // fails. A variable on the right is read through Resolved and stored as its value.
      if (leftRaw.kind != kTkVariable) return Fail("the left parameter  '=' Syntax error. ");
      int rk = rightRaw.kind;
      if (rk != kTkNumber && rk != kTkString && rk != kTkVariable && rk != kTkNull)
        return Fail("the right parameter  '=' Syntax error. ");
      if (!Store(leftRaw.text, Resolved(rightRaw))) return false;
      return keepLeft();
    }
    case kOpAddAssign: {
      int rk = rightRaw.kind;
      if (leftRaw.kind != kTkVariable || (rk != kTkNumber && rk != kTkString && rk != kTkVariable))
        return Fail("the '+=' Syntax error. ");
      const std::string& name = leftRaw.text;
      SToken r = Resolved(rightRaw);
      // Strings are appended in place and numbers added in place when the store allows it. Only
      // when neither fast path applies is the value read, combined by kind and written back.
      if (r.kind == kTkString) {
        // in place: loops that build long texts stay linear
        const auto appended = m_Variables->AppendString(name, r.text, kMaxStringLength);
        if (appended == CVariables::kTooLong) return Fail("the text is too long. ");
        if (appended == CVariables::kAppended) return keepLeft();
      } else if (r.kind == kTkNumber && m_Variables->AddToNumber(name, r.value)) {
        return keepLeft();
      }
      CVariables::SValue v = m_Variables->Get(name);
      if (v.kind == kTkNumber && r.kind == kTkNumber) {
        if (!SetVariable(name, kTkNumber, Wrap(std::int64_t(v.number) + r.value), {})) return false;
      } else if (v.kind == kTkString && r.kind == kTkNumber) {
        IncrementText(v.text, r.value);
        if (!SetVariable(name, kTkString, 0, v.text)) return false;
      } else if (v.kind == kTkNumber && r.kind == kTkString) {
        IncrementText(r.text, v.number);
        if (!SetVariable(name, kTkString, 0, r.text)) return false;
      } else {
        return Fail("the '+=' Syntax error. ");
      }
      return keepLeft();
    }
    case kOpSubtractAssign: {
      int rk = rightRaw.kind;
      // The right must be a number or a variable, so a quoted literal fails here, though a
      // variable holding a string reaches the string case.
      if (leftRaw.kind != kTkVariable || (rk != kTkNumber && rk != kTkVariable))
        return Fail("the  '-=' Syntax error. ");
      const std::string& name = leftRaw.text;
      SToken r = Resolved(rightRaw);
      // Negated in 64 bits and then wrapped, so subtracting -2147483648 adds -2147483648.
      if (r.kind == kTkNumber && m_Variables->AddToNumber(name, Wrap(-std::int64_t(r.value)))) return keepLeft();
      CVariables::SValue v = m_Variables->Get(name);
      if (v.kind == kTkNumber && r.kind == kTkNumber) {
        if (!SetVariable(name, kTkNumber, Wrap(std::int64_t(v.number) - r.value), {})) return false;
      } else if (v.kind == kTkString && r.kind == kTkNumber) {
        // a string minus a number stays as it is
      } else if (v.kind == kTkString && r.kind == kTkString) {
        std::size_t at = v.text.find(r.text);
        // A substring that is not found leaves the variable as it was, without failing, unlike
        // '-'.
        if (at != std::string::npos) {
          v.text.erase(at, r.text.size());
          if (!SetVariable(name, kTkString, 0, v.text)) return false;
        }
      } else {
        return Fail("the  '-=' Syntax error. ");
      }
      return keepLeft();
    }
    case kOpMultiplyAssign:
    case kOpDivideAssign:
    case kOpAndAssign:
    case kOpOrAssign: {
      const char* message = op == kOpMultiplyAssign ? "the  '*=' Syntax error. "
                            : op == kOpDivideAssign ? "the  '/=' Syntax error. "
                            : op == kOpAndAssign    ? "the  '&=' Syntax error. "
                                                    : "the  '|=' Syntax error. ";
      // All four operators need a variable on the left and two numbers once resolved; '&=' and
      // '|=' act on the 32-bit values directly.
      if (leftRaw.kind != kTkVariable || !IsVarOrNumber(rightRaw)) return Fail(message);
      SToken l = Resolved(leftRaw), r = Resolved(rightRaw);
      if (l.kind != kTkNumber || r.kind != kTkNumber) return Fail(message);
      std::int32_t v;
      if (op == kOpMultiplyAssign) v = Wrap(std::int64_t(l.value) * r.value);
      else if (op == kOpDivideAssign) {
        // Division by zero fails before the store, so the variable keeps its value.
        if (r.value == 0) return Fail("Division by zero. ");
        v = Wrap(std::int64_t(l.value) / r.value);
      } else if (op == kOpAndAssign) v = l.value & r.value;
      else v = l.value | r.value;
      if (!SetVariable(leftRaw.text, kTkNumber, v, {})) return false;
      return keepLeft();
    }
    default:
      // '^', '&&', '||' and '^=' are recognised but have no meaning.
      return Fail("Syntax error. ");
  }
}
