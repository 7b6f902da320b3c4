#pragma once
// The application object: owns the one document, reads the command line and tells the
// main frame what to do at start-up. It holds no window itself; the main frame
// implements IStartupFrame and is handed in by the windowed start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/CKORDEXDoc.h"
#include "document/IMessageSink.h"
#include "panes/PaneConstants.h"

// What start-up asks of the main frame.
class IStartupFrame {
 public:
  virtual ~IStartupFrame() = default;
  // After the start, collects the clipboard's files (show false) or shows them in a pane.
  virtual void PostClipboardFiles(bool show) = 0;
  // Posts command 59420 (toggle the drive bar).
  virtual void PostCommand(unsigned command) = 0;
  // Shows a folder in a pane.
  virtual void NavigatePane(panes::EPane pane, const std::string& folder) = 0;
  virtual void ShowMainWindow(const std::string& title) = 0;
  // Appends a marked directory to the "&Marked Directorys" sub-menu.
  virtual void AppendMarkedDirectory(unsigned command, const std::string& folder) = 0;
};

// The switches found on the command line.
struct SCommandLine {
  bool m_Collect = false;  // "/a"
  bool m_Show = false;     // "/o"
  std::vector<std::string> m_Other;
};

class CKORDEXApp {
 public:
  CKORDEXApp();
  ~CKORDEXApp();
  CKORDEXApp(const CKORDEXApp&) = delete;
  CKORDEXApp& operator=(const CKORDEXApp&) = delete;

  // The application object of the process, or null.
  static CKORDEXApp* Instance();

  // "/a" and "/o" count only as whole arguments: on this platform a path such as
  // /home/alice holds "/a" and must not trigger anything.
  static SCommandLine ParseCommandLine(const std::vector<std::string>& args);

  // Creates the document (which creates the data folder) and reads the store.
  // An empty data folder argument means the program's data folder.
  CKORDEXDoc& CreateDocument(const std::string& dataFolder = std::string());
  // The start-up requests once the main frame exists (the command-line switches, the
  // drive bar, the two panes' folders, showing the window, the marked directories).
  void StartFrame(IStartupFrame& frame, const SCommandLine& commandLine);
  // Saves the store as the main window closes.
  void SaveOnClose();
  int ExitInstance();

  // Idle processing; `frameworkMore` is the framework's own answer. True asks for more idle time.
  bool OnIdle(long count, bool frameworkMore);

  CKORDEXDoc* Document() const { return m_pDoc; }

  CKORDEXDoc* m_pDoc = nullptr;
  std::int32_t m_IdleCount = 0;
  std::int32_t m_IdleState = 0;
  IMessageSink* m_pDriveBar = nullptr;
  std::int32_t m_NewerSystem = 1;

 private:
  std::unique_ptr<CKORDEXDoc> m_Document;
};
