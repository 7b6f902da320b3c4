#include "transfer/ui/CUSBControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "transfer/CPreflight.h"
#include "transfer/DriveTexts.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/CCapacityBar.h"
#include "transfer/ui/CCopyToUSBView.h"

using namespace qtransfer;

namespace {

CUSBControl* g_Instance = nullptr;

// The worker's reports, queued from its thread to the bar's and handed to the view shown.
class CSinkProxy : public ICopySink {
 public:
  explicit CSinkProxy(CUSBControl* bar) : m_Bar(bar) {}
  void OnResult(SCopyResult* r) override {
    Post([r](CCopyToUSBView* v) { v->OnResult(r); });
  }
  void OnItemStatus(int code, CFileInfo* item) override {
    Post([code, item](CCopyToUSBView* v) { v->OnItemStatus(code, item); });
  }
  void OnThreadStatus(int code, int kind) override {
    Post([code, kind](CCopyToUSBView* v) { v->OnThreadStatus(code, kind); });
  }
  void OnCopyProgress(std::uint64_t bytes) override {
    Post([bytes](CCopyToUSBView* v) { v->OnCopyProgress(bytes); });
  }
  void OnFileSize(std::uint64_t size) override {
    Post([size](CCopyToUSBView* v) { v->OnFileSize(size); });
  }
  void OnWaiting(int kind) override {
    Post([kind](CCopyToUSBView* v) { v->OnWaiting(kind); });
  }

 private:
  template <class F>
  void Post(F f) {
    QPointer<CUSBControl> bar = m_Bar;
    QMetaObject::invokeMethod(
        m_Bar,
        [bar, f] {
          if (bar && bar->TransferView()) f(bar->TransferView());
        },
        Qt::QueuedConnection);
  }
  CUSBControl* m_Bar;
};

QToolButton* RoundButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(false);
  b->setMinimumHeight(24);
  b->setStyleSheet(
      QStringLiteral("QToolButton{border:1px solid #6a6ab0;border-radius:11px;padding:2px 10px;"
                     "background:#eef0fb}QToolButton:checked{background:#6464c4;color:white}"
                     "QToolButton:disabled{color:#999;border-color:#bbb}"));
  return b;
}

}  // namespace

CUSBControl* CUSBControl::Instance() { return g_Instance; }

QString CUSBControl::DeclaredRootsFile(const CKORDEXDoc& doc) {
  return QString::fromStdString(qplat::JoinPath(doc.m_DataFolder, "removable-drives.conf"));
}

