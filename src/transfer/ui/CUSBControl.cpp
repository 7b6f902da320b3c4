/*
 * Runs the drive bar: one checkable round button per drive list entry, the selected drive's info
 * and capacity bar, Copy to, four option boxes and Safety Eject. A copy is a chain of stages on
 * this thread: CopyTo asks for the destination, StartCheck runs the check on its own thread,
 * CheckDone shows problems and may ask whether to go on, AskPassword asks only when Encrypt is
 * set, and StartTransfer hands over to the transfer sequence. Reports from the worker arrive
 * through ITransferReport and the sink adapter, are queued to this thread and forwarded to the
 * registered view. While a transfer runs, the capacity bar is drawn from the bytes reported rather
 * than from the drive's figures.
 */
#include "transfer/ui/CUSBControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "copyengine/ui/CCopySinkAdapter.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "transfer/CPreflight.h"
#include "transfer/DriveTexts.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/CCapacityBar.h"
#include "transfer/ui/CCopyToUSBView.h"
#include "transfer/ui/TransferWidgets.h"
#include "widgets/Readable.h"

using namespace qtransfer;

namespace {

// The bar that Instance() returns. The constructor sets it, and the destructor clears it only if
// it still points at that bar, so a newer bar stays registered.
CUSBControl* g_Instance = nullptr;

// The bar's own colours: dark blue text and light round buttons. They stay where they stand
// out from the palette's windows; a dark theme gets its own colours instead.
const QColor kBarInk(1, 10, 118);
// The ink of an option box whose step is running, that is, a box whose text MarkStep has given the
// leading play mark.
const QColor kActiveInk(161, 152, 4);

// Hands the fixed colour, the palette's window colour and its window-text colour to ReadableOn,
// which chooses the ink shown.
QColor BarInk(const QPalette& pal, bool active) {
  return ReadableOn(active ? kActiveInk : kBarInk, pal.color(QPalette::Window), pal.color(QPalette::WindowText));
}

QString InkStyle(const QPalette& pal, bool active) {
  return QStringLiteral("color: %1").arg(BarInk(pal, active).name());
}

// A light palette gets fixed colours, and a dark one takes every colour from palette roles. The
// ejected rule is appended after the base rule for the same selector, so its colour and italic
// override the base.
QString ButtonStyle(const QPalette& pal, bool ejected) {
  QString style;
  if (!IsDarkPalette(pal)) {
    style = QStringLiteral(
        "QToolButton{border:1px solid #6a6ab0;border-radius:11px;padding:2px 10px;"
        "background:#eef0fb}QToolButton:checked{background:#6464c4;color:white}"
        "QToolButton:disabled{color:#999;border-color:#bbb}");
    if (ejected) style += QStringLiteral("QToolButton{color:#888;font-style:italic}");
    return style;
  }
  style = QStringLiteral(
              "QToolButton{border:1px solid %1;border-radius:11px;padding:2px 10px;background:%2;color:%3}"
              "QToolButton:checked{background:%4;color:%5}QToolButton:disabled{color:%6;border-color:%7}")
              .arg(pal.color(QPalette::Light).name(), pal.color(QPalette::Button).name(),
                   pal.color(QPalette::ButtonText).name(), pal.color(QPalette::Highlight).name(),
                   pal.color(QPalette::HighlightedText).name(),
                   pal.color(QPalette::Disabled, QPalette::ButtonText).name(), pal.color(QPalette::Mid).name());
  if (ejected)
    style += QStringLiteral("QToolButton{color:%1;font-style:italic}")
                 .arg(pal.color(QPalette::Disabled, QPalette::ButtonText).name());
  return style;
}

// Styles from the parent's palette, so the parent is needed here. ApplyColours restyles the
// buttons later when the palette changes.
QToolButton* RoundButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(false);
  b->setMinimumHeight(24);
  b->setStyleSheet(ButtonStyle(parent->palette(), false));
  return b;
}

}  // namespace

CUSBControl* CUSBControl::Instance() { return g_Instance; }

// LoadDeclaredRoots reads this file at construction and on every UpdateDrives, so an edit to it
// counts from the next drive change.
QString CUSBControl::DeclaredRootsFile(const CKORDEXDoc& doc) {
  return QString::fromStdString(qplat::JoinPath(doc.m_DataFolder, "removable-drives.conf"));
}

