// Golden texts: a typed text and the exact lines the panel shows for it.
#include <algorithm>
#include <chrono>
#include <thread>

#include "LanguageFixture.h"
#include "copyengine/ArchiveCodes.h"
#include "copyengine/CZipReader.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace qtest {
namespace {

using namespace qlang;
using Lines = std::vector<std::string>;

// One golden row. name becomes the test name, and setup is run first with its output thrown away.
// lines holds what Out returns, the lines after the pending line.
struct SGolden {
  const char* name;
  const char* setup;
  const char* text;
  Lines lines;  // the output lines after the pending line
};

class GoldenTexts : public LanguageTest, public ::testing::WithParamInterface<SGolden> {};

TEST_P(GoldenTexts, ShowExactly) {
  const SGolden& g = GetParam();
  // An empty setup string starts with its terminating zero, so no setup is run.
  if (*g.setup) {
    interp->Execute(g.setup, 0);
    // Taking the output drops the setup's lines, so only the text's own lines are compared.
    interp->TakeOutput();
  }
  EXPECT_EQ(Out(g.text), g.lines) << g.text;
}

// Echoing an expression shows "expression = value", and a variable or expression without a value
// shows NULL. A failed statement ends its list: the text before the failure, up to its semicolon,
// is shown with "-> Fail!" and then the error message. A lone failure shows only "   -> Fail!"
// under the pending line. Semicolons split statements even inside quotes, and one character after
// the last semicolon is dropped.
const SGolden kGolden[] = {
    {"EchoExpression", "", "ECHO 1+2", {E("1+2 = 3")}},
    {"EchoQuoted", "", "ECHO \"hello world\"", {E("hello world")}},
    {"EchoNumber", "", "ECHO 5", {E("5")}},
    {"EchoUnset", "", "ECHO %x", {E("%x = NULL")}},
    {"EchoFailedExpression", "", "ECHO 1 +", {E("1 + = NULL")}},
    {"EchoList", "", "ECHO 1; ECHO 2", {E("1"), E("2")}},
    {"ForCounts", "", "%i = 0; FOR(;%i < 3; %i++){ ECHO %i; }", {E("%i = 0"), E("%i = 1"), E("%i = 2")}},
    {"ForOneStatementBody",
     "",
     "%i = 0; FOR(;%i < 2; %i++) ECHO %i; ECHO done;",
     {E("%i = 0"), E("%i = 1"), E("done")}},
    {"ForConditionFalseAtOnce", "", "%i = 5; FOR(;%i < 3; %i++){ ECHO %i; } ECHO after;", {E("after")}},
    {"ForBreak", "", "%i = 0; FOR(;;){ IF(%i > 5) BREAK; %i++; } ECHO %i;", {E("%i = 6")}},
    {"ForIfLastInBody",
     "",
     "%i = 0; FOR(;%i < 3;%i++){ IF(1) ECHO %i; } ECHO end;",
     {E("%i = 0"), E("%i = 1"), E("%i = 2"), E("end")}},
    {"NestedFor",
     "",
     "%i = 0; FOR(;%i < 2;%i++){ %j = 0; FOR(;%j < 2;%j++){ ECHO %i + %j; } }",
     {E("%i + %j = 0"), E("%i + %j = 1"), E("%i + %j = 1"), E("%i + %j = 2")}},
    {"IfElseTaken", "", "IF(1) ECHO 1; ELSE ECHO 2;", {E("1")}},
    {"IfElseNotTaken", "", "IF(0) ECHO 1; ELSE ECHO 2;", {E("2")}},
    {"IfWithoutElse", "", "IF(0) ECHO 1; ECHO 3;", {E("3")}},
    {"IfBlocks", "", "IF(0){ ECHO 1; ECHO 2; } ELSE { ECHO 3; ECHO 4; } ECHO 5;", {E("3"), E("4"), E("5")}},
    {"IfBlocksTaken", "", "IF(1){ ECHO 1; ECHO 2; } ELSE { ECHO 3; ECHO 4; } ECHO 5;", {E("1"), E("2"), E("5")}},
    {"IfBlockThenElseStatement", "", "IF(1) ECHO 1; ELSE { ECHO 2; ECHO 3; } ECHO 4;", {E("1"), E("4")}},
    {"IfStringCondition", "%s = \"x\";", "IF(%s) ECHO yes; ELSE ECHO no;", {E("yes")}},
    {"IfNullCondition", "", "IF(%unset) ECHO yes; ELSE ECHO no;", {E("no")}},
    {"IfBreakInLoop", "", "%n = 0; FOR(;;){ %n++; IF(%n == 3){ BREAK; } } ECHO %n;", {E("%n = 3")}},
    {"IfSyntaxError", "", "IF(1);", {E("IF(1) -> Fail!"), Err("The 'if' Syntax error;")}},
    {"BreakOutsideLoop", "", "BREAK;", {E("BREAK -> Fail!"), Err("the command 'break' is invalid. ")}},
    {"LoneBreak",
     "",
     "BREAK",
     {"  "
      " -> Fail!",
      Err("the command 'break' is invalid. ")}},
    {"FailureStopsList",
     "",
     "ECHO 1; %x = -5; ECHO 2;",
     {E("1"), E(" %x = -5 -> Fail!"), Err("the '-' Syntax error. ")}},
    {"LoneFailedAssignment", "", "%x = -5", {"   -> Fail!", Err("the '-' Syntax error. ")}},
    {"LastBraceWithoutSemicolon", "", "%i = 0; FOR(;%i < 1;%i++){ ECHO %i; }", {E("%i = 0")}},
    {"LowerCaseCommand", "", "echo 7", {E("7")}},
    {"LeadingSemicolons", "", ";;ECHO 1", {E("1")}},
    {"Empty", "", "   ", {}},
    {"LastSingleCharacterDropped", "", "ECHO 1;x", {E("1")}},
    {"SemicolonSplitsEvenInQuotes", "", "ECHO \"a;b\"", {E("\"a"), E("b\"")}},
    {"ForOverNothing", "", "FOR(%f IN /no/such/dir/*.txt){ ECHO %f; } ECHO done;", {E("done")}},
    {"ForMissingParts", "", "FOR(%i = 0; %i < 3) ECHO 1;", {E("FOR(%i = 0 -> Fail!"), Err("The 'for' Syntax error;")}},
    {"LoneIfDoesNotLinger", "IF(0) ECHO 1", "ECHO after", {E("after")}},
    {"ElseWithoutIf", "", "ELSE ECHO 1; ECHO 2;", {E("2")}},
    {"DepthOfLoopsIsShared",
     "",
     "%k = 0; FOR(;%k < 2;%k++){ IF(%k == 1) ECHO one; ELSE ECHO zero; }",
     {E("zero"), E("one")}},
    {"SleepZero", "", "SLEEP 0; ECHO ok;", {E("ok")}},
    // Blocks whose first statement is itself an IF or a FOR, and ELSE chains inside blocks.
    {"IfFirstInIfBlock", "", "IF(1){ IF(1){ ECHO 1; } }", {E("1")}},
    {"IfFirstInIfBlockThenMore", "", "IF(1){ IF(1){ ECHO 1; } ECHO 2; } ECHO 3;", {E("1"), E("2"), E("3")}},
    {"ThreeIfsDeep", "", "IF(1){ IF(1){ IF(1){ ECHO 1; } } } ECHO 2;", {E("1"), E("2")}},
    {"InnerIfNotTaken", "", "IF(1){ IF(0){ ECHO 1; } ECHO 2; }", {E("2")}},
    {"OuterIfNotTaken", "", "IF(0){ IF(1){ ECHO 1; } ECHO 2; } ECHO 3;", {E("3")}},
    {"OuterIfNotTakenElse", "", "IF(0){ IF(1){ ECHO 1; } } ELSE { ECHO 2; } ECHO 3;", {E("2"), E("3")}},
    {"IfStatementInIfStatement", "", "IF(1) IF(1) ECHO 1; ECHO 2;", {E("1"), E("2")}},
    {"IfStatementInIfStatementElse", "", "IF(1) IF(0) ECHO 1; ELSE ECHO 2; ECHO 3;", {E("2"), E("3")}},
    {"ElseInsideBlock", "", "IF(1){ IF(0){ ECHO 1; } ELSE { ECHO 2; } } ECHO 3;", {E("2"), E("3")}},
    {"ElseIfChainInsideBlock",
     "",
     "IF(1){ IF(0){ ECHO 1; } ELSE IF(0){ ECHO 2; } ELSE { ECHO 3; } ECHO 4; }",
     {E("3"), E("4")}},
    {"ElseIfChain",
     "",
     "%x = 2; IF(%x == 1){ ECHO one; } ELSE IF(%x == 2){ ECHO two; } ELSE { ECHO many; }",
     {E("two")}},
    {"ForFirstInIfBlock",
     "",
     "IF(1){ FOR(%i = 0; %i < 2; %i++){ ECHO %i; } ECHO done; } ECHO end;",
     {E("%i = 0"), E("%i = 1"), E("done"), E("end")}},
    {"ForFirstInNotTakenIf", "", "IF(0){ FOR(%i = 0; %i < 2; %i++){ ECHO %i; } } ECHO end;", {E("end")}},
    {"IfFirstInForBlock",
     "",
     "FOR(%i = 0; %i < 3; %i++){ IF(%i == 1){ ECHO %i; } } ECHO end;",
     {E("%i = 1"), E("end")}},
    {"IfElseFirstInForBlock",
     "",
     "FOR(%i = 0; %i < 2; %i++){ IF(%i == 1){ ECHO one; } ELSE { ECHO zero; } }",
     {E("zero"), E("one")}},
    {"ForFirstInForBlock",
     "",
     "FOR(%i = 0; %i < 2; %i++){ FOR(%j = 0; %j < 2; %j++){ ECHO %i + %j; } }",
     {E("%i + %j = 0"), E("%i + %j = 1"), E("%i + %j = 1"), E("%i + %j = 2")}},
    {"BreakInIfInForInIf",
     "",
     "IF(1){ FOR(%i = 0; ; %i++){ IF(%i == 2){ BREAK; } ECHO %i; } } ECHO end;",
     {E("%i = 0"), E("%i = 1"), E("end")}},
};

// The row's name field names each instance, so names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Texts, GoldenTexts, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<SGolden>& i) { return std::string(i.param.name); });

// A lone successful command shows only "   -> Completed." under its pending line.
TEST_F(LanguageTest, PendingLineAndShortOutcome) {
  // The typed command's outcome stands right under its pending line.
  EXPECT_EQ(Run("MKDIR " + (tmp / "made")), (Lines{"MKDIR " + (tmp / "made") + "   ...", "   -> Completed."}));
  // The folder really exists, so the Completed line reports a real result.
  EXPECT_TRUE(qplat::IsFolder(tmp / "made"));
  // A typed text longer than the result line gives the full form.
  Lines l = Run("MKDIR   " + (tmp / "made2"));
  // The three spaces make the typed text longer than the "MKDIR path" result line. The outcome is
  // therefore the second line in its full prefixed form.
  EXPECT_EQ(l[1], E("MKDIR " + (tmp / "made2") + " -> Completed."));
}

// Clearing first means only %a and %b appear. The listing starts with an empty echo line, then the
// names in order, even though %b was set first.
TEST_F(LanguageTest, EchoStarListsVariablesInNameOrder) {
  interp->Variables().Clear();
  interp->Execute("%b = 2; %a = \"x\";", 0);
  interp->TakeOutput();
  EXPECT_EQ(Out("ECHO *"), (Lines{E(""), E("%a = x"), E("%b = 2")}));
}

// Texts that end inside an IF or an unclosed FOR block must leave no control entries or saved
// lists behind. Otherwise the next text would start inside them.
TEST_F(LanguageTest, ControlStackIsEmptyAfterEveryText) {
  interp->Execute("IF(0) ECHO 1", 0);
  EXPECT_TRUE(interp->m_Control.empty());
  interp->Execute("FOR(;;){ BREAK; ", 0);
  EXPECT_TRUE(interp->m_Control.empty());
  EXPECT_TRUE(interp->m_SavedLists.empty());
}

TEST_F(LanguageTest, ForOverFilesVisitsEveryEntry) {
  tmp.Write("d/a.txt", "1");
  tmp.Write("d/b.txt", "22");
  tmp.Write("d/c.log", "3");
  // /N inside the quoted pattern is expected to give bare names, and only the .txt files are
  // visited: a.txt and b.txt, not c.log.
  Lines l = Out("FOR(%f IN \"/N " + (tmp / "d/*.txt") + "\"){ ECHO %f; } ECHO end;");
  EXPECT_EQ(l, (Lines{E("%f = a.txt"), E("%f = b.txt"), E("end")}));
  // IN alone gives the count and the first entry.
  SEvalResult r = Eval("%g IN \"/N " + (tmp / "d/*") + "\"");
  // With "*" all three files match, so the count is 3 and the first entry is a.txt.
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(r.text, "a.txt");
  // A name holding a double quote is assigned as it is.
  tmp.Write("q/x\"y.txt", "1");
  // The quote in x"y.txt must not end or split the value.
  EXPECT_EQ(Out("FOR(%f IN " + (tmp / "q/*") + ") ECHO %f;"), (Lines{E("%f = x\"y.txt")}));
}

TEST_F(LanguageTest, NestedLoopsOverFilesKeepTheirOwnLists) {
  tmp.Write("o/1", "");
  tmp.Write("o/2", "");
  tmp.Write("i/x", "");
  tmp.Write("i/y", "");
  // The inner list is read again for each outer entry: 2 outer × 2 inner gives 4 lines. The + of
  // two names joins them, so "1" and "x" give "1x".
  Lines l = Out("FOR(%a IN \"/N " + (tmp / "o/*") + "\"){ FOR(%b IN \"/N " + (tmp / "i/*") + "\"){ ECHO %a + %b; } }");
  EXPECT_EQ(l, (Lines{E("%a + %b = 1x"), E("%a + %b = 1y"), E("%a + %b = 2x"), E("%a + %b = 2y")}));
}

TEST_F(LanguageTest, FunctionsOnRealFiles) {
  std::string f = tmp.Write("w/file.txt", "x");
  tmp.MakeDir("w/sub");
  // EXISTS is expected to give 1 for a file or a matching pattern, 2 for a folder and 0 when
  // nothing is found.
  EXPECT_EQ(Eval("EXISTS(\"" + f + "\")").number, 1);
  EXPECT_EQ(Eval("EXISTS(\"" + (tmp / "w/sub") + "\")").number, 2);
  EXPECT_EQ(Eval("EXISTS(\"" + (tmp / "w/*.txt") + "\")").number, 1);
  EXPECT_EQ(Eval("EXISTS(\"" + (tmp / "w/*.doc") + "\")").number, 0);
  EXPECT_EQ(Eval("EXISTS(\"" + (tmp / "w/missing") + "\")").number, 0);
  std::string ro = tmp.MakeDir("w/ro");
  qplat::SetMode(ro, 0555);
  // A folder with mode 0555 is expected to give 1, not the 2 of a writable folder.
  EXPECT_EQ(Eval("EXISTS(\"" + ro + "\")").number, 1);
  // Mode 0755 is restored after the check.
  qplat::SetMode(ro, 0755);
  // ISDIR of a folder is expected to give 16, not just any nonzero value.
  EXPECT_EQ(Eval("ISDIR(\"" + (tmp / "w/sub") + "\")").number, 16);
  // RECENT: the newest match, as a full path.
  std::string older = tmp.Write("logs/a.txt", "1");
  std::string newer = tmp.Write("logs/b.txt", "1");
  // Setting far-apart modification times makes "newest" clear-cut, whatever the timing of the two
  // writes.
  SetMtime(older, 1000000);
  SetMtime(newer, 2000000);
  interp->Execute("%p = \"" + (tmp / "logs/*.txt") + "\";", 0);
  // RECENT returns the full path of the newest match, not just its name.
  EXPECT_EQ(Eval("RECENT(%p)").text, newer);
}

TEST_F(LanguageTest, NearLooksDownThenUp) {
  tmp.Write("top/a/deep/target.cfg", "1");
  tmp.MakeDir("top/b");
  // Own folder first, then one level down in each subfolder, then one level up.
  EXPECT_EQ(Eval("NEAR(\"" + (tmp / "top/a/deep/*.cfg") + "\")").text, "target.cfg");
  EXPECT_EQ(Eval("NEAR(\"" + (tmp / "top/a/*.cfg") + "\")").text, "target.cfg");
  // Then one level up, and so on: from top/b the search reaches top/a/deep no more (two levels
  // down from top), and a name found nowhere ends at the root with no value.
  EXPECT_EQ(Eval("NEAR(\"" + (tmp / "top/b/*.quillet-near-none") + "\")").kind, kTkNone);
  EXPECT_EQ(Eval("NEAR(\"" + (tmp / "top/b/nothing/*.cfg") + "\")").kind, kTkNone);
  // A search that climbs to the root ends there with no value.
  EXPECT_EQ(Eval("NEAR(\"/quillet-no-such-name-*.zz\")").kind, kTkNone);
}

TEST_F(LanguageTest, DateUsesTheClock) {
  // The fixed clock makes DATE repeatable. Here %Y%m%d gives 20240131, and %j gives the day of the
  // year, 031 for 31 January.
  qplat::SetFixedClock(qplat::FromLocalTime(qplat::SLocalTime{2024, 1, 31, 12, 0, 0, 3}));
  EXPECT_EQ(Eval("DATE(\".BAK%Y%m%d\")").text, ".BAK20240131");
  EXPECT_EQ(Eval("DATE()").text, "2024-01-31");
  EXPECT_EQ(Eval("DATE(\"%j\")").text, "031");
  // The fixed clock is cleared so later tests read the real time.
  qplat::SetFixedClock(std::nullopt);
}

TEST_F(LanguageTest, FolderStatementsGoToPanes) {
  std::string t = tmp.MakeDir("Temp");
  // With the right pane active, a bare folder path goes to the right pane with a trailing slash.
  // "/.." goes to the parent folder.
  sink.active = kPaneRight;
  EXPECT_EQ(Out(t), (Lines{E("Right directory go to \"" + t + "/\"")}));
  EXPECT_EQ(Out(t + "/.."), (Lines{E("Right directory go to \"" + tmp.path() + "/\"")}));
  interp->Execute("%MYDOCUMENTS = \"" + t + "\";", 0);
  interp->TakeOutput();
  // "L1" sends the folder to the left pane even though the right one is active. As the third
  // folder request, it lands in sink.shown[2].
  EXPECT_EQ(Out("L1 %MYDOCUMENTS"), (Lines{E("Left directory go to \"" + t + "/\"")}));
  ASSERT_EQ(sink.shown.size(), 3u);
  EXPECT_EQ(sink.shown[2], (std::pair<int, std::string>{kPaneLeft, t + "/"}));
}

TEST_F(LanguageTest, OtherStatementsOpenOrStart) {
  std::string f = tmp.Write("doc.txt", "x");
  // A file path that is not a folder is handed to the opener, and its path is echoed.
  EXPECT_EQ(Out(f), (Lines{E(f)}));
  EXPECT_EQ(opened, (Lines{f}));
  openResult = 2;
  // With the opener returning 2, the statement fails and shows the platform text for error 2 as
  // its message.
  EXPECT_EQ(Out("no-such-program --flag"), (Lines{"   -> Fail!", Err(qplat::ErrorText(2))}));
  // Here the test expects two failure reports for the one program name: the first under a plain
  // prefix and the second with a leading space.
  EXPECT_EQ(Out("ECHO 1; no-such-program"), (Lines{E("1"), E("no-such-program -> Fail!"), Err(qplat::ErrorText(2)),
                                                   E(" no-such-program -> Fail!"), Err(qplat::ErrorText(2))}));
  EXPECT_EQ(lastStatus, -1);
}

TEST_F(LanguageTest, InterruptStopsBeforeTheNextStatement) {
  // An interrupt set before Execute stops the first statement. The flag stays set until
  // ResetInterrupt, after which the same text runs fully.
  interp->Interrupt();
  Lines l = Out("ECHO 1; ECHO 2;");
  EXPECT_EQ(l, (Lines{E("ECHO 1 -> Fail!"), Err("the command was interrupted. ")}));
  interp->ResetInterrupt();
  EXPECT_EQ(Out("ECHO 1; ECHO 2;"), (Lines{E("1"), E("2")}));
}

TEST_F(LanguageTest, StatementBudgetEndsEndlessLoops) {
  interp->SetStatementBudget(500);
  // An empty statement and an empty block also use up the budget of 500, so each endless loop ends
  // with the budget error and status -1.
  for (const char* text : {"FOR(;;){ %x = 1; }", "FOR(;;){ ; }", "FOR(;;){  }"}) {
    Lines l = Out(text);
    ASSERT_FALSE(l.empty()) << text;
    EXPECT_EQ(l.back(), Err("the command ran too many statements. ")) << text;
    EXPECT_EQ(lastStatus, -1) << text;
    // Each text starts after ResetInterrupt, as is done after an interrupt.
    interp->ResetInterrupt();
  }
}

TEST_F(LanguageTest, SleepWakesOnInterrupt) {
  // The second thread interrupts the interpreter after 50 ms, while it is inside SLEEP 60000.
  std::thread t([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    interp->Interrupt();
  });
  auto start = std::chrono::steady_clock::now();
  Out("SLEEP 60000; ECHO after;");
  t.join();
  // Finishing in under 10 seconds shows SLEEP woke on the interrupt instead of waiting out the
  // minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(LanguageTest, RecursiveBatchCommandEndsDefinitely) {
  // LOOP expands to itself. The expected result is the nesting error line among the output, with
  // an overall status of 0.
  interp->SetAlias(std::string("LOOP"), std::string("LOOP;"));
  Lines l = Out("LOOP");
  EXPECT_NE(std::find(l.begin(), l.end(), Err("the commands are nested too deeply. ")), l.end());
  EXPECT_EQ(lastStatus, 0);
}

}  // namespace
}  // namespace qtest

