#pragma once
// "Copy to PC" (Fast Restore): the transfer sets found on the selected drive, their files with
// the place on this computer each came from and which side is newer, and "Restore". Rows a
// drive could use against this computer (hidden places, places outside the home or behind a
// link, places this computer never recorded) are marked and start unticked.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "copyengine/CCopyResults.h"
#include "copyengine/CThread.h"
#include "copyengine/ICopySink.h"
#include "transfer/CRestorePlan.h"

class CKORDEXDoc;
class QComboBox;
class QLabel;
class CCopyAskDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CCopyToPCView : public QWidget {
  Q_OBJECT
 public:
  // start: where the sets are looked for (the drive bar's selected root); home: this user's home.
  CCopyToPCView(CKORDEXDoc* doc, const QString& start, const QString& home, QWidget* parent = nullptr);
  ~CCopyToPCView() override;

  // Reads the set chosen in the combo box into the list.
  void LoadSet(int index, const QString& password = QString());
  // "Sellect Newer": ticks every row that may be ticked in bulk, then unticks all.
  void SelectNewer();
  // Copies the ticked rows back (after checking them against the manifest).
  void Restore();
  // "Copy Newer" (command 1030): ticks exactly the rows whose place here is missing or older
  // than the drive's copy (never a guarded or damaged row) and restores them.
  void CopyNewer();
  bool Running() const { return m_Worker != nullptr || m_Checking.load(); }

  QComboBox* Sets() const { return m_Sets; }
  QTreeWidget* List() const { return m_List; }
  QPushButton* SelectButton() const { return m_Select; }
  QPushButton* RestoreButton() const { return m_Restore; }
  QPushButton* CopyNewerButton() const { return m_CopyNewer; }
  QLabel* StatusLabel() const { return m_Status; }
  qtransfer::CRestorePlan& Plan() { return m_Plan; }
  // The decision dialog of the restore's failures while it is open, else null.
  CCopyAskDialog* DecisionDialog() const;

 signals:
  void RestoreFinished();

 private:
  void FillRows();
  void ReadTicks();
  void StartWorker();
  void OnWorkerEvent(int code, int row, SCopyResult* r);
  void AddDecision(SCopyResult* r);
  void Finished();
  // "Restore ended: …" with the rows restored, failed (refused damaged copies too) and left.
  QString EndText();

  friend class CRestoreSink;
  CKORDEXDoc* m_Doc;
  QString m_Home;
  std::vector<qtransfer::STransferSet> m_SetList;
  qtransfer::CRestorePlan m_Plan;
  QComboBox* m_Sets = nullptr;
  QTreeWidget* m_List = nullptr;
  QPushButton* m_Select = nullptr;
  QPushButton* m_Restore = nullptr;
  QPushButton* m_CopyNewer = nullptr;
  QLabel* m_Status = nullptr;
  QString m_Password;
  bool m_Filling = false;
  std::unique_ptr<ICopySink> m_Sink;
  std::unique_ptr<CCopyResults> m_Results;
  std::unique_ptr<CThread> m_Worker;
  std::thread m_Checker;
  std::atomic<bool> m_Checking{false};
  std::atomic<bool> m_Stop{false};
  QPointer<CCopyAskDialog> m_Decision;
  enum EOutcome { kRestored = 1, kFailed, kLeft };
  QHash<QTreeWidgetItem*, int> m_Outcome;  // what the restore did with each row
};
