/*
 * Runs the destination dialog: an editable combo of drives and recent folders, a folder tree kept
 * in step with it, and an inline error label. With dated paths, every entry and every tree click
 * passes through Dated(), which joins today's text with the chosen folder. On OK, an empty path or
 * a missing folder opens a message box without a nested loop, and a Yes leads on to Finish. Finish
 * stores the path undated among the document's recent destinations and closes the dialog.
 */
#include "copyengine/ui/CDiaDestination.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "copyengine/DatedFolder.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "widgets/Readable.h"

namespace {

// These texts are only marked for translation here; tr() translates them where they are shown.
const char* const kTextEmpty = QT_TRANSLATE_NOOP("CDiaDestination", "The Destination folder cannot be NULL!");
// The line breaks of these texts are the platform's.
const char* const kTextCreate =
    QT_TRANSLATE_NOOP("CDiaDestination", "The directory does not exist! \nyou want to create it?");
const char* const kTextNoDisk =
    QT_TRANSLATE_NOOP("CDiaDestination", "The disk does not exist! \nyou need a available directory.");

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Keeps only the mount points that the platform layer calls user volumes, in mount-table order.
std::vector<std::string> CDiaDestination::MountedDrives() {
  std::vector<std::string> out;
  for (const qplat::SMount& m : qplat::ReadMounts())
    if (qplat::IsUserVolume(m)) out.push_back(m.mountPoint);
  return out;
}

CDiaDestination::CDiaDestination(CKORDEXDoc* doc, QWidget* parent) : CDiaDestination(doc, true, parent) {}

CDiaDestination::CDiaDestination(CKORDEXDoc* doc, bool dated, QWidget* parent)
    : QDialog(parent), m_Doc(doc), m_DatedPaths(dated), m_Drives(&MountedDrives) {
  setObjectName(QStringLiteral("CDiaDestination"));
  setWindowTitle(tr("Destination folder"));
  m_Combo = new QComboBox(this);
  m_Combo->setEditable(true);
  m_Combo->setInsertPolicy(QComboBox::NoInsert);
  m_Arrow = new QPushButton(QStringLiteral("->"), this);
  m_Arrow->setAutoDefault(false);
  m_Arrow->setFixedWidth(32);
  m_Model = new QFileSystemModel(this);
  m_Model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  // Only folders are listed, and hidden columns leave just the name, so the tree picks folders
  // alone.
  m_Model->setRootPath(QStringLiteral("/"));
  m_Tree = new QTreeView(this);
  m_Tree->setModel(m_Model);
  for (int c = 1; c < m_Model->columnCount(); ++c) m_Tree->hideColumn(c);
  m_Tree->header()->hide();
  m_Message = new QLabel(this);
  m_Message->hide();
  m_Ok = new QPushButton(tr("OK"), this);
  m_Cancel = new QPushButton(tr("Cancel"), this);
  m_Ok->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_Combo, 0, 0);
  grid->addWidget(m_Arrow, 0, 1);
  grid->addWidget(m_Tree, 1, 0, 1, 2);
  grid->addWidget(m_Message, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_Ok);
  buttons->addWidget(m_Cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  resize(460, 380);

  connect(m_Ok, &QPushButton::clicked, this, &CDiaDestination::accept);
  connect(m_Cancel, &QPushButton::clicked, this, &CDiaDestination::reject);
  // The arrow shows the typed path in the tree. A path that is already dated shows its parent. Any
  // other path is shown as typed and then replaced by its dated form.
  connect(m_Arrow, &QPushButton::clicked, this, [this] {
    const QString p = Path();
    if (m_DatedPaths && qcopy::IsDatedPath(p.toStdString())) {
      ShowInTree(QFileInfo(p).path());
    } else {
      ShowInTree(p);
      if (m_DatedPaths) m_Combo->setEditText(Dated(p));
    }
  });
  connect(m_Tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    const QString folder = m_Model->filePath(index);
    m_Combo->setEditText(m_DatedPaths ? Dated(folder) : folder);
  });
  connect(m_Combo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    m_Combo->setEditText(m_Combo->itemText(i));
    ShowInTree(m_Combo->itemText(i));
  });
}

// When no current drive is set, the process's working directory is handed to MakeDatedPath as the
// fallback.
QString CDiaDestination::Dated(const QString& path) const {
  if (!m_DatedPaths) return path;
  std::string fallback = m_CurrentDrive.toStdString();
  if (fallback.empty()) fallback = QDir::currentPath().toStdString();
  return Qs(qcopy::MakeDatedPath(path.toStdString(), qcopy::TodayText(), m_Zip, fallback));
}

