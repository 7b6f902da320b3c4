#pragma once
// The collect view of the left pane: the top bar above, the left bar of groups and the list of
// collected files side by side below. Its first showing starts a full collect run.
#include <QWidget>
#include <functional>

class CKORDEXDoc;
class CControlPanel;
class CCoLeft;
class CCoListView;
class CCoListCtrl;
class QSplitter;

// What the collect view asks of the window that holds it.
struct SCollectHost {
  std::function<void(const QString&)> m_Status;      // a text for the status bar
  std::function<void(const QString&)> m_ShowInPane;  // show a path in the explorer's right pane
  std::function<void(const QString&)> m_Open;        // open a file with its program
  std::function<void()> m_Close;                     // put the explorer back into the pane
  std::function<void()> m_CollectClipboard;          // collect the clipboard's files
  std::function<void()> m_FilesCopied;               // files were dragged out and copied
};

class CCollect : public QWidget {
  Q_OBJECT
 public:
  CCollect(CKORDEXDoc* doc, SCollectHost host, QWidget* parent = nullptr);
  ~CCollect() override;

  CControlPanel* TopBar() const { return m_TopBar; }
  CCoLeft* LeftBar() const { return m_LeftBar; }
  CCoListView* ListView() const { return m_ListView; }
  CCoListCtrl* List() const;

  // Whether the first showing starts a full run (set when the view is made).
  void SetAutoStart(bool on) { m_AutoStart = on; }
  // Adds files and folders the user brought in (the clipboard's files): a run going on is
  // stopped first so that it cannot empty the collection after them. The number added.
  int CollectPaths(const QStringList& paths);
  // The width the left bar takes by default: its captions and folder names in full, bounded
  // below by a readable minimum and above by a share of the view.
  int LeftBarWidth() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  CKORDEXDoc* m_Doc;
  SCollectHost m_Host;
  CControlPanel* m_TopBar;
  QSplitter* m_Splitter;
  CCoLeft* m_LeftBar;
  CCoListView* m_ListView;
  bool m_AutoStart = true;
  bool m_LeftBarMoved = false;  // the user placed the splitter: the left bar keeps its width
  bool m_FitPending = false;
  void FitLeftBar();
};
