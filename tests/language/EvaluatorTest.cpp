// Expressions: the scanner, the reduction by class, every operation and its error text.
#include "LanguageFixture.h"

namespace qtest {
namespace {

using namespace qlang;

// One row of the expression table. The setup text runs as statements first, the expression is
// evaluated, and either the result or the exact error text is compared.
struct SExprCase {
  const char* setup;  // statements run first (may be empty)
  const char* expr;
  int kind;  // expected kind; 0 with error non-empty means failure
  std::int32_t number;
  const char* text;   // expected text for strings (nullptr: not checked)
  const char* error;  // expected m_LastError when the evaluation fails
};

class EvaluatorTable : public LanguageTest, public ::testing::WithParamInterface<SExprCase> {};

// The error text is compared byte for byte, including its trailing blank and the differing inner
// spacing of some messages. So any change to a message's wording or spacing shows up here.
TEST_P(EvaluatorTable, GivesValueOrError) {
  const SExprCase& c = GetParam();
  // Both nullptr and an empty setup text skip Execute. A negative Execute result means the setup
  // itself failed, which would make the row meaningless.
  if (c.setup && *c.setup) {
    ASSERT_GE(interp->Execute(c.setup, 0), 0) << c.setup;
  }
  // Drains the output that the setup statements produced before the expression is evaluated.
  interp->TakeOutput();
  SEvalResult r = Eval(c.expr);
  if (c.error) {
    EXPECT_FALSE(r.ok) << c.expr;
    EXPECT_EQ(interp->m_LastError, c.error) << c.expr;
    return;
  }
  ASSERT_TRUE(r.ok) << c.expr << ": " << interp->m_LastError;
  EXPECT_EQ(r.kind, c.kind) << c.expr;
  // The number is compared only for number results, so rows with other kinds may leave it 0.
  if (c.kind == kTkNumber) {
    EXPECT_EQ(r.number, c.number) << c.expr;
  }
  if (c.text) {
    EXPECT_EQ(r.text, c.text) << c.expr;
  }
}

// Integer division truncates toward zero: 12/5 gives 2, and 0 - 7 / 2 gives 0 - 3 = -3. A number
// text with a fraction keeps its integer part, while 1e3 and 0.0 stay strings. String '-' removes
// the first occurrence, so abcb minus b gives acb. A trailing counter is counted by '+' and '+='
// in either operand order: a_09 plus 2 gives a_11. A leading minus is refused, so a negative value
// is written 0 - 5. 2147483647 + 1 wraps to the lowest 32-bit value, and ++, += and -= wrap the
// same way.
const SExprCase kExprCases[] = {
    {"", "1+2*3", kTkNumber, 7, nullptr, nullptr},
    {"", "10-4-3", kTkNumber, 3, nullptr, nullptr},
    {"", "3*4", kTkNumber, 12, nullptr, nullptr},
    {"", "3 * 4", kTkNumber, 12, nullptr, nullptr},
    {"", "12/5", kTkNumber, 2, nullptr, nullptr},
    {"", "0 - 7 / 2", kTkNumber, -3, nullptr, nullptr},
    {"", "(1+2)*3", kTkString, 0, "2)*4", nullptr},
    {"", "", kTkNone, 0, nullptr, nullptr},
    {"", "1.5", kTkNumber, 1, nullptr, nullptr},
    {"", "1e3", kTkString, 0, "1e3", nullptr},
    {"", "0.0", kTkString, 0, "0.0", nullptr},
    {"", "00", kTkNumber, 0, nullptr, nullptr},
    {"", "NULL", kTkNull, 0, nullptr, nullptr},
    {"", "\"a b\" + \"c\"", kTkString, 0, "a bc", nullptr},
    {"", "\"abc\" - \"b\"", kTkString, 0, "ac", nullptr},
    {"", "\"abc\" - \"x\"", 0, 0, nullptr, "the '-' Syntax error. "},
    {"", "\"x_01\" + 1", kTkString, 0, "x_02", nullptr},
    {"", "2 + \"a_09\"", kTkString, 0, "a_11", nullptr},
    {"", "\"x_05\" - 2", kTkString, 0, "x_05", nullptr},
    {"", "\"abc\" < \"abd\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"ab\" < \"abc\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"B\" > \"a\"", kTkNumber, 0, nullptr, nullptr},
    {"", "3 >= 3", kTkNumber, 1, nullptr, nullptr},
    {"", "3 <= 2", kTkNumber, 0, nullptr, nullptr},
    {"", "3 > \"a\"", 0, 0, nullptr, "the '>' Syntax error. "},
    {"", "%p == NULL", kTkNumber, 1, nullptr, nullptr},
    {"", "NULL == 0", kTkNumber, 0, nullptr, nullptr},
    {"", "NULL != 0", kTkNumber, 1, nullptr, nullptr},
    {"%n = 1; %s = \"1\";", "%n == %s", 0, 0, nullptr, "the '==' Syntax error. "},
    {"", "\"a\" != \"a\"", kTkNumber, 0, nullptr, nullptr},
    {"%flag = 0;", "!%flag", kTkNumber, 1, nullptr, nullptr},
    {"", "!5", kTkNumber, 0, nullptr, nullptr},
    {"", "!\"a\"", 0, 0, nullptr, "the '!' fail. "},
    {"", "6 & 3", kTkNumber, 2, nullptr, nullptr},
    {"", "6 | 3", kTkNumber, 7, nullptr, nullptr},
    {"", "6 & \"a\"", 0, 0, nullptr, "the '&' Syntax error. "},
    {"%s = \"a\";", "6 & %s", 0, 0, nullptr, "the  '&' Syntax error. "},
    {"", "6 | \"a\"", 0, 0, nullptr, "the  '|' Syntax error. "},
    {"", "1 ^ 2", 0, 0, nullptr, "Syntax error. "},
    {"", "1 && 2", 0, 0, nullptr, "Syntax error. "},
    {"", "1 || 2", 0, 0, nullptr, "Syntax error. "},
    {"", "%x = -5", 0, 0, nullptr, "the '-' Syntax error. "},
    {"", "%x = 0 - 5", kTkNumber, -5, nullptr, nullptr},
    {"", "5 = 3", 0, 0, nullptr, "the left parameter  '=' Syntax error. "},
    {"", "%x = \"\"", 0, 0, nullptr, "the right parameter  '=' Syntax error. "},
    {"", "%x = +", 0, 0, nullptr, "the '+' Syntax error. "},
    {"", "1 + NULL", 0, 0, nullptr, "the '+' Syntax error. "},
    {"", "+ 1", 0, 0, nullptr, "the '+' Syntax error. "},
    {"", "\"a\" * 2", 0, 0, nullptr, "the left parameter of '*' Syntax error. "},
    {"", "2 / \"a\"", 0, 0, nullptr, "the right parameter of '/' Syntax error. "},
    {"", "5 / 0", 0, 0, nullptr, "Division by zero. "},
    {"", "%a# = 1", 0, 0, nullptr, "the Parameter name can't contain any of the characters: '*#?'"},
    {"", "%u++", 0, 0, nullptr, "the '++' Parameters is Syntax error. "},
    {"", "5 ++", 0, 0, nullptr, "the '++' is Syntax error. "},
    {"", "5 --", 0, 0, nullptr, "the '--' is Syntax error. "},
    {"%a = 1;", "%a++ + 1", kTkNumber, 3, nullptr, nullptr},
    {"%a = 5;", "%a--", kTkNumber, 4, nullptr, nullptr},
    {"%s = \"ab_01\";", "%s--", kTkString, 0, "ab_01", nullptr},
    {"%a = 5;", "%a += 2", kTkNumber, 7, nullptr, nullptr},
    {"%a = \"x\";", "%a += \"y\"", kTkString, 0, "xy", nullptr},
    {"%a = \"x_1\";", "%a += 3", kTkString, 0, "x_4", nullptr},
    {"%a = 3;", "%a += \"x_1\"", kTkString, 0, "x_4", nullptr},
    {"", "%none += 1", 0, 0, nullptr, "the '+=' Syntax error. "},
    {"%a = 5;", "%a -= 2", kTkNumber, 3, nullptr, nullptr},
    {"%s = \"abcb\"; %t = \"b\";", "%s -= %t", kTkString, 0, "acb", nullptr},
    {"%s = \"abc\"; %t = \"z\";", "%s -= %t", kTkString, 0, "abc", nullptr},
    {"%s = \"abc\";", "%s -= \"b\"", 0, 0, nullptr, "the  '-=' Syntax error. "},
    {"%s = \"abc\";", "%s -= 1", kTkString, 0, "abc", nullptr},
    {"%a = 6;", "%a *= 7", kTkNumber, 42, nullptr, nullptr},
    {"%a = 7;", "%a /= 2", kTkNumber, 3, nullptr, nullptr},
    {"%a = 6;", "%a &= 3", kTkNumber, 2, nullptr, nullptr},
    {"%a = 6;", "%a |= 1", kTkNumber, 7, nullptr, nullptr},
    {"%a = 6;", "%a*=7", kTkNumber, 42, nullptr, nullptr},
    {"%a = 6;", "%a/=0", 0, 0, nullptr, "Division by zero. "},
    {"%a = \"s\";", "%a *= 2", 0, 0, nullptr, "the  '*=' Syntax error. "},
    {"%a = 1;", "%a ^= 2", 0, 0, nullptr, "Syntax error. "},
    {"%b = 2;", "%a = %b = 1", kTkNumber, 1, nullptr, nullptr},
    {"", "\"report.txt\" LIKE \"*.TXT\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"a1b\" LIKE \"a#b\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"log123.txt\" LIKE \"log<#>.txt\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"logx.txt\" LIKE \"log<#>.txt\"", kTkNumber, 0, nullptr, nullptr},
    {"", "\"abc\" LIKE \"a*\"", kTkNumber, 1, nullptr, nullptr},
    {"", "\"abcc\" LIKE \"a?c\"", kTkNumber, 0, nullptr, nullptr},
    {"", "5 LIKE \"a*\"", 0, 0, nullptr, "the left of 'LIKE' Syntax error. "},
    {"", "\"abc\" LIKE 5", kTkNumber, 0, nullptr, nullptr},
    {"", "\"abc\" LIKE", kTkString, 0, "abc", nullptr},
    {"", "5 IN \"x\"", 0, 0, nullptr, "the left of 'IN' Syntax error. "},
    {"", "%f IN 5", 0, 0, nullptr, "the right of 'IN' Syntax error. "},
    {"", "a\"b\"", 0, 0, nullptr, "Syntax error. "},
    {"", "%a%b", 0, 0, nullptr, "Syntax error. "},
    {"", "\"unterminated", kTkString, 0, "\"unterminated", nullptr},
    {"", "/home/me/*.txt", kTkString, 0, "/home/me/*.txt", nullptr},
    {"", "/home/me/my-file.txt", kTkString, 0, "/home/me/my-file.txt", nullptr},
    {"", "10-4", kTkNumber, 6, nullptr, nullptr},
    {"%i = 3;", "%i-1", kTkNumber, 2, nullptr, nullptr},
    {"", "C:\\dir\\*.txt", kTkString, 0, "C:\\dir\\*.txt", nullptr},
    {"", "2147483647 + 1", kTkNumber, -2147483647 - 1, nullptr, nullptr},
    // a number changed in place wraps the same way
    {"%a = 2147483647;", "%a++", kTkNumber, -2147483647 - 1, nullptr, nullptr},
    {"%a = 2147483647;", "%a += 2", kTkNumber, -2147483647, nullptr, nullptr},
    {"%a = 2147483647; %a++;", "%a -= 1", kTkNumber, 2147483647, nullptr, nullptr},
    {"%a = 2147483647; %a++;", "%a--", kTkNumber, 2147483647, nullptr, nullptr},
    {"", "SUBSTR(\"abcdef\", 2, 3)", kTkString, 0, "cde", nullptr},
    {"%s = \"abcdef\";", "SUBSTR(%s, 2)", kTkString, 0, "cdef", nullptr},
    {"%s = \"abcdef\";", "SUBSTR(%s, 9)", kTkString, 0, "", nullptr},
    {"%s = \"abcdef\";", "SUBSTR(%s)", kTkString, 0, "abcdef", nullptr},
    {"%s = \"abcabc\"; %c = \"c\";", "FIND(%s, %c, 3)", kTkNumber, 5, nullptr, nullptr},
    {"%s = \"abcabc\";", "FIND(%s, \"z\", 0)", kTkNumber, -1, nullptr, nullptr},
    {"%s = \"abcabc\";", "FIND(%s, \"b\")", kTkNumber, 1, nullptr, nullptr},
    {"%f = \"/dir/file.txt\";", "NAME(%f)", kTkString, 0, "file.txt", nullptr},
    {"%f = \"/dir/file.txt\";", "PATH(%f)", kTkString, 0, "/dir", nullptr},
    {"", "PATH(\"/a\")", kTkString, 0, "/", nullptr},
    {"", "NAME(\"/\")", kTkString, 0, "/", nullptr},
    {"", "NAME(\"/docs/*\")", kTkString, 0, "*", nullptr},
    {"", "NAME(NAME(NAME(\"/a/b\")))", kTkString, 0, "b", nullptr},
    {"", "NAME(1 -)", 0, 0, nullptr, "the '-' Syntax error. "},
    {"", "ISDIR(\"/\")", kTkNumber, 16, nullptr, nullptr},
    {"", "ISDIRCTORY(\"/no/such/folder\")", kTkNumber, 0, nullptr, nullptr},
    {"", "EXISTS(\"/no/such/file\") + 1", kTkNumber, 1, nullptr, nullptr},
    {"", "RECENT(\"/no/such/*.txt\")", kTkNone, 0, nullptr, nullptr},
};

// Each table row becomes its own parameterised test, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, EvaluatorTable, ::testing::ValuesIn(kExprCases));

// In %a = %b = 1, %a receives 1 while %b keeps 2. A variable may change kind on assignment, and
// Var shows the kind as an n: or s: prefix, or NULL. Worked example: "a" + "b" gives ab, += "_01"
// gives ab_01, and ++ counts it to ab_02.
TEST_F(LanguageTest, AssignmentChainsAndKindsOfVariables) {
  ASSERT_GE(interp->Execute("%b = 2; %a = %b = 1;", 0), 0);
  EXPECT_EQ(Var("%a"), "n:1");
  EXPECT_EQ(Var("%b"), "n:2");
  ASSERT_GE(interp->Execute("%D3 = \"a\" + \"b\"; %D3 += \"_01\"; %D3++;", 0), 0);
  EXPECT_EQ(Var("%D3"), "s:ab_02");
  ASSERT_GE(interp->Execute("%a = 5; %a = \"x\";", 0), 0);
  EXPECT_EQ(Eval("%a == \"x\"").number, 1);
  ASSERT_GE(interp->Execute("%a = NULL;", 0), 0);
  EXPECT_EQ(Eval("%a == NULL").number, 1);
  EXPECT_EQ(Var("%a"), "NULL");
  // A refused name stores nothing.
  EXPECT_LT(interp->Execute("%a# = 1;", 0), 0);
  // Execute returned a negative value for the refused name, and reading it afterwards gives NULL.
  EXPECT_EQ(Var("%a#"), "NULL");
}

// L1 and R7 give the newest folder of the left and right history without its trailing separator,
// so /left/folder/ comes back as /left/folder. The lower-case l1 stays plain text.
TEST_F(LanguageTest, PaneWordsGiveThePaneFolders) {
  doc->m_LeftHistory.Push("/left/folder/");
  doc->m_RightHistory.Push("/right");
  EXPECT_EQ(Eval("L1").text, "/left/folder");
  EXPECT_EQ(Eval("R7").text, "/right");
  EXPECT_EQ(Eval("l1").text, "l1");  // only upper case counts in an expression
  EXPECT_EQ(Eval("L1 + \"/x\"").text, "/left/folder/x");
}

// The environment is changed before NewInterpreter, so the fresh interpreter starts with these
// settings in place.
TEST_F(LanguageTest, PredefinedFolderVariables) {
  ScopedEnv home("HOME", tmp.path());
  ScopedEnv desk("XDG_DESKTOP_DIR", tmp / "Desk");
  NewInterpreter();
  EXPECT_EQ(interp->GetVariable("%DESKTOP").kind, CVariables::kString);
  EXPECT_FALSE(interp->GetVariable("%MYDOCUMENTS").text.empty());
  EXPECT_FALSE(interp->GetVariable("%MYPICTURES").text.empty());
}

// Trailing digits count with carry, and letters carry too: Az gives Ba, and zz gives baa. Worked
// example: a9 + 25 gives 9 + 25 = 34, which writes 4 and carries 3, turning a into d. A carry out
// of _99 passes the underscore into the digits before it. With no digits before the underscore, as
// in _9, a new digit is inserted. Amounts of 0 or less leave the text as it was. An empty text or
// a text with no counter gets the amount appended.
TEST(IncrementText, CountsWithCarry) {
  struct {
    const char* in;
    std::int64_t amount;
    const char* out;
  } cases[] = {
      {"x_01", 1, "x_02"}, {"a_09", 1, "a_10"}, {"file.BAK20240131_99", 1, "file.BAK20240132_00"},
      {"Az", 1, "Ba"},     {"abc", 0, "abc"},   {"abc", -1, "abc"},
      {"99", 1, "100"},    {"zz", 1, "baa"},    {"_9", 1, "_10"},
      {"/", 1, "/1"},      {"", 3, "3"},        {"a9", 25, "d4"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    CCommandH::IncrementText(s, c.amount);
    EXPECT_EQ(s, c.out) << c.in << " + " << c.amount;
  }
}

// Mode 1 matches parentheses, mode 2 braces and mode 3 double quotes. Nested pairs are skipped, so
// s and n cover the text inside the outermost pair. An unclosed opener finds nothing.
TEST(FindBracket, MatchesAsWritten) {
  struct {
    const char* text;
    int mode;
    const char* inner;  // nullptr: no pair
  } cases[] = {
      {"f(a)", 1, "a"},
      {"((a))", 1, "(a)"},
      {"IF( !EXISTS( %D3 ) ) X", 1, " !EXISTS( %D3 ) "},
      {"(a(b)c)", 1, "a(b)c"},
      {"{ x; { y; } }", 2, " x; { y; } "},
      {"say \"hi\" now", 3, "hi"},
      {"no brackets", 1, nullptr},
      {"(open", 1, nullptr},
  };
  for (const auto& c : cases) {
    std::size_t s = 0, n = 0;
    bool found = CCommandH::FindBracket(c.text, c.mode, 0, s, n);
    if (!c.inner) {
      EXPECT_FALSE(found) << c.text;
      continue;
    }
    ASSERT_TRUE(found) << c.text;
    EXPECT_EQ(std::string(c.text).substr(s, n), c.inner) << c.text;
  }
}

}  // namespace
}  // namespace qtest

namespace qtest {
namespace {

// An operator with nothing on its left once wrote before the start of the token list.
TEST_F(LanguageTest, OperatorAtTheStartHasNoLeftOperand) {
  // These results are not checked. The test only requires the interpreter to stay usable
  // afterwards, which the evaluation of 1+2 shows.
  for (const char* text : {"!= 1", "== 2", "(!=%Uf", "!="}) {
    interp->TakeOutput();
    Eval(text);
  }
  SEvalResult r = Eval("1+2");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.number, 3);
}

}  // namespace
}  // namespace qtest

