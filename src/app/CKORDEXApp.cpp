/*
 * Registers the live application object, splits the command line into its two switches and other
 * arguments, creates the document, and turns its saved state into start-up calls on the frame.
 * StartFrame needs CreateDocument first.
 */
#include "app/CKORDEXApp.h"

#include <atomic>

#include "app/AppConstants.h"

using namespace qapp;

namespace {
std::atomic<CKORDEXApp*> g_App{nullptr};
}

CKORDEXApp::CKORDEXApp() { g_App.store(this); }

CKORDEXApp::~CKORDEXApp() {
  CKORDEXApp* self = this;
  // Clears the instance pointer only if it still points here, so a newer object's registration
  // survives.
  g_App.compare_exchange_strong(self, nullptr);
}

CKORDEXApp* CKORDEXApp::Instance() { return g_App.load(); }

SCommandLine CKORDEXApp::ParseCommandLine(const std::vector<std::string>& args) {
  SCommandLine cl;
  for (const std::string& a : args) {
    if (a == "/a") cl.m_Collect = true;
    else if (a == "/o") cl.m_Show = true;
    else cl.m_Other.push_back(a);
  }
  return cl;
}

CKORDEXDoc& CKORDEXApp::CreateDocument(const std::string& dataFolder) {
  m_Document = dataFolder.empty() ? std::make_unique<CKORDEXDoc>() : std::make_unique<CKORDEXDoc>(dataFolder);
  m_pDoc = m_Document.get();
  m_pDoc->OnNewDocument();
  return *m_pDoc;
}

void CKORDEXApp::StartFrame(IStartupFrame& frame, const SCommandLine& cl) {
  if (!m_pDoc) return;
  CKORDEXDoc& doc = *m_pDoc;
  if (cl.m_Collect) frame.PostClipboardFiles(false);
  else if (cl.m_Show) frame.PostClipboardFiles(true);
  std::string left, right;
  std::vector<std::string> marked;
  std::int32_t driveBar;
  {
    // Copies the shared fields under the lock, so the frame calls below run without holding it.
    std::lock_guard lock(doc.Lock());
    driveBar = doc.m_DriveBarState;
    left = doc.m_LeftPath;
    right = doc.m_RightPath;
    marked = doc.m_MarkedDirs;
  }
  if (driveBar != qdoc::kDriveBarShown) frame.PostCommand(kCmdToggleDriveBar);
  // With "/a" or "/o" the clipboard request takes the left pane; the right pane is still restored.
  if (!cl.m_Collect && !cl.m_Show && !left.empty()) frame.NavigatePane(panes::EPane::Left, left);
  if (!right.empty()) frame.NavigatePane(panes::EPane::Right, right);
  frame.ShowMainWindow("Quillet");
  // Marked directory i gets command 32813 + i; the third gets 32815.
  for (std::size_t i = 0; i < marked.size(); ++i)
    frame.AppendMarkedDirectory(kFirstMarkedDirCommand + static_cast<unsigned>(i), marked[i]);
}

void CKORDEXApp::SaveOnClose() {
  if (m_pDoc) m_pDoc->SaveModified();
}

int CKORDEXApp::ExitInstance() { return 0; }

// State 0 defers to the framework, and counts up to 100 ask for more idle time. Past that, state 1
// moves to state 2; state 2 posts an idle tick to the drive bar once m_IdleCount exceeds 1.
bool CKORDEXApp::OnIdle(long count, bool frameworkMore) {
  if (m_IdleState == 0) return frameworkMore;
  if (count <= kIdleCountThreshold) return true;
  if (m_IdleState == 1) {
    m_IdleState = 2;
    m_IdleCount = 0;
    return frameworkMore;
  }
  if (m_IdleState == 2) {
    if (m_IdleCount <= 1) return true;
    if (m_pDriveBar) m_pDriveBar->PostMessage(kMsgIdleTick, -1, 0);
    m_IdleCount = 0;
    return true;
  }
  m_IdleCount = 0;
  return frameworkMore;
}
