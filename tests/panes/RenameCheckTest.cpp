#include <gtest/gtest.h>
#include <unistd.h>

#include "panes/RenameCheck.h"
#include "support/TempDir.h"

// Names the in-place editor must refuse, and the ones it lets through.
TEST(RenameCheck, RefusesDotsSlashesAndTakenNames) {
  qtest::TempDir d;
  d.Write("f/a.txt", "a");
  d.Write("f/b.txt", "b");
  ASSERT_EQ(symlink("nowhere", (d / "f/dangling").c_str()), 0);
  const std::string f = d / "f";
  struct {
    const char* name;
    bool refused;
  } const cases[] = {
      {"c.txt", false}, {"A.TXT", false}, {"b.txt", true}, {"dangling", true}, {".", true},
      {"..", true},     {"x/y", true},    {"/", true},     {"", true},         {"..hidden", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!panes::RenameProblem(f, "a.txt", c.name).empty(), c.refused) << c.name;
  EXPECT_NE(panes::RenameProblem(f, "a.txt", "b.txt").find("already exists"), std::string::npos);
}