namespace qtest {
namespace {

// Joins the lines with newlines, so a failed check prints the whole output.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST_F(LanguageTest, ZipNeverPacksItsArchiveAndUnzipReportsEachEntrysOwnReason) {
  tmp.Write("f/a.txt", "a");
  tmp.Write("f/sub/b.txt", "b");
  const std::string zip = tmp / "f/x.zip";
  // The second run finds x.zip from the first run inside the folder being packed. No entry name
  // may contain x.zip, and the count stays 4.
  for (int run = 0; run < 2; ++run) {
    Lines l = Out("ZIP " + (tmp / "f") + " " + zip);
    EXPECT_EQ(lastStatus, 0) << Joined(l);
  }
  CZipReader r;
  ASSERT_EQ(r.Open(zip), kZipOk);
  for (const auto& e : r.Entries()) EXPECT_EQ(e.name.find("x.zip"), std::string::npos) << e.name;
  EXPECT_EQ(r.Count(), 4);

  // One entry meets a file where its folder should be: the others still come out, and the
  // command fails with that entry's reason and the count.
  tmp.Write("out/f/sub", "in the way");
  Lines l = Out("UNZIP " + zip + " " + (tmp / "out"));
  const std::string all = Joined(l);
  EXPECT_EQ(lastStatus, kStFailed) << all;
  EXPECT_NE(all.find("-> Fail!"), std::string::npos) << all;
  EXPECT_NE(all.find("2 of 4 entries failed"), std::string::npos) << all;  // the folder and the file in it
  EXPECT_NE(all.find("in the way"), std::string::npos) << all;
  EXPECT_EQ(all.find("too large"), std::string::npos) << all;
  EXPECT_EQ(tmp.Read("out/f/a.txt"), "a");
}

}  // namespace
}  // namespace qtest
