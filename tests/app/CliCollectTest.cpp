// "quillet --collect --json" over a fake home: the recent list yields what its time window
// selects, and the store is left untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace {

// Wraps a string in single quotes for the shell, writing each embedded quote as '\''; for example,
// it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Formats a time as UTC in ISO 8601 form with a trailing Z.
std::string IsoUtc(std::time_t t) {
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[40];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

TEST(CliCollect, RecentListGivesTheFilesOfItsWindow) {
  qtest::TempDir dir;
  const std::time_t now = std::time(nullptr);
  // One file is an hour old and one is five days old, so a window between the two selects only the
  // fresh one.
  const std::time_t fresh = now - 3600, stale = now - 5 * 86400;
  std::string a = dir.Write("home/docs/fresh.txt", "fresh");
  std::string b = dir.Write("home/docs/stale.txt", "stale");
  qtest::SetMtime(a, fresh);
  qtest::SetMtime(b, stale);
  // A recently-used list in XBEL form that names both files, each with its own times.
  std::string xbel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
  for (auto [path, t] : {std::pair{a, fresh}, std::pair{b, stale}})
    xbel += "  <bookmark href=\"" + qplat::PathToFileUrl(path) + "\" added=\"" + IsoUtc(t) + "\" modified=\"" +
            IsoUtc(t) + "\" visited=\"" + IsoUtc(t) + "\"/>\n";
  xbel += "</xbel>\n";
  dir.Write("home/.local/share/recently-used.xbel", xbel);
  dir.MakeDir("home/.config");

  // HOME and the XDG folders point into the temporary folder; stderr is discarded so that the
  // output parses as JSON.
  std::string cmd = "HOME=" + Quote(dir / "home") + " XDG_DATA_HOME=" + Quote(dir / "home/.local/share") +
                    " XDG_CONFIG_HOME=" + Quote(dir / "home/.config") + " " + Quote(QUILLET_BINARY) +
                    " --collect --json 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out;

  nlohmann::json j = nlohmann::json::parse(out);
  std::vector<std::string> recent;
  for (auto& g : j["groups"])
    if (g["key"] == "Recent Fields")
      for (auto& f : g["folders"])
        for (auto& file : f["files"]) recent.push_back(file["path"]);
  EXPECT_EQ(recent, std::vector<std::string>{a});
  // No store file may appear under the fake data folder after collecting.
  EXPECT_FALSE(qplat::Exists(dir / "home/.local/share/Quillet/data.sur"));
}

}  // namespace