void CDiaDestination::Start(const QString& path) {
  m_Combo->clear();
  // Drives are added first and then recent folders, each in dated form; an entry equal to one
  // already in the box is skipped.
  for (const std::string& d : m_Drives ? m_Drives() : std::vector<std::string>()) {
    const QString entry = Dated(Qs(d));
    if (m_Combo->findText(entry) < 0) m_Combo->addItem(entry);
  }
  std::vector<std::string> recent;
  if (m_Doc) {
    // The recent list is copied while the document lock is held, so the Dated() calls below run
    // after it is released.
    std::lock_guard lock(m_Doc->Lock());
    recent.assign(m_Doc->m_RecentDestinations.begin(), m_Doc->m_RecentDestinations.end());
  }
  for (const std::string& r : recent) {
    const QString entry = Dated(Qs(r));
    if (m_Combo->findText(entry) < 0) m_Combo->addItem(entry);
  }
  // The shown text comes from the given path, else from the current drive's entry, else from the
  // first entry. With an empty box and dated paths it is a dated "USBData" folder in the working
  // directory. If none of these applies, it stays empty.
  QString shown;
  if (!path.isEmpty()) {
    shown = Dated(path);
  } else if (m_Combo->count() > 0) {
    const int current = m_CurrentDrive.isEmpty() ? -1 : m_Combo->findText(Dated(m_CurrentDrive));
    shown = m_Combo->itemText(current >= 0 ? current : 0);
  } else if (m_DatedPaths) {
    shown = Dated(QDir(QDir::currentPath()).filePath(QStringLiteral("USBData")));
  }
  // Finish compares against this to decide whether the chosen path is remembered.
  m_Initial = shown;
  m_Combo->setEditText(shown);
  const int at = m_Combo->findText(shown);
  if (at >= 0) m_Combo->setCurrentIndex(at);
  ShowInTree(shown);
}

QString CDiaDestination::Path() const { return m_Combo->currentText().trimmed(); }

void CDiaDestination::ShowInTree(const QString& path) {
  QString p = path;
  while (!p.isEmpty() && !QFileInfo(p).isDir() && p != QStringLiteral("/")) p = QFileInfo(p).path();
  if (p.isEmpty()) return;
  const QModelIndex index = m_Model->index(p);
  if (!index.isValid()) return;
  m_Tree->setCurrentIndex(index);
  m_Tree->scrollTo(index);
  m_Tree->expand(index);
}

// The box is opened with open(), not exec(), and deletes itself on close. m_Question points at it
// only until it finishes.
void CDiaDestination::Ask(const QString& text, bool question, std::function<void()> onYes) {
  auto* box = new QMessageBox(question ? QMessageBox::Question : QMessageBox::Information, windowTitle(), text,
                              question ? QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No)
                                       : QMessageBox::StandardButtons(QMessageBox::Ok),
                              this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  m_Question = box;
  connect(box, &QMessageBox::finished, this, [this, box, onYes](int) {
    // A notice box has only OK, and its OK click never matches the Yes button, so onYes runs only
    // for a Yes answer.
    const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
    m_Question = nullptr;
    if (yes && onYes) onYes();
  });
  box->open();
}

void CDiaDestination::accept() {
  const QString path = Path();
  m_Message->hide();
  if (path.isEmpty()) {
    m_Message->setText(tr(kTextEmpty));
    // red, or a lighter red where the dialog's ground is dark
    m_Message->setStyleSheet(
        QStringLiteral("color: %1")
            .arg(ReadableOn(QColor(0xb0, 0, 0), palette().color(QPalette::Window), QColor(255, 128, 128)).name()));
    m_Message->show();
    m_Combo->setFocus();
    return;
  }
  // A zip with dated paths may name a folder that does not exist yet; every other case needs an
  // existing folder.
  const bool mustExist = !(m_DatedPaths && m_Zip);
  if (mustExist && !QFileInfo(path).isDir()) {
    // When the drive root exists, the user is asked to create the folder; without it only a notice
    // is shown and the dialog stays open.
    if (QFileInfo(Qs(qcopy::DriveRootOf(path.toStdString()))).isDir())
      Ask(tr(kTextCreate), true, [this, path] { Finish(path); });
    else Ask(tr(kTextNoDisk), false, nullptr);
    return;
  }
  Finish(path);
}

void CDiaDestination::Finish(const QString& path) {
  // With dated paths a choice is remembered only when it differs from the initial text and is not
  // already an entry. Without dates it is always remembered.
  const bool remember = m_DatedPaths ? (path != m_Initial && m_Combo->findText(path) < 0) : true;
  if (remember && m_Doc) m_Doc->AddRecentDestination(qcopy::UndatedPath(path.toStdString()));
  m_Combo->setEditText(path);
  QDialog::accept();
}
