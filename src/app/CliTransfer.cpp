// quillet --transfer [--zip] [--password-file FILE] [--verify] DESTINATION SOURCE...
// The one-key transfer without the window: the sources are carried into DESTINATION (a
// folder, or with --zip an archive) with the transfer log, the drive is flushed, the hash
// manifest written and, with --verify, everything read back from the device and checked.
// Items that cannot be copied are left (never replaced) and counted; the exit status is 0
// only when everything was written (and verified).
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/CliVerbs.h"
#include "copyengine/SCopyResult.h"
#include "document/CKORDEXDoc.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "transfer/CLeaveFailures.h"
#include "transfer/CTransferSequence.h"

namespace {

class CConsoleReport : public qtransfer::ITransferReport {
 public:
  void OnStep(int, bool) override {}
  void OnStage(const std::string&) override {}
  void OnVerifyFailed(const std::string&, const std::string& target, const std::string& why) override {
    std::fprintf(stderr, "%s: %s\n", target.c_str(), why.c_str());
  }
  void OnFinished(const qtransfer::STransferSummary& s) override {
    std::lock_guard lock(m_Lock);
    m_Summary = s;
    m_Done = true;
    m_Cv.notify_all();
  }
  qtransfer::STransferSummary Wait() {
    std::unique_lock lock(m_Lock);
    m_Cv.wait(lock, [this] { return m_Done; });
    return m_Summary;
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  bool m_Done = false;
  qtransfer::STransferSummary m_Summary;
};

int RunTransfer(const std::vector<std::string>& args) {
  qtransfer::STransferOptions options;
  std::string password, destination;
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--zip") options.zip = true;
    else if (a == "--verify") options.verify = true;
    else if (a == "--password-file" && i + 1 < args.size()) {
      // the password is read from a file, never from the command line where others see it
      if (qplat::ReadWholeFile(args[++i], password, 4096) != 0) {
        std::fprintf(stderr, "cannot read the password file\n");
        return 2;
      }
      while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
      options.encrypt = !password.empty();
    } else if (destination.empty()) destination = a;
    else sources.push_back(a);
  }
  if (destination.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: quillet --transfer [--zip] [--password-file FILE] [--verify] DESTINATION SOURCE...\n");
    return 2;
  }
  CKORDEXDoc doc(std::string{});
  for (const std::string& s : sources) {
    qplat::SFileData d;
    const std::string path = qplat::CanonicalPath(s);
    if (path.empty() || qplat::GetFileData(path, d) != 0) {
      std::fprintf(stderr, "%s: no such file\n", s.c_str());
      return 2;
    }
    auto r = std::make_unique<CFileInfo>();
    r->SetFindData(d);
    r->m_Path = path;
    r->m_Listed = 1;
    doc.m_Results.push_back(std::move(r));
  }
  doc.m_ResultCount = std::int32_t(doc.m_Results.size());
  auto drives = qplat::CreateDriveFacility();
  qplat::SDriveInfo drive;
  drive.root = qplat::ParentOf(destination);
  CConsoleReport report;
  qtransfer::CTransferSequence seq(doc, *drives, report);
  // nobody to ask: whatever could not be copied is left as it is
  qtransfer::CLeaveFailures view;
  view.worker = [&seq] { return seq.Worker(); };
  view.onFailed = [](const SCopyResult& r) {
    std::fprintf(stderr, "%s: %s\n", r.m_Item ? r.m_Item->m_Path.c_str() : "?", r.m_Message.c_str());
  };
  if (seq.Start(options, drive, destination, password, &view) != 1) {
    std::fprintf(stderr, "the transfer could not be started\n");
    return 1;
  }
  password.assign(password.size(), '\0');
  const qtransfer::STransferSummary s = report.Wait();
  seq.Wait();
  std::printf("%s\n", s.text.c_str());
  return s.text == "Copy completed" ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--transfer", "--transfer [--zip] [--password-file F] [--verify] DEST SOURCE...",
                 "carry files to a drive as the drive bar does (flush, manifest, Verify)", &RunTransfer);