// A null drives argument falls back to this computer's facility. m_List is built from *m_Drives,
// which works because the header declares m_Drives before m_List. A null doc gives the list an
// empty data folder.
CUSBControl::CUSBControl(CKORDEXDoc* doc, STransferHost host, QWidget* parent,
                         std::unique_ptr<qplat::IDriveFacility> drives)
    : QWidget(parent),
      m_Doc(doc),
      m_Host(std::move(host)),
      m_Drives(drives ? std::move(drives) : qplat::CreateDriveFacility()),
      m_List(*m_Drives, doc ? doc->m_DataFolder : std::string()) {
  setObjectName(QStringLiteral("CUSBControl"));
  // The adapter is a child of the bar. Each connect below names the bar as context, so every
  // lambda runs on this thread.
  m_Sink = new CCopySinkAdapter(this);
  // the view shown gets the worker's reports; the capacity bar follows the bytes written
  connect(m_Sink, &CCopySinkAdapter::Result, this, [this](SCopyResult* r) {
    if (m_View) m_View->OnResult(r);
  });
  connect(m_Sink, &CCopySinkAdapter::ItemStatus, this, [this](int code, CFileInfo* item) {
    if (m_View) m_View->OnItemStatus(code, item);
  });
  connect(m_Sink, &CCopySinkAdapter::ThreadStatus, this, [this](int code, int kind) {
    if (m_View) m_View->OnThreadStatus(code, kind);
  });
  connect(m_Sink, &CCopySinkAdapter::CopyProgress, this, [this](quint64 bytes) {
    // Progress counts within the current file: NoteWritten compares it with m_FileSize, the size
    // the last FileSize report stored.
    NoteWritten(m_FileSize, bytes, false);
    if (m_View) m_View->OnCopyProgress(bytes);
  });
  connect(m_Sink, &CCopySinkAdapter::FileSize, this, [this](quint64 size) {
    // A new file's size closes the previous file: NoteWritten moves that file's bytes into
    // m_WrittenDone.
    NoteWritten(size, 0, true);
    if (m_View) m_View->OnFileSize(size);
  });
  connect(m_Sink, &CCopySinkAdapter::Waiting, this, [this](int kind) {
    if (m_View) m_View->OnWaiting(kind);
  });
  // The report base is private. Binding the reference inside the class, where the base is
  // accessible, gives the sequence its report interface.
  ITransferReport& report = *this;
  m_Sequence = std::make_unique<CTransferSequence>(*m_Doc, *m_Drives, report);
  // From left to right: the drive buttons, the info label above the capacity bar (stretch 1,
  // taking the spare width), Copy to, the four boxes, then Safety Eject.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(4);
  m_ButtonRow = new QHBoxLayout;
  m_ButtonRow->setSpacing(2);
  row->addLayout(m_ButtonRow);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(1);
  m_Info = new QLabel(this);
  m_Info->setObjectName(QStringLiteral("Info1007"));
  m_Info->setTextFormat(Qt::PlainText);  // a drive's label or path is never markup
  m_Capacity = new CCapacityBar(this);
  middle->addWidget(m_Info);
  middle->addWidget(m_Capacity);
  row->addLayout(middle, 1);
  m_CopyButton = RoundButton(tr("Copy to"), QStringLiteral("CopyTo1000"), this);
  m_EjectButton = RoundButton(tr("Safety Eject"), QStringLiteral("SafetyEject1029"), this);
  row->addWidget(m_CopyButton);
  m_Zip = new QCheckBox(tr("ZIP"), this);
  m_Zip->setObjectName(QStringLiteral("Zip1003"));
  m_Encrypt = new QCheckBox(tr("Encrypt"), this);
  m_Encrypt->setObjectName(QStringLiteral("Encrypt1004"));
  m_Verify = new QCheckBox(tr("Verify"), this);
  m_Verify->setObjectName(QStringLiteral("Verify1031"));
  m_Remove = new QCheckBox(tr("Safely Remove"), this);
  m_Remove->setObjectName(QStringLiteral("SafelyRemove1032"));
  for (QCheckBox* c : {m_Zip, m_Encrypt, m_Verify, m_Remove}) row->addWidget(c);
  row->addWidget(m_EjectButton);
  // m_DriveButtons is still empty here. The Rescan below builds and styles the drive buttons.
  ApplyColours();
  // the archive is where encryption lives: the boxes say so
  connect(m_Encrypt, &QCheckBox::toggled, this, [this](bool on) {
    // Ticking Encrypt ticks ZIP, and clearing ZIP clears Encrypt, so Encrypt never shows ticked
    // without ZIP. The second toggle changes nothing further, so the pair does not loop.
    if (on) m_Zip->setChecked(true);
  });
  connect(m_Zip, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) m_Encrypt->setChecked(false);
  });
  connect(m_CopyButton, &QToolButton::clicked, this, [this] { CopyTo(); });
  connect(m_EjectButton, &QToolButton::clicked, this, [this] { SafetyEject(); });
  g_Instance = this;
  // The declared roots reach the facility before the first scan, so that scan already uses them.
  LoadDeclaredRoots();
  Rescan();
  // The watch's callback only queues UpdateDrives, which therefore runs on this thread whatever
  // thread the callback comes from.
  m_Watch = std::make_unique<qplat::CDriveWatch>([this] {
    QMetaObject::invokeMethod(
        this, [this] { UpdateDrives(); }, Qt::QueuedConnection);
  });
}

