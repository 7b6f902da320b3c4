#include <gtest/gtest.h>
#include <unistd.h>

#include "panes/RenameCheck.h"
#include "support/ExfatVolume.h"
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
  for (const auto& c : cases) EXPECT_EQ(!panes::RenameProblem(f, "a.txt", c.name).empty(), c.refused) << c.name;
  EXPECT_NE(panes::RenameProblem(f, "a.txt", "b.txt").find("already exists"), std::string::npos);
}

// On a volume that ignores case, another case of the item's own name is no collision, and a
// name another item holds in any case still is.
TEST(RenameCheck, AnotherCaseOfTheOwnNameOnAVolumeIgnoringCase) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  qtest::WriteFile(vol.Path() + "/photo.JPG", "p");
  qtest::WriteFile(vol.Path() + "/other.txt", "o");
  EXPECT_EQ(panes::RenameProblem(vol.Path(), "photo.JPG", "photo.jpg"), "");
  EXPECT_NE(panes::RenameProblem(vol.Path(), "photo.JPG", "OTHER.TXT"), "");
}
