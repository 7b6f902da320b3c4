// Batch commands: the file, the built-in scripts, definitions and parameter binding.
#include "LanguageFixture.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace qtest {
namespace {

using namespace qlang;
using Lines = std::vector<std::string>;

class AliasTest : public LanguageTest {
 protected:
  std::string AliasFile() { return doc->m_AliasFilePath; }
};

TEST_F(AliasTest, BuiltInsOnlyWithoutFileAndSavedWithCrCrLf) {
  auto table = interp->Aliases();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.begin()->first, "BACKUP");
  EXPECT_EQ(table["MYDOC"], "L1 %MYDOCUMENTS; R1 %MYPICTURES;");
  EXPECT_FALSE(qplat::Exists(AliasFile()));
  EXPECT_EQ(interp->SetAlias(std::nullopt, std::string("HOME /home/me")), 4);
  std::string data = ReadFile(AliasFile());
  EXPECT_EQ(data.substr(0, 13), "BACKUP\r\r\n%D1 ");
  EXPECT_NE(data.find("HOME\r\r\n/home/me\r\r\n"), std::string::npos);
  // Read back the same by a new interpreter.
  NewInterpreter();
  EXPECT_EQ(interp->Aliases().size(), table.size() + 1);
  EXPECT_EQ(interp->Aliases().at("HOME"), "/home/me");
}

TEST_F(AliasTest, FileLineEndsAndOddLines) {
  struct {
    const char* data;
    Lines names;
  } cases[] = {
      {"A\r\r\nECHO a;\r\r\nB\r\r\nECHO b;\r\r\n", {"A", "B"}},
      {"A\r\nECHO a;\r\nB\r\nECHO b;\r\n", {"A", "B"}},
      {"A\nECHO a;\nB\nECHO b;", {"A", "B"}},
      {"A\nECHO a;\nA\nECHO second;\nLONELY\n", {"A"}},
      {"\nECHO nameless;\nC\nECHO c;\n", {"C"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteFile(AliasFile(), c.data);
    NewInterpreter();
    Lines names;
    for (const auto& [name, script] : interp->Aliases())
      if (name != "BACKUP" && name != "MYDOC" && name != "ZIPBACKUP") names.push_back(name);
    EXPECT_EQ(names, c.names) << c.data;
  }
  WriteFile(AliasFile(), "A\r\nECHO a;\r\nA\r\nECHO second;\r\n");
  NewInterpreter();
  EXPECT_EQ(interp->Aliases().at("A"), "ECHO a;");  // the first occurrence wins
}

TEST_F(AliasTest, UserDefinedBackupReplacesBuiltIn) {
  WriteFile(AliasFile(), "BACKUP\r\nECHO mine;\r\n");
  NewInterpreter();
  EXPECT_EQ(Out("BACKUP x"), (Lines{E("BACKUP   ECHO mine;"), E("mine")}));
}

TEST_F(AliasTest, DefineAndRemove) {
  std::string home = tmp.MakeDir("home");
  EXPECT_EQ(interp->SetAlias(std::nullopt, "HOME " + home), 4);
  EXPECT_EQ(Out("HOME"), (Lines{E("HOME   " + home), E("Left directory go to \"" + home + "/\"")}));
  EXPECT_EQ(interp->SetAlias(std::nullopt, std::string("HOME")), 3);
  EXPECT_EQ(interp->Aliases().count("HOME"), 0u);
  EXPECT_EQ(interp->SetAlias(std::string("NOPE"), std::nullopt), -1);
  EXPECT_EQ(interp->SetAlias(std::nullopt, std::nullopt), -1);
  // A script is kept on one line of the file.
  interp->SetAlias(std::string("ML"), std::string("ECHO 1;\nECHO 2;"));
  NewInterpreter();
  EXPECT_EQ(interp->Aliases().at("ML"), "ECHO 1; ECHO 2;");
}

TEST_F(AliasTest, AliasNameHidesCommandWordOfSameCase) {
  interp->SetAlias(std::string("COPY"), std::string("ECHO hidden;"));
  EXPECT_EQ(Out("COPY a b"), (Lines{E("COPY   ECHO hidden;"), E("hidden")}));
}

TEST_F(AliasTest, ParameterBinding) {
  interp->SetAlias(std::string("SHOW"), std::string("ECHO %1; ECHO %2; ECHO %3;"));
  // Quoted arguments keep their blanks; numbers bind as numbers; one more parameter is NULL.
  EXPECT_EQ(Out("SHOW \"a b\" 42"),
            (Lines{E("SHOW   ECHO %1; ECHO %2; ECHO %3;"), E("%1 = a b"), E("%2 = 42"), E("%3 = NULL")}));
  // Parameters are ordinary variables: higher ones keep earlier values.
  interp->Execute("%4 = \"old\";", 0);
  interp->TakeOutput();
  Out("SHOW x");
  EXPECT_EQ(Var("%1"), "s:x");
  EXPECT_EQ(Var("%2"), "NULL");
  EXPECT_EQ(Var("%4"), "s:old");
  // A variable as argument binds its value, which is not in the statement: then NULL.
  interp->Execute("%D1 = \"zz\";", 0);
  interp->TakeOutput();
  Out("SHOW %D1");
  EXPECT_EQ(Var("%1"), "NULL");
  // An argument that is no valid expression does not keep the value of the earlier call.
  Out("SHOW first");
  Out("SHOW -x");
  EXPECT_EQ(Var("%1"), "NULL");
  // Paths with dashes bind whole.
  Out("SHOW /tmp/my-file.txt /other");
  EXPECT_EQ(Var("%1"), "s:/tmp/my-file.txt");
  EXPECT_EQ(Var("%2"), "s:/other");
}

TEST_F(AliasTest, BatchCommandInsideLoopKeepsTheLoop) {
  interp->SetAlias(std::string("ADD"), std::string("%sum += %1;"));
  EXPECT_EQ(Out("%sum = 0; %i = 0; FOR(;%i < 4; %i++){ ADD 5; } ECHO %sum;").back(), E("%sum = 20"));
}

TEST_F(AliasTest, BackupCopiesWithDatedCounterNames) {
  qplat::SetFixedClock(qplat::FromLocalTime(qplat::SLocalTime{2024, 1, 31, 10, 0, 0, 3}));
  std::string a = tmp.Write("docs/a.txt", "content");
  std::string safe = tmp.MakeDir("safe");
  Out("BACKUP " + a);
  EXPECT_EQ(ReadFile(a + ".BAK20240131"), "content");
  Out("BACKUP " + a);
  EXPECT_EQ(ReadFile(a + ".BAK20240131_01"), "content");
  Lines third = Out("BACKUP " + a);
  EXPECT_EQ(ReadFile(a + ".BAK20240131_02"), "content");
  EXPECT_EQ(third.back(), E("COPY " + a + " " + a + ".BAK20240131_02 -> Completed."));
  Out("BACKUP " + a + " " + safe);
  EXPECT_EQ(ReadFile(safe + "/a.txt.BAK20240131"), "content");
  qplat::SetFixedClock(std::nullopt);
}

}  // namespace
}  // namespace qtest
