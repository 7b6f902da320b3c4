#pragma once
// "Copy to Mobile Storage": the collected files a one-key transfer carries to the drive, with
// each file's state, the file in hand and two progress bars, "Back" to the collect view, and
// Verify's findings. The worker's reports arrive on its thread and are queued to this one.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

#include "copyengine/ICopySink.h"
#include "transfer/CPreflight.h"
#include "transfer/CTransferSequence.h"

#include "transfer/ui/CUSBControl.h"
class QLabel;
class CCopyAskDialog;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class CTransferProgress;

// Its ICopySink side is called on the window's thread (the bar queues the worker's reports).
class CCopyToUSBView : public QWidget, public ICopySink {
  Q_OBJECT
 public:
  explicit CCopyToUSBView(CUSBControl* bar, QWidget* parent = nullptr);
  ~CCopyToUSBView() override;

  // One row per listed result: its path, the destination, an empty state.
  void FillList();
  // Problems found before anything was written, shown in the rows' state column.
  void ShowProblems(const std::vector<qtransfer::SPreflightProblem>& problems);
  void OnVerifyFailed(const QString& source, const QString& target, const QString& why);
  void OnStage(const QString& text);
  void OnFinished(const qtransfer::STransferSummary& summary);
  // What the end of a transfer says, in the caption and in the status bar.
  static QString EndText(const qtransfer::STransferSummary& summary);

  QTreeWidget* List() const { return m_List; }
  QString Caption() const { return m_Caption; }
  QToolButton* BackButton() const { return m_Back; }
  QToolButton* CloseButton() const { return m_Close; }
  // The decision dialog of the worker's failures while it is open, else null.
  CCopyAskDialog* DecisionDialog() const;
  // Row whose source is the path, or null.
  QTreeWidgetItem* RowOf(const QString& source) const;
  // "Back": the collect view comes again with its results.
  void Back();
  // Close: asks first while a transfer runs, then the explorer pane comes.
  void CloseView();

  // ICopySink
  void OnResult(SCopyResult* result) override;
  void OnItemStatus(int code, CFileInfo* item) override;
  void OnThreadStatus(int code, int kind) override;
  void OnCopyProgress(std::uint64_t bytes) override;
  void OnFileSize(std::uint64_t size) override;
  void OnWaiting(int kind) override;

 private:
  void UpdateRow(int kind, int state, CFileInfo* item);
  void HandleResult(SCopyResult* r);
  void AddDecision(SCopyResult* r);
  void SetCaption(const QString& text);

  QPointer<CUSBControl> m_Bar;
  QTreeWidget* m_List = nullptr;
  QLabel* m_CaptionLabel = nullptr;
  CTransferProgress* m_Progress = nullptr;
  QToolButton* m_Back = nullptr;
  QToolButton* m_Close = nullptr;
  QString m_Caption;
  std::uint64_t m_FileSize = 0, m_FileDone = 0, m_FilesDone = 0, m_ToCopy = 0;
  QPointer<CCopyAskDialog> m_Decision;
};