// Teardown order: the watch goes first so no new updates are queued. The check is told to stop and
// joined, then the background job is joined. Only after that do the sequence and the sink go.
CUSBControl::~CUSBControl() {
  m_Watch.reset();
  m_CheckStop.store(true);
  if (m_Checker.joinable()) m_Checker.join();
  if (m_Background.joinable()) m_Background.join();
  m_Sequence.reset();  // its worker reported to the sink: gone before the sink is
  m_Sink->Detach();
  if (g_Instance == this) g_Instance = nullptr;
}

// A missing or unreadable file gives an empty list. That list is still passed on, which replaces
// any roots passed earlier. Lines are trimmed, and blank lines and lines starting with '#' are
// skipped: "  /media/a \n# x\n\n" gives {"/media/a"}.
void CUSBControl::LoadDeclaredRoots() {
  if (!m_Doc) return;
  QFile f(DeclaredRootsFile(*m_Doc));
  std::vector<std::string> roots;
  if (f.open(QIODevice::ReadOnly)) {
    while (!f.atEnd()) {
      const QString line = QString::fromUtf8(f.readLine()).trimmed();
      if (!line.isEmpty() && !line.startsWith('#')) roots.push_back(line.toStdString());
    }
  }
  m_Drives->SetDeclaredRoots(roots);
}

// Rebuilds from a fresh scan without notices. UpdateDrives also reloads the declared roots and
// passes on what changed.
void CUSBControl::Rescan() {
  m_List.Rescan();
  RebuildButtons();
  ShowDrive();
}

void CUSBControl::UpdateDrives() {
  LoadDeclaredRoots();
  const auto notices = m_List.Update();
  RebuildButtons();
  ShowDrive();
  // Each notice reports to the host as arrived or not. Its text, if any, becomes a notice; with
  // several, the last one stays on screen because each Notice overwrites the one before.
  for (const SDriveNotice& n : notices) {
    const QString root = QString::fromStdString(n.root);
    if (m_Host.driveChanged) m_Host.driveChanged(n.event == EDriveEvent::Arrived, root);
    if (!n.text.empty()) Notice(QString::fromStdString(n.text));
  }
  // Emitted only after the buttons and the info already show the new state.
  emit DrivesChanged();
}

void CUSBControl::RebuildButtons() {
  // The old buttons leave the list at once and are destroyed later by the event loop.
  for (QToolButton* b : m_DriveButtons) b->deleteLater();
  m_DriveButtons.clear();
  const auto& buttons = m_List.Buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const SDriveButton& d = buttons[i];
    auto* b =
        RoundButton(QString::fromStdString(d.caption), QStringLiteral("Drive%1").arg(kFirstDriveButton + i), this);
    b->setCheckable(true);
    // The click lambda captures the index i. That index matches the list until the next rebuild
    // replaces every button.
    b->setChecked(int(i) == m_List.Selected());
    b->setToolTip(QString::fromStdString(d.root));
    if (d.state == kButtonEjected) b->setStyleSheet(ButtonStyle(palette(), true));
    // The bar watches each button's events so that eventFilter can take its double clicks.
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, i] { SelectDrive(int(i)); });
    m_ButtonRow->addWidget(b);
    m_DriveButtons.push_back(b);
  }
}