namespace qtest {

// The loop appends 199999 terms. Every third i, 66666 in all, adds +2*3, and the other 133333 add
// +1. If 2*3 is reduced first, the total is 1 + 133333 + 399996 = 533330.
TEST_F(LanguageTest, LongExpressionsAreRightAndAnInterruptStopsThem) {
  // The order of a long mixed expression: tightest class first, leftmost first within it.
  std::string sum = "1";
  for (int i = 1; i < 200000; ++i) sum += i % 3 == 0 ? "+2*3" : "+1";
  SEvalResult r = Eval(sum);
  ASSERT_TRUE(r.ok) << interp->m_LastError;
  EXPECT_EQ(r.number, 1 + 133333 * 1 + 66666 * 6);
  // 5*2 is reduced first, then the minus signs from the left: 100-10 = 90, 90-10 = 80, 80-1 = 79.
  EXPECT_EQ(Eval("100-10-5*2-1").number, 79);
  // A variable never assigned reads as NULL.
  EXPECT_EQ(Var("%unused"), "NULL");

  // A statement that is already being stopped ends inside its evaluation, whatever its length.
  interp->Interrupt();
  // After Interrupt, every evaluation fails with the interrupt message until ResetInterrupt,
  // including a single long literal and a whole ECHO statement.
  r = Eval(sum);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(interp->m_LastError, "the command was interrupted. ");
  const std::string text(1 << 20, 'x');
  EXPECT_FALSE(Eval("\"" + text + "\"").ok);
  EXPECT_EQ(interp->Execute("ECHO " + sum, 0), qlang::kStFailed);
  interp->TakeOutput();
  // a search of a whole tree stops too
  tmp.Write("tree/a/b/c.txt", "");
  const std::string search = "%f IN \"/S " + (tmp / "tree/*.txt") + "\"";
  // While interrupted, the recursive search finds nothing. After the reset, the same search finds
  // tree/a/b/c.txt and gives 1.
  EXPECT_EQ(Eval(search).number, 0);
  interp->ResetInterrupt();
  EXPECT_EQ(Eval(search).number, 1);
  // With the interrupt reset, the 1 MiB literal evaluates whole, so its length is unchanged.
  r = Eval("\"" + text + "\"");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text.size(), text.size());
}

