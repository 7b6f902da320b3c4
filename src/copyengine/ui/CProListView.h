#pragma once
// The common base of the views that list items with a state column and act on them (the
// undo view and the transfer views): three buttons above a list, the lists a copy worker
// fills, the decision dialog of the worker's failures, and a status line with the bytes
// done, the speed and the time left while a worker runs. Shown in place of a file pane.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "copyengine/CCopyResults.h"

class CCopyAskDialog;
class CCopySinkAdapter;
class CFileInfo;
class CKORDEXDoc;
class CRoundButton;
class CThread;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct SCopyResult;

class CProListView : public QWidget {
  Q_OBJECT
 public:
  // Control and command numbers of the view.
  enum : int { kCmdAll = 117, kCmdSelect = 118, kCmdClose = 2, kListId = 152, kComboId = 1014 };
  static constexpr int kButtonWidth = 80;
  // Where a row keeps the path that activating it shows (else the first column's text).
  static constexpr int kPathRole = Qt::UserRole + 1;

  // name: "Undo" gives the buttons "Undo Select" and "Undo All". closeCommand: what the
  // close button asks of the main frame (0: nothing).
  CProListView(CKORDEXDoc* doc, const QString& name, int closeCommand, QWidget* parent = nullptr);
  ~CProListView() override;

  CKORDEXDoc* Doc() const { return m_Doc; }
  const QString& Name() const { return m_Name; }
  CRoundButton* SelectButton() const { return m_SelectButton; }
  QPushButton* AllButton() const { return m_AllButton; }
  CRoundButton* CloseButton() const { return m_CloseButton; }
  QTreeWidget* List() const { return m_List; }
  QLabel* StatusLine() const { return m_Status; }
  CCopyAskDialog* DecisionDialog() const;
  bool IsFinished() const { return m_Finished; }

  // ---- the worker ----
  CCopyResults& Results() { return *m_Results; }
  CCopySinkAdapter* Sink() const { return m_Sink; }
  CThread* Worker() const { return m_Worker.get(); }
  // Takes the worker, makes the view its sink and its result lists, and starts it.
  bool StartWorker(std::unique_ptr<CThread> worker);
  // Stops the worker and waits for its thread; reports still queued are dropped.
  void StopWorker();
  // Frees the result records and failed items (the worker has ended or been stopped).
  void ClearResults();
  // Bytes of the whole job, for the status line (taken from a copy worker when it starts).
  void SetTotalBytes(std::uint64_t total) { m_TotalBytes = total; }
  std::uint64_t BytesDone() const { return m_DoneBytes + m_CurrentBytes; }

  // ---- what the derived views override ----
  virtual void ActOnSelected();                     // 118
  virtual void ActOnAll();                          // 117
  virtual void CloseView();                         // 2
  virtual void ActivateRow(QTreeWidgetItem* item);  // the list's item-activated notice
  virtual QRect PlaceControl(int id, const QRect& client) const;
  virtual void FillList() {}
  virtual int ActOnRow(int row) {
    (void)row;
    return 0;
  }
  // Only the close button is left, reading "Finish".
  virtual void Finished();

 signals:
  // A command for the main frame (the close command).
  void FrameCommand(int id);
  // Show this path in the file pane.
  void ShowPath(const QString& path);

 protected:
  // The derived view's list (control 152); the view lays it out and routes its activation.
  void SetList(QTreeWidget* list);
  // Reports of the worker, on the user-interface thread.
  virtual void OnResult(SCopyResult* result);
  // A record that is not a new failure: its row's state column follows it.
  virtual void ShowResultState(SCopyResult* result) { (void)result; }
  virtual void OnItemStatus(int code, CFileInfo* item) {
    (void)code;
    (void)item;
  }
  virtual void OnThreadStatus(int code, int kind);
  // The decision dialog was answered: the records hold the decisions.
  virtual void OnDecisionsMade(int rows);
  void LayoutControls();
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void UpdateStatusLine();

  CKORDEXDoc* m_Doc;
  QString m_Name;
  int m_CloseCommand;
  CRoundButton* m_SelectButton;
  QPushButton* m_AllButton;
  CRoundButton* m_CloseButton;
  QTreeWidget* m_List = nullptr;
  QLabel* m_Status;
  bool m_Finished = false;

  std::unique_ptr<CCopyResults> m_Results;
  CCopySinkAdapter* m_Sink;
  std::unique_ptr<CThread> m_Worker;
  QPointer<CCopyAskDialog> m_Dialog;

  // status line: bytes of finished files plus the file in hand, sampled ten times a second
  std::uint64_t m_TotalBytes = 0;
  std::uint64_t m_DoneBytes = 0;
  std::uint64_t m_CurrentSize = 0;
  std::uint64_t m_CurrentBytes = 0;
  std::uint64_t m_LastBytes = 0;
  double m_Speed = 0;
  bool m_StatusDirty = false;
  QElapsedTimer m_Clock;
  qint64 m_LastSample = 0;
  QTimer m_StatusTimer;
};