void CUSBControl::ApplyColours() {
  const QPalette& pal = palette();
  m_Info->setStyleSheet(InkStyle(pal, false));
  for (QCheckBox* c : {m_Zip, m_Encrypt, m_Verify, m_Remove}) {
    // A box carrying the leading play mark keeps the active ink when the palette changes.
    const bool active = c->text().startsWith(QStringLiteral("\u25B6 "));
    c->setStyleSheet(InkStyle(pal, active));
  }
  m_CopyButton->setStyleSheet(ButtonStyle(pal, false));
  m_EjectButton->setStyleSheet(ButtonStyle(pal, false));
  const auto& buttons = m_List.Buttons();
  for (int i = 0; i < m_DriveButtons.size(); ++i) {
    // A button without a matching list entry is styled as not ejected.
    const bool ejected = std::size_t(i) < buttons.size() && buttons[std::size_t(i)].state == kButtonEjected;
    m_DriveButtons[i]->setStyleSheet(ButtonStyle(pal, ejected));
  }
}

void CUSBControl::changeEvent(QEvent* e) {
  // a theme changed while the window is open: the bar's colours follow
  if (e->type() == QEvent::PaletteChange && m_Info) ApplyColours();
  QWidget::changeEvent(e);
}

// Double-clicking the selected drive shows its root in the main window, unless the drive is
// ejected. Double-clicking any other drive selects it. Returning true consumes the double click
// for drive buttons only; all other events go on to the base class.
bool CUSBControl::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    const int i = int(m_DriveButtons.indexOf(static_cast<QToolButton*>(o)));
    if (i >= 0) {
      if (i == m_List.Selected()) {
        const SDriveButton* b = m_List.SelectedButton();
        if (b && b->state != kButtonEjected) ShowPath(QString::fromStdString(b->root));
      } else {
        SelectDrive(i);
      }
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// An index the list refuses leaves the buttons and info unchanged and returns false. Otherwise
// only the check marks move, without a rebuild.
bool CUSBControl::SelectDrive(int index) {
  if (!m_List.Select(index)) return false;
  for (int i = 0; i < m_DriveButtons.size(); ++i) m_DriveButtons[i]->setChecked(i == index);
  ShowDrive();
  return true;
}

QString CUSBControl::SelectedRoot() const {
  const SDriveButton* b = m_List.SelectedButton();
  return b ? QString::fromStdString(b->root) : QString();
}

// With nothing selected, both buttons are disabled and the info and capacity are cleared.
// Otherwise the selected entry's figures are refreshed first, so the tips, info and capacity read
// current values. Eject is enabled for every entry of kind kKindDrive, ejected or not; for an
// ejected drive it reads "Mount again". A pending notice takes the info label's place until it
// lapses.
void CUSBControl::ShowDrive() {
  const SDriveButton* b = m_List.SelectedButton();
  if (!b) {
    m_CopyButton->setEnabled(false);
    m_EjectButton->setEnabled(false);
    m_Info->clear();
    m_Capacity->Clear();
    return;
  }
  m_List.Refresh(m_List.Selected());
  const bool ejected = b->state == kButtonEjected;
  m_CopyButton->setEnabled(!ejected);
  m_EjectButton->setEnabled(b->kind == kKindDrive);
  m_EjectButton->setText(ejected ? tr("Mount again") : tr("Safety Eject"));
  m_CopyButton->setToolTip(QString::fromStdString(m_List.CopyTip()));
  m_EjectButton->setToolTip(QString::fromStdString(m_List.EjectTip()));
  m_Info->setText(m_Notice.isEmpty() ? QString::fromStdString(m_List.InfoText()) : m_Notice);
  RefreshCapacity();
}

// During a transfer to the selected root, the bar is drawn from the snapshot taken at the start.
// With 10 GB free, 4 GB planned and 1.5 GB written, free is 8.5 GB and left is 2.5 GB; both stop
// at zero. Otherwise the bar uses the drive's own figures, with the collected size as still to
// come, or zero while busy.
void CUSBControl::RefreshCapacity() {
  const SDriveButton* b = m_List.SelectedButton();
  if (!b || b->state == kButtonEjected) {
    m_Capacity->Clear();
    return;
  }
  if (m_Tracking && b->root == m_TransferRoot) {
    // during a transfer: what was written counts as used, the rest of the plan still to come
    const std::uint64_t written = m_WrittenDone + m_FileBytes;
    const std::uint64_t free = m_StartFree > written ? m_StartFree - written : 0;
    const std::uint64_t left = m_Planned > written ? m_Planned - written : 0;
    m_Capacity->SetBar(ComputeCapacityBar(m_StartTotal, free, left));
    return;
  }
  std::uint64_t selection = 0;
  if (m_Doc) {
    std::lock_guard lock(m_Doc->Lock());
    // m_ResultBytes is read under the document's lock.
    selection = m_Doc->m_ResultBytes;
  }
  m_Capacity->SetBar(ComputeCapacityBar(b->total, b->free, Busy() ? 0 : selection));
}

// Does nothing outside a transfer. Tracing it: after StartTransfer, FileSize(100) adds the earlier
// m_FileSize of 0 to m_WrittenDone and sets m_FileSize to 100. A progress report of 60 sets
// m_FileBytes to 60. FileSize(50) then adds 100 to m_WrittenDone and resets m_FileBytes. Reports
// above the file's size are clamped to it.
void CUSBControl::NoteWritten(std::uint64_t fileSize, std::uint64_t bytesInFile, bool newFile) {
  if (!m_Tracking) return;
  if (newFile) {
    m_WrittenDone += m_FileSize;  // the file before this one is through
    m_FileSize = fileSize;
    m_FileBytes = 0;
  } else {
    m_FileBytes = std::min(bytesInFile, m_FileSize);
  }
  RefreshCapacity();
}

QString CUSBControl::InfoText() const { return m_Info->text(); }
QString CUSBControl::CapacityCaption() const { return m_Capacity->Caption(); }

// Shows the text in the info label and the status bar for 6 s. The timer restores the drive info
// only if this same text is still the notice, so a newer notice is not cut short by an older
// timer.
void CUSBControl::Notice(const QString& text) {
  m_Notice = text;
  m_Info->setText(text);
  if (m_Host.statusText) m_Host.statusText(text);
  QPointer<CUSBControl> self = this;
  QTimer::singleShot(6000, this, [self, text] {
    if (!self || self->m_Notice != text) return;
    self->m_Notice.clear();
    self->ShowDrive();
  });
}

// Positional initialisation, so the order zip, encrypt, verify, safely remove has to follow
// STransferOptions's member order.
STransferOptions CUSBControl::Options() const {
  return {m_Zip->isChecked(), m_Encrypt->isChecked(), m_Verify->isChecked(), m_Remove->isChecked()};
}

void CUSBControl::SetOptions(const STransferOptions& o) {
  m_Zip->setChecked(o.zip);
  m_Encrypt->setChecked(o.encrypt);
  m_Verify->setChecked(o.verify);
  m_Remove->setChecked(o.safelyRemove);
}

// m_View is a QPointer: a view that was destroyed reads as null, and every forward checks it.
void CUSBControl::SetTransferView(CCopyToUSBView* view) { m_View = view; }

// A missing host callback makes this and ShowPath do nothing.
void CUSBControl::RequestView(int mode) {
  if (m_Host.setLeftView) m_Host.setLeftView(mode);
}

void CUSBControl::ShowPath(const QString& path) {
  if (m_Host.showPath) m_Host.showPath(path);
}

// ------------------------------------------------------------------ the transfer sequence

bool CUSBControl::CanCopy() const {
  // True only when nothing is running or being prepared, the selected drive is not ejected, and a
  // document exists.
  const SDriveButton* b = m_List.SelectedButton();
  return !Busy() && b && b->state != kButtonEjected && m_Doc;
}

// m_Preparing makes Busy() true while the stage dialogs are open, so a second click does nothing.
// Every way out resets it: a cancelled or blank destination, a stopped check, Stop on the problems
// box, a cancelled password, or StartTransfer taking over.
void CUSBControl::CopyTo() {
  if (!CanCopy()) return;  // a step is running, or no drive: nothing
  const SDriveButton* b = m_List.SelectedButton();
  // The normalised options choose the prompt. The proposal is built from the drive root, whether
  // zip is set, and the current time.
  const STransferOptions options = Normalise(Options());
  m_Preparing = true;
  auto* dlg = new QInputDialog(this);
  dlg->setObjectName(QStringLiteral("Destination233"));
  // open() does not block. The dialog deletes itself after closing, and the finished handler reads
  // its value before that happens.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(tr("Copy to"));
  dlg->setLabelText(options.zip ? tr("Pack the collected files into this archive on the drive:")
                                : tr("Copy the collected files into this folder on the drive:"));
  dlg->resize(560, dlg->sizeHint().height());
  const std::string proposed = CTransferSequence::DefaultDestination(b->root, options.zip, qplat::Now());
  dlg->setTextValue(QString::fromStdString(proposed));
  connect(dlg, &QDialog::finished, this, [this, dlg, options](int result) {
    // The value is trimmed, so a value of only spaces counts as blank, like Cancel.
    if (result != QDialog::Accepted || dlg->textValue().trimmed().isEmpty()) {
      m_Preparing = false;
      return;
    }
    const QString destination = dlg->textValue().trimmed();
    m_Destination = destination;
    // The host is asked for the transfer view first, so StartCheck fills and informs whichever
    // view has registered by then.
    RequestView(kViewCopyToDrive);
    StartCheck(destination, options);
  });
  dlg->open();
}

// The check before anything is written walks the whole selection: a thread of its own, the
// view telling what was found so far; closing the view stops it.
void CUSBControl::StartCheck(const QString& destination, const STransferOptions& options) {
  // The drive figures are read here on this thread and copied into the checker. The file-system
  // type comes from the drive info, or else from the root. Free space is 0 when no drive is
  // selected.
  const SDriveButton* drive = m_List.SelectedButton();
  std::string fs = drive ? drive->info.fsType : std::string();
  if (fs.empty() && drive) fs = qplat::FileSystemType(drive->root);
  const std::uint64_t free = drive ? drive->free : 0;
  if (m_View) {
    m_View->FillList();
    m_View->OnStage(QString::fromLatin1(kTextChecking));
  }
  // Assigning to a std::thread that is still joinable calls std::terminate, so an earlier checker
  // is joined first.
  if (m_Checker.joinable()) m_Checker.join();
  m_CheckStop.store(false);
  m_Checking = true;
  QPointer<CUSBControl> self = this;
  m_Checker = std::thread([this, self, destination, options, fs, free] {
    // Throttles the progress updates: only one stage update is queued at a time, and calls made
    // while it is pending are dropped. The update shown carries the counts of the call that queued
    // it, and the flag turns true again once it has run.
    auto told = std::make_shared<std::atomic<bool>>(true);  // the last report was shown
    auto check = std::make_shared<SPreflightResult>(RunPreflight(
        *m_Doc, destination.toStdString(), fs, free, options.zip, [this, told](std::size_t files, std::uint64_t bytes) {
          if (told->exchange(false)) {
            QMetaObject::invokeMethod(
                this,
                [this, told, files, bytes] {
                  told->store(true);
                  if (m_View && m_Checking)
                    m_View->OnStage(tr("%1 %2 files, %3 found so far")
                                        .arg(QString::fromLatin1(kTextChecking))
                                        .arg(files)
                                        .arg(QString::fromStdString(FormatSizePlain(bytes))));
                },
                Qt::QueuedConnection);
          }
          // The callback returns !m_CheckStop, which StopTransfer and the destructor set.
          return !m_CheckStop.load();
        }));
    // The result travels to this thread in a shared pointer. self skips CheckDone if the bar has
    // gone meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, self, check, destination, options] {
          if (self) CheckDone(*check, destination, options);
        },
        Qt::QueuedConnection);
  });
}