CUSBControl::CUSBControl(CKORDEXDoc* doc, STransferHost host, QWidget* parent,
                         std::unique_ptr<qplat::IDriveFacility> drives)
    : QWidget(parent),
      m_Doc(doc),
      m_Host(std::move(host)),
      m_Drives(drives ? std::move(drives) : qplat::CreateDriveFacility()),
      m_List(*m_Drives, doc ? doc->m_DataFolder : std::string()) {
  setObjectName(QStringLiteral("CUSBControl"));
  m_Proxy = std::make_unique<CSinkProxy>(this);
  ITransferReport& report = *this;
  m_Sequence = std::make_unique<CTransferSequence>(*m_Doc, *m_Drives, report);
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
  m_Info->setStyleSheet(QStringLiteral("color: rgb(1,10,118)"));
  m_Capacity = new CCapacityBar(this);
  middle->addWidget(m_Info);
  middle->addWidget(m_Capacity);
  row->addLayout(middle, 1);
  m_CopyButton = RoundButton(QStringLiteral("Copy to"), QStringLiteral("CopyTo1000"), this);
  m_EjectButton = RoundButton(QStringLiteral("Safety Eject"), QStringLiteral("SafetyEject1029"), this);
  row->addWidget(m_CopyButton);
  m_Zip = new QCheckBox(QStringLiteral("ZIP"), this);
  m_Zip->setObjectName(QStringLiteral("Zip1003"));
  m_Encrypt = new QCheckBox(QStringLiteral("Encrypt"), this);
  m_Encrypt->setObjectName(QStringLiteral("Encrypt1004"));
  m_Verify = new QCheckBox(QStringLiteral("Verify"), this);
  m_Verify->setObjectName(QStringLiteral("Verify1031"));
  m_Remove = new QCheckBox(QStringLiteral("Safely Remove"), this);
  m_Remove->setObjectName(QStringLiteral("SafelyRemove1032"));
  for (QCheckBox* c : {m_Zip, m_Encrypt, m_Verify, m_Remove}) {
    c->setStyleSheet(QStringLiteral("color: rgb(1,10,118)"));
    row->addWidget(c);
  }
  row->addWidget(m_EjectButton);
  // the archive is where encryption lives: the boxes say so
  connect(m_Encrypt, &QCheckBox::toggled, this, [this](bool on) {
    if (on) m_Zip->setChecked(true);
  });
  connect(m_Zip, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) m_Encrypt->setChecked(false);
  });
  connect(m_CopyButton, &QToolButton::clicked, this, [this] { CopyTo(); });
  connect(m_EjectButton, &QToolButton::clicked, this, [this] { SafetyEject(); });
  g_Instance = this;
  LoadDeclaredRoots();
  Rescan();
  m_Watch = std::make_unique<qplat::CDriveWatch>([this] {
    QMetaObject::invokeMethod(
        this, [this] { UpdateDrives(); }, Qt::QueuedConnection);
  });
}

CUSBControl::~CUSBControl() {
  m_Watch.reset();
  if (m_Background.joinable()) m_Background.join();
  m_Sequence.reset();
  m_Proxy.reset();
  if (g_Instance == this) g_Instance = nullptr;
}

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
  for (const SDriveNotice& n : notices) {
    const QString root = QString::fromStdString(n.root);
    if (m_Host.driveChanged) m_Host.driveChanged(n.event == EDriveEvent::Arrived, root);
    if (!n.text.empty()) Notice(QString::fromStdString(n.text));
  }
  emit DrivesChanged();
}

void CUSBControl::RebuildButtons() {
  for (QToolButton* b : m_DriveButtons) b->deleteLater();
  m_DriveButtons.clear();
  const auto& buttons = m_List.Buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const SDriveButton& d = buttons[i];
    auto* b =
        RoundButton(QString::fromStdString(d.caption), QStringLiteral("Drive%1").arg(kFirstDriveButton + i), this);
    b->setCheckable(true);
    b->setChecked(int(i) == m_List.Selected());
    b->setToolTip(QString::fromStdString(d.root));
    if (d.state == kButtonEjected)
      b->setStyleSheet(b->styleSheet() + QStringLiteral("QToolButton{color:#888;font-style:italic}"));
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, i] { SelectDrive(int(i)); });
    m_ButtonRow->addWidget(b);
    m_DriveButtons.push_back(b);
  }
}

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
  m_EjectButton->setText(ejected ? QStringLiteral("Mount again") : QStringLiteral("Safety Eject"));
  m_CopyButton->setToolTip(QString::fromStdString(m_List.CopyTip()));
  m_EjectButton->setToolTip(QString::fromStdString(m_List.EjectTip()));
  m_Info->setText(m_Notice.isEmpty() ? QString::fromStdString(m_List.InfoText()) : m_Notice);
  RefreshCapacity();
}

void CUSBControl::RefreshCapacity() {
  const SDriveButton* b = m_List.SelectedButton();
  if (!b || b->state == kButtonEjected) {
    m_Capacity->Clear();
    return;
  }
  std::uint64_t selection = 0;
  if (m_Doc) {
    std::lock_guard lock(m_Doc->Lock());
    selection = m_Doc->m_ResultBytes;
  }
  m_Capacity->SetBar(ComputeCapacityBar(b->total, b->free, Busy() ? 0 : selection));
}

