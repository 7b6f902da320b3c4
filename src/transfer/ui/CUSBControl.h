#pragma once
// The drive control bar: a button per removable drive (or "Folder" for the data folder), the
// selected drive's info and capacity bar, "Copy to" with its options ZIP, Encrypt, Verify and
// Safely Remove, "Safety Eject", and the notices of drives that come and go.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Drives.h"
#include "transfer/CDriveList.h"
#include "transfer/CPreflight.h"
#include "transfer/CTransferSequence.h"

class CKORDEXDoc;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class CCapacityBar;
class CCopySinkAdapter;
class CCopyToUSBView;
class CCopyToPCView;

// What the bar asks of the main window.
struct STransferHost {
  std::function<int(int mode)> setLeftView;                           // 1705
  std::function<void(const QString& path)> showPath;                  // 1695
  std::function<void(bool added, const QString& root)> driveChanged;  // volumes come and go
  std::function<void(const QString& root)> driveGoingAway;            // 1744: panes leave the drive
  std::function<void(const QString& text)> statusText;
};

class CUSBControl : public QWidget, private qtransfer::ITransferReport {
  Q_OBJECT
 public:
  // drives: the facility to use (null: this computer's).
  CUSBControl(CKORDEXDoc* doc, STransferHost host, QWidget* parent = nullptr,
              std::unique_ptr<qplat::IDriveFacility> drives = nullptr);
  ~CUSBControl() override;

  // The bar of the running program (the transfer views find it here), or null.
  static CUSBControl* Instance();

  CKORDEXDoc* Doc() const { return m_Doc; }
  qtransfer::CDriveList& DriveList() { return m_List; }
  qtransfer::CTransferSequence& Sequence() { return *m_Sequence; }
  qplat::IDriveFacility& Drives() { return *m_Drives; }
  // The root of the selected drive ("" when none).
  QString SelectedRoot() const;
  QString Destination() const { return m_Destination; }
  bool Busy() const { return m_Sequence->Running() || m_Preparing; }
  // The files are being checked before the transfer (on a thread of its own).
  bool Checking() const { return m_Checking; }
  // Stops the check before the transfer, or the transfer itself.
  void StopTransfer();
  QString InfoText() const;
  QString CapacityCaption() const;

  // Drive changes (the watch calls this; tests too).
  void Rescan();
  void UpdateDrives();
  bool SelectDrive(int index);
  void ShowDrive();
  void RefreshCapacity();

  // A drive is selected that can take a transfer and none is running.
  bool CanCopy() const;
  // "Copy to": runs the transfer sequence (asks the destination, checks, maybe the password).
  void CopyTo();
  // "Safety Eject": ejects the selected drive, or mounts it again when it is ejected.
  void SafetyEject();

  // The drive transfer view registers itself to receive the worker's reports.
  void SetTransferView(CCopyToUSBView* view);
  CCopyToUSBView* TransferView() const { return m_View; }

  // Options as the check boxes hold them.
  qtransfer::STransferOptions Options() const;
  void SetOptions(const qtransfer::STransferOptions& o);
  // The file holding the mount points declared removable (one a line).
  static QString DeclaredRootsFile(const CKORDEXDoc& doc);
  QToolButton* CopyButton() const { return m_CopyButton; }
  CCapacityBar* Capacity() const { return m_Capacity; }
  // The worker's reports, on this thread, in the order they were made.
  CCopySinkAdapter* Sink() const { return m_Sink; }
  QToolButton* EjectButton() const { return m_EjectButton; }
  QList<QToolButton*> DriveButtons() const { return m_DriveButtons; }
  // The step whose option is marked active (0 none), for the marks.
  int ActiveStep() const { return m_ActiveStep; }
  const qtransfer::STransferSummary& LastSummary() const { return m_Summary; }

  // Asks the main window for a left-pane view (1705) and to show a path (1695).
  Q_INVOKABLE void RequestView(int mode);
  Q_INVOKABLE void ShowPath(const QString& path);

 signals:
  void TransferFinished();
  void DrivesChanged();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // ITransferReport, from other threads: queued to this one
  void OnStep(int step, bool active) override;
  void OnStage(const std::string& text) override;
  void OnVerifyFailed(const std::string& source, const std::string& target, const std::string& why) override;
  void OnFinished(const qtransfer::STransferSummary& summary) override;
  void OnRemoving(const qplat::SDriveInfo& drive, std::function<void()> ready) override;
  // Before a drive is ejected: the panes leave it, and its going counts as a safe removal.
  void LetGoOf(const std::string& root);

  void LoadDeclaredRoots();
  void RebuildButtons();
  // The bar's colours for the palette in use (the fixed ones where they read well).
  void ApplyColours();
  void MarkStep(int step, bool active);
  void StartTransfer(const QString& destination, const QString& password);
  void Notice(const QString& text);
  void RunInBackground(std::function<void()> work, std::function<void()> done);
  void StartCheck(const QString& destination, const qtransfer::STransferOptions& options);
  void CheckDone(const qtransfer::SPreflightResult& check, const QString& destination,
                 const qtransfer::STransferOptions& options);
  void AskPassword(const QString& destination, const qtransfer::STransferOptions& options);
  void NoteWritten(std::uint64_t fileSize, std::uint64_t bytesInFile, bool newFile);

  CKORDEXDoc* m_Doc;
  STransferHost m_Host;
  std::unique_ptr<qplat::IDriveFacility> m_Drives;
  qtransfer::CDriveList m_List;
  CCopySinkAdapter* m_Sink = nullptr;  // the worker's reports, queued to this thread
  std::unique_ptr<qtransfer::CTransferSequence> m_Sequence;
  std::unique_ptr<qplat::CDriveWatch> m_Watch;
  std::thread m_Background;
  std::thread m_Checker;  // the check before the transfer
  std::atomic<bool> m_CheckStop{false};
  bool m_Checking = false;
  bool m_Preparing = false;
  // the capacity bar during a transfer: the drive as it was, what is planned, what was written
  bool m_Tracking = false;
  std::uint64_t m_StartTotal = 0, m_StartFree = 0, m_Planned = 0;
  std::uint64_t m_WrittenDone = 0, m_FileSize = 0, m_FileBytes = 0;
  QElapsedTimer m_LastPaint;
  QString m_Destination;
  std::string m_TransferRoot;
  QPointer<CCopyToUSBView> m_View;
  int m_ActiveStep = 0;
  qtransfer::STransferSummary m_Summary;
  QString m_Notice;

  QHBoxLayout* m_ButtonRow = nullptr;
  QList<QToolButton*> m_DriveButtons;
  QLabel* m_Info = nullptr;
  CCapacityBar* m_Capacity = nullptr;
  QToolButton* m_CopyButton = nullptr;
  QToolButton* m_EjectButton = nullptr;
  QCheckBox* m_Zip = nullptr;
  QCheckBox* m_Encrypt = nullptr;
  QCheckBox* m_Verify = nullptr;
  QCheckBox* m_Remove = nullptr;
};
