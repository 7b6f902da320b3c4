// Hostile bytes as a zip archive: open, list, find, test and extract every entry into a
// scratch folder. Nothing may crash, leak or be written outside the folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "copyengine/CZipReader.h"

namespace {

class CFixedPassword : public IArchiveCallback {
 public:
  int asked = 0;
  bool AskPassword(const std::string&, std::string& password) override {
    if (++asked > 2) return false;
    password = "pw";
    return true;
  }
};

struct SScratch {
  std::string folder, archive, outside;
  SScratch() {
    char tmpl[] = "/tmp/fuzz-archive-XXXXXX";
    std::string root = mkdtemp(tmpl);
    outside = root;
    folder = root + "/target";
    archive = root + "/input.zip";
    std::filesystem::create_directory(folder);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SScratch scratch;
  std::FILE* f = std::fopen(scratch.archive.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  CZipReader reader;
  CFixedPassword answers;
  reader.SetCallback(&answers);
  if (reader.Open(scratch.archive) == kZipOk) {
    std::int64_t n = reader.Count();
    for (std::int64_t i = 0; i < n && i < 64; ++i) {
      SZipEntry e;
      reader.GetEntry(i, e);
      reader.FindEntry(e.name);
      std::string out;
      reader.ExtractToMemory(i, out, 1u << 20);
      // Up to a few MiB, so that large entries take the way into the mapped file.
      if (e.size <= (4u << 20)) reader.ExtractToFolder(i, scratch.folder, true);
    }
  }
  // Everything written must stay inside the target folder.
  for (auto& entry : std::filesystem::directory_iterator(scratch.outside)) {
    std::string name = entry.path().filename().string();
    if (name != "target" && name != "input.zip") std::abort();
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch.folder, ec);
  std::filesystem::create_directory(scratch.folder, ec);
  return 0;
}