QString CUSBControl::InfoText() const { return m_Info->text(); }
QString CUSBControl::CapacityCaption() const { return m_Capacity->Caption(); }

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

STransferOptions CUSBControl::Options() const {
  return {m_Zip->isChecked(), m_Encrypt->isChecked(), m_Verify->isChecked(), m_Remove->isChecked()};
}

void CUSBControl::SetOptions(const STransferOptions& o) {
  m_Zip->setChecked(o.zip);
  m_Encrypt->setChecked(o.encrypt);
  m_Verify->setChecked(o.verify);
  m_Remove->setChecked(o.safelyRemove);
}

void CUSBControl::SetTransferView(CCopyToUSBView* view) { m_View = view; }

void CUSBControl::RequestView(int mode) {
  if (m_Host.setLeftView) m_Host.setLeftView(mode);
}

void CUSBControl::ShowPath(const QString& path) {
  if (m_Host.showPath) m_Host.showPath(path);
}

// ------------------------------------------------------------------ the transfer sequence

bool CUSBControl::CanCopy() const {
  const SDriveButton* b = m_List.SelectedButton();
  return !Busy() && b && b->state != kButtonEjected && m_Doc;
}

void CUSBControl::CopyTo() {
  if (!CanCopy()) return;  // a step is running, or no drive: nothing
  const SDriveButton* b = m_List.SelectedButton();
  const STransferOptions options = Normalise(Options());
  m_Preparing = true;
  auto* dlg = new QInputDialog(this);
  dlg->setObjectName(QStringLiteral("Destination233"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(QStringLiteral("Copy to"));
  dlg->setLabelText(options.zip ? QStringLiteral("Pack the collected files into this archive on the drive:")
                                : QStringLiteral("Copy the collected files into this folder on the drive:"));
  dlg->resize(560, dlg->sizeHint().height());
  const std::string proposed = CTransferSequence::DefaultDestination(b->root, options.zip, qplat::Now());
  dlg->setTextValue(QString::fromStdString(proposed));
  connect(dlg, &QDialog::finished, this, [this, dlg, options](int result) {
    if (result != QDialog::Accepted || dlg->textValue().trimmed().isEmpty()) {
      m_Preparing = false;
      return;
    }
    const QString destination = dlg->textValue().trimmed();
    m_Destination = destination;
    RequestView(kViewCopyToDrive);
    const SDriveButton* drive = m_List.SelectedButton();
    std::string fs = drive ? drive->info.fsType : std::string();
    if (fs.empty() && drive) fs = qplat::FileSystemType(drive->root);
    const SPreflightResult check =
        RunPreflight(*m_Doc, destination.toStdString(), fs, drive ? drive->free : 0, options.zip);
    if (m_View) {
      m_View->FillList();
      m_View->ShowProblems(check.problems);
    }
    auto askPassword = [this, options, destination] {
      if (!options.encrypt) {
        StartTransfer(destination, QString());
        return;
      }
      auto* in = new QInputDialog(this);
      in->setObjectName(QStringLiteral("Password215"));
      in->setAttribute(Qt::WA_DeleteOnClose);
      in->setWindowTitle(QStringLiteral("Password"));
      in->setLabelText(QStringLiteral("Password of the archive:"));
      in->setTextEchoMode(QLineEdit::Password);
      connect(in, &QInputDialog::finished, this, [this, in, destination](int r) {
        if (r != QDialog::Accepted || in->textValue().isEmpty()) {
          m_Preparing = false;
          return;
        }
        const QString password = in->textValue();
        in->setTextValue(QString());
        StartTransfer(destination, password);
      });
      in->open();
    };
    if (check.problems.empty()) {
      askPassword();
      return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Copy to"),
                                QStringLiteral("%1 problem(s) were found before anything was written; they are "
                                               "listed in the transfer view.\nGo on with the rest?")
                                    .arg(check.problems.size()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("Preflight"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* goOn = box->addButton(QStringLiteral("Go On"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Stop"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, this, [this, box, goOn, askPassword] {
      if (box->clickedButton() == goOn) {
        askPassword();
      } else {
        m_Preparing = false;
      }
    });
    box->open();
  });
  dlg->open();
}

void CUSBControl::StartTransfer(const QString& destination, const QString& password) {
  const SDriveButton* b = m_List.SelectedButton();
  m_Preparing = false;
  if (!b) return;
  qplat::SDriveInfo drive = b->info;
  if (drive.root.empty()) drive.root = b->root;
  m_Summary = {};
  const int rc = m_Sequence->Start(Options(), drive, destination.toStdString(), password.toStdString(), m_Proxy.get());
  m_TransferRoot = drive.root;
  if (rc != 1 && m_View) m_View->OnStage(QStringLiteral("The transfer could not be started."));
  RefreshCapacity();
}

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
  box->setStyleSheet(active ? QStringLiteral("color: rgb(161,152,4)") : QStringLiteral("color: rgb(1,10,118)"));
}

void CUSBControl::OnStep(int step, bool active) {
  QMetaObject::invokeMethod(
      this, [this, step, active] { MarkStep(step, active); }, Qt::QueuedConnection);
}

void CUSBControl::OnStage(const std::string& text) {
  const QString t = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      this,
      [this, t] {
        if (m_View) m_View->OnStage(t);
      },
      Qt::QueuedConnection);
}

void CUSBControl::OnVerifyFailed(const std::string& source, const std::string& target, const std::string& why) {
  const QString s = QString::fromStdString(source), t = QString::fromStdString(target), w = QString::fromStdString(why);
  QMetaObject::invokeMethod(
      this,
      [this, s, t, w] {
        if (m_View) m_View->OnVerifyFailed(s, t, w);
      },
      Qt::QueuedConnection);
}

void CUSBControl::OnFinished(const STransferSummary& summary) {
  QMetaObject::invokeMethod(
      this,
      [this, summary] {
        m_Summary = summary;
        m_ActiveStep = 0;
        for (QCheckBox* c : {m_Zip, m_Encrypt, m_Verify, m_Remove}) {
          c->setText(c->text().remove(QStringLiteral("\u25B6 ")).remove(QStringLiteral(" \u2713")));
          c->setStyleSheet(QStringLiteral("color: rgb(1,10,118)"));
        }
        if (summary.removed) m_List.NoteEjectedByUs(m_TransferRoot);
        if (m_View) m_View->OnFinished(summary);
        if (!summary.removeMessage.empty()) Notice(QString::fromStdString(summary.removeMessage));
        UpdateDrives();
        emit TransferFinished();
      },
      Qt::QueuedConnection);
}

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

void CUSBControl::SafetyEject() {
  const SDriveButton* b = m_List.SelectedButton();
  if (!b || b->kind != kKindDrive || Busy()) return;
  qplat::SDriveInfo drive = b->info;
  const bool ejected = b->state == kButtonEjected;
  auto message = std::make_shared<std::string>();
  auto rc = std::make_shared<int>(0);
  m_EjectButton->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!ejected) {
    if (m_Host.driveGoingAway) m_Host.driveGoingAway(QString::fromStdString(drive.root));
    m_List.NoteEjectedByUs(drive.root);
  }
  RunInBackground(
      [this, drive, ejected, message, rc] {
        std::string root;
        *rc = ejected ? m_Drives->Remount(drive, root, *message) : m_Drives->Eject(drive, true, *message);
      },
      [this, message, rc] {
        QApplication::restoreOverrideCursor();
        m_EjectButton->setEnabled(true);
        if (*rc != qplat::kDriveOk || !message->empty()) Notice(QString::fromStdString(*message));
        UpdateDrives();
      });
}