void CUSBControl::CheckDone(const SPreflightResult& check, const QString& destination,
                            const STransferOptions& options) {
  // The queued call is the checker's last act, so this join only waits for the thread to return.
  if (m_Checker.joinable()) m_Checker.join();
  m_Checking = false;
  // A stop reported by the check, or the flag set after the check ended, both end preparation
  // without writing anything.
  if (check.stopped || m_CheckStop.load()) {
    m_Preparing = false;
    if (m_View) m_View->OnStage(QString::fromLatin1(kTextCheckStopped));
    return;
  }
  // Kept as the planned total, which RefreshCapacity uses for the part still to come during the
  // transfer.
  m_Planned = check.totalBytes;
  if (m_View) {
    m_View->OnStage(QString());
    m_View->ShowProblems(check.problems);
  }
  // With no problems, the chain goes straight on. Otherwise a non-blocking warning gives the
  // count. Anything but Go On, including closing the box, ends preparation.
  if (check.problems.empty()) {
    AskPassword(destination, options);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Copy to"),
                              tr("%1 problem(s) were found before anything was written; they are "
                                 "listed in the transfer view.\nGo on with the rest?")
                                  .arg(check.problems.size()),
                              QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("Preflight"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* goOn = box->addButton(tr("Go On"), QMessageBox::AcceptRole);
  box->addButton(tr("Stop"), QMessageBox::RejectRole);
  connect(box, &QMessageBox::finished, this, [this, box, goOn, destination, options] {
    if (box->clickedButton() == goOn) {
      AskPassword(destination, options);
    } else {
      m_Preparing = false;
    }
  });
  box->open();
}

// Without Encrypt, the transfer starts with an empty password. AskArchivePassword takes a callback
// for the password and one for cancelling; the cancel callback ends preparation.
void CUSBControl::AskPassword(const QString& destination, const STransferOptions& options) {
  if (!options.encrypt) {
    StartTransfer(destination, QString());
    return;
  }
  AskArchivePassword(
      this, [this, destination](const QString& password) { StartTransfer(destination, password); },
      [this] { m_Preparing = false; });
}

// While the check runs, only the check is stopped. While only a dialog is open (preparing, but
// neither checking nor running), this does nothing.
void CUSBControl::StopTransfer() {
  if (m_Checking) {
    m_CheckStop.store(true);
    return;
  }
  if (m_Sequence->Running()) m_Sequence->Stop();
}

// Uses the drive selected now. m_Preparing is cleared first, so if no drive is selected nothing
// starts and the bar is not left busy. The root falls back to the button's root when the info has
// none.
void CUSBControl::StartTransfer(const QString& destination, const QString& password) {
  const SDriveButton* b = m_List.SelectedButton();
  m_Preparing = false;
  if (!b) return;
  qplat::SDriveInfo drive = b->info;
  if (drive.root.empty()) drive.root = b->root;
  m_Summary = {};
  m_Sink->Detach();  // nothing of an earlier transfer is still on its way
  // Snapshot for the tracked capacity bar. The counters start at zero, so the first FileSize adds
  // nothing to m_WrittenDone.
  m_TransferRoot = b->root;
  m_StartTotal = b->total;
  m_StartFree = b->free;
  m_WrittenDone = m_FileSize = m_FileBytes = 0;
  m_Tracking = true;
  // Only a result of 1 keeps the tracking. RefreshCapacity runs either way, drawing the tracked or
  // the normal figures.
  const int rc = m_Sequence->Start(Options(), drive, destination.toStdString(), password.toStdString(), m_Sink);
  if (rc != 1) m_Tracking = false;
  if (rc != 1 && m_View) m_View->OnStage(tr("The transfer could not be started."));
  RefreshCapacity();
}

// Both marks are stripped before the new one is added, so repeated calls never stack them:
// "Verify" becomes "▶ Verify" while active and "Verify ✓" when done. Any inactive report resets
// m_ActiveStep to 0, even for a step with no box.
void CUSBControl::MarkStep(int step, bool active) {
  m_ActiveStep = active ? step : 0;
  QCheckBox* box = step == kStepZip       ? m_Zip
                   : step == kStepEncrypt ? m_Encrypt
                   : step == kStepVerify  ? m_Verify
                   : step == kStepRemove  ? m_Remove
                                          : nullptr;
  if (!box) return;
  const QString base = box->text().remove(QStringLiteral("\u25B6 ")).remove(QStringLiteral(" \u2713"));
  box->setText(active ? QStringLiteral("\u25B6 ") + base : base + QStringLiteral(" \u2713"));
  box->setStyleSheet(InkStyle(palette(), active));
}

// Called from the worker's thread; the arguments are captured by value and the work runs queued on
// this thread.
void CUSBControl::OnStep(int step, bool active) {
  QMetaObject::invokeMethod(
      this, [this, step, active] { MarkStep(step, active); }, Qt::QueuedConnection);
}

void CUSBControl::OnStage(const std::string& text) {
  // Converted before queuing, so the lambda owns copies and does not refer to the caller's
  // strings.
  const QString t = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      this,
      [this, t] {
        if (m_View) m_View->OnStage(t);
      },
      Qt::QueuedConnection);
}

void CUSBControl::OnVerifyFailed(const std::string& source, const std::string& target, const std::string& why) {
  // Copied for the same reason as in OnStage.
  const QString s = QString::fromStdString(source), t = QString::fromStdString(target), w = QString::fromStdString(why);
  QMetaObject::invokeMethod(
      this,
      [this, s, t, w] {
        if (m_View) m_View->OnVerifyFailed(s, t, w);
      },
      Qt::QueuedConnection);
}

// The summary is captured by value. On this thread every mark and ink is cleared and the view is
// told. The removal message becomes a notice. The drives are rescanned for removals and new free
// space, and TransferFinished comes last.
void CUSBControl::OnFinished(const STransferSummary& summary) {
  QMetaObject::invokeMethod(
      this,
      [this, summary] {
        m_Summary = summary;
        m_ActiveStep = 0;
        m_Tracking = false;
        for (QCheckBox* c : {m_Zip, m_Encrypt, m_Verify, m_Remove}) {
          c->setText(c->text().remove(QStringLiteral("\u25B6 ")).remove(QStringLiteral(" \u2713")));
          c->setStyleSheet(InkStyle(palette(), false));
        }
        if (m_View) m_View->OnFinished(summary);
        if (!summary.removeMessage.empty()) Notice(QString::fromStdString(summary.removeMessage));
        // the view may have been closed while the copy went on: the end is told where it is seen
        if (m_Host.statusText) m_Host.statusText(CCopyToUSBView::EndText(summary));
        UpdateDrives();
        emit TransferFinished();
      },
      Qt::QueuedConnection);
}

// ready is called on this thread, after LetGoOf has moved the panes off the drive.
void CUSBControl::OnRemoving(const qplat::SDriveInfo& drive, std::function<void()> ready) {
  const std::string root = drive.root;
  QMetaObject::invokeMethod(
      this,
      [this, root, ready] {
        LetGoOf(root);
        ready();
      },
      Qt::QueuedConnection);
}

// The host moves its panes off the drive first; then the list records the root as ejected by this
// program.
void CUSBControl::LetGoOf(const std::string& root) {
  if (m_Host.driveGoingAway) m_Host.driveGoingAway(QString::fromStdString(root));
  m_List.NoteEjectedByUs(root);
}

// One job at a time: a new job first waits, on this thread, for the previous one to end. done is
// queued back here and runs only if the bar still exists.
void CUSBControl::RunInBackground(std::function<void()> work, std::function<void()> done) {
  if (m_Background.joinable()) m_Background.join();
  QPointer<CUSBControl> self = this;
  m_Background = std::thread([self, work, done, this] {
    work();
    QMetaObject::invokeMethod(
        this,
        [self, done] {
          if (self) done();
        },
        Qt::QueuedConnection);
  });
}

// Refused without a selection, for an entry of another kind than kKindDrive, or while busy. An
// ejected drive is mounted again; any other is ejected, after the panes have let go of it. The
// button stays disabled and the wait cursor stays shown until done runs.
void CUSBControl::SafetyEject() {
  const SDriveButton* b = m_List.SelectedButton();
  if (!b || b->kind != kKindDrive || Busy()) return;
  qplat::SDriveInfo drive = b->info;
  const bool ejected = b->state == kButtonEjected;
  auto message = std::make_shared<std::string>();
  auto rc = std::make_shared<int>(0);
  m_EjectButton->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!ejected) LetGoOf(drive.root);
  RunInBackground(
      [this, drive, ejected, message, rc] {
        std::string root;
        *rc = ejected ? m_Drives->Remount(drive, root, *message) : m_Drives->Eject(drive, true, *message);
      },
      [this, message, rc] {
        QApplication::restoreOverrideCursor();
        m_EjectButton->setEnabled(true);
        // A failure code, or any message even on success, becomes a notice.
        if (*rc != qplat::kDriveOk || !message->empty()) Notice(QString::fromStdString(*message));
        UpdateDrives();
      });
}