// A text evaluated again gives what holds now: the interpreter keeps the tokens of texts it
// has scanned, but not of those whose tokens came from files or panes.
TEST_F(LanguageTest, TheSameTextAgainFollowsFilesPanesAndVariables) {
  const std::string path = tmp / "later.txt";
  const std::string exists = "%e = EXISTS(\"" + path + "\")";
  // EXISTS is evaluated again on the second run of the same text, so it sees the file written in
  // between.
  ASSERT_TRUE(Eval(exists).ok);
  EXPECT_EQ(Var("%e"), "n:0");
  tmp.Write("later.txt", "x");
  ASSERT_TRUE(Eval(exists).ok);
  EXPECT_EQ(Var("%e"), "n:1");

  // L1 follows each push, so the same text first gives /first/x and then /second/x.
  doc->m_LeftHistory.Push("/first");
  EXPECT_EQ(Eval("L1 + \"/x\"").text, "/first/x");
  doc->m_LeftHistory.Push("/second");
  EXPECT_EQ(Eval("L1 + \"/x\"").text, "/second/x");

  // one statement text, run many times over, sees the values of each round
  ASSERT_GE(interp->Execute("%v = 1; %w = 0; FOR(%i = 0; %i < 3; %i++){ %w += %v; %v += 1; }", 0), 0);
  EXPECT_EQ(Var("%w"), "n:6");
}

}  // namespace qtest
