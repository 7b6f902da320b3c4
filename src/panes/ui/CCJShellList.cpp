/*
 * Shows one pane's folder as a sortable four-column list and carries out the file commands started
 * from it. CFileListModel holds the rows. A CDirMonitor watches the listed folder and, through
 * CMonitorSink, restarts a 120 ms timer that reloads the model once the notices pause. The
 * commands go through IPaneHost (shell operations, zip, status bar) and keep the attached folder
 * tree in step. Renaming uses the shared in-place editor, and the clipboard and drag-and-drop use
 * the forms built in ClipboardPaths.
 */
#include "panes/ui/CCJShellList.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QToolTip>
#include <QUrl>

#include "collect/CDirMonitor.h"
#include "copyengine/ui/CDiaCopyFiles.h"
#include "document/IMessageSink.h"
#include "copyengine/ui/CDiaNewDirectory.h"
#include "panes/CSendFileTo.h"
#include "panes/ClipboardPaths.h"
#include "panes/PaneConstants.h"
#include "panes/PaneTexts.h"
#include "panes/RenameCheck.h"
#include "panes/ui/CWorkRunner.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CListItemEdit.h"
#include "panes/ui/IPaneHost.h"
#include "panes/ui/PaneFormat.h"
#include "panes/ui/DropSupport.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/PathStyle.h"
#include "widgets/KeyCodes.h"

namespace {

// Joins the two parts through qplat::JoinPath on std::string and converts the result back.
QString Join(const QString& folder, const QString& name) {
  return QString::fromStdString(qplat::JoinPath(folder.toStdString(), name.toStdString()));
}

// Copies the row into the plain struct that the panes text functions take.
panes::SItemInfo InfoOf(const SListRow& r) {
  panes::SItemInfo i;
  i.name = r.name.toStdString();
  i.isFolder = r.IsFolder();
  i.size = r.size;
  i.modified = r.modified;
  i.created = r.created;
  return i;
}

}  // namespace

// The directory monitor's notices arrive on its thread and are handed to the list's.
class CCJShellList::CMonitorSink : public IMessageSink {
 public:
  explicit CMonitorSink(CCJShellList* list) : m_List(list) {}
  // Handled exactly like a post, so the monitor's thread never waits on the list.
  void SendMessage(unsigned message, std::intptr_t w, std::intptr_t l) override { PostMessage(message, w, l); }
  void PostMessage(unsigned, std::intptr_t, std::intptr_t) override {
    // The message and its values are ignored. Each notice only restarts the single-shot change
    // timer, queued so that it starts on the list's thread. A burst of notices therefore ends in
    // one Refresh, 120 ms after the last of them.
    QMetaObject::invokeMethod(
        m_List, [list = m_List] { list->m_ChangeTimer.start(); }, Qt::QueuedConnection);
  }

 private:
  // Not owned here; the sink only reaches the list's timer through it.
  CCJShellList* m_List;
};

// The watch is stopped and the monitor destroyed inside the body, so this happens before any other
// member is torn down, the sink it posts to among them.
CCJShellList::~CCJShellList() {
  if (m_Monitor) m_Monitor->StopWatch();
  m_Monitor.reset();
}

// The model is parented to the list, which therefore owns it.
CCJShellList::CCJShellList(QWidget* parent) : QTreeView(parent), m_Model(new CFileListModel(this)) {
  setObjectName(QStringLiteral("CCJShellList"));
  setModel(m_Model);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The drop target is shown instead by drawRow's highlight of m_DropRow.
  setDropIndicatorShown(false);
  setSortingEnabled(true);
  sortByColumn(panes::kColName, Qt::AscendingOrder);
  for (int c = 0; c < panes::kColumnCount; ++c) setColumnWidth(c, panes::kColumnWidths[c]);
  // the name takes what the other columns leave (see FitNameColumn)
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(40);
  // While FitNameColumn sets the width itself, m_FittingName makes the handler ignore the resize.
  // Once the user sizes the name column, FitNameColumn leaves it alone. A resize of any other
  // column refits the name column.
  connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
    if (m_FittingName) return;
    if (section == panes::kColName) m_NameSizedByUser = true;
    else FitNameColumn();
  });
  header()->setSectionsMovable(false);
  m_RenameTimer.setSingleShot(true);
  m_RenameTimer.setInterval(panes::kSlowClickDelayMs);
  // Fires only if the row clicked twice is still the focused one when the 500 ms pass.
  connect(&m_RenameTimer, &QTimer::timeout, this, [this] {
    if (m_LastClickRow >= 0 && m_LastClickRow == FocusedRow()) RenameRow(m_LastClickRow);
  });
  connect(m_Model, &CFileListModel::loaded, this, [this](int items) {
    // the other pane finishing its listing must not take over the status bar
    if (m_Host && (hasFocus() || m_Host->InActivePane(this)))
      m_Host->SetStatusText(QString::fromStdString(panes::ItemsText(items)));
    // Gives the first row focus without selecting it, and only when no row is current.
    if (!currentIndex().isValid() && m_Model->rowCount() > 0)
      selectionModel()->setCurrentIndex(m_Model->index(0, 0), QItemSelectionModel::NoUpdate);
    // The name is cleared before the call, because ShowItem stores it again only while the model
    // is still loading.
    if (!m_PendingShow.isEmpty()) {
      QString name = m_PendingShow;
      m_PendingShow.clear();
      ShowItem(name);
    }
  });
  connect(m_Model, &CFileListModel::itemsAdded, this, [this](const QStringList& n) { OnItemsAdded(n); });
  // Collects the bursts of monitor notices into one reload (see CMonitorSink).
  m_ChangeTimer.setSingleShot(true);
  m_ChangeTimer.setInterval(120);
  connect(&m_ChangeTimer, &QTimer::timeout, this, [this] { Refresh(); });
  // The sink is created first because the monitor is given a raw pointer to it.
  m_MonitorSink = std::make_unique<CMonitorSink>(this);
  m_Monitor = std::make_unique<CDirMonitor>(m_MonitorSink.get());
}

// Any rename in progress or pending reveal belongs to the old folder and is dropped. The monitor
// gets an empty path before the load and the new folder only after a successful load, so a failed
// load returns false with the monitor still on the empty path.
bool CCJShellList::ListFolder(const QString& folder) {
  CancelRename();
  m_PendingShow.clear();
  m_Monitor->Watch(std::string());
  if (!m_Model->Load(folder)) return false;
  m_Monitor->Watch(folder.toStdString());
  if (m_Model->rowCount() > 0) selectionModel()->setCurrentIndex(m_Model->index(0, 0), QItemSelectionModel::NoUpdate);
  scrollToTop();
  return true;
}

// The ".." row is never reported. The rows are sorted, so first() is the topmost selected item.
QList<int> CCJShellList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& ix : selectionModel()->selectedRows(0))
    if (m_Model->Row(ix.row()).kind != panes::kRowKindParent) rows << ix.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QStringList CCJShellList::SelectedNames() const {
  QStringList names;
  for (int r : SelectedRows()) names << m_Model->Row(r).name;
  return names;
}

bool CCJShellList::IsRowSelected(int row) const { return selectionModel()->isRowSelected(row, QModelIndex()); }

int CCJShellList::FocusedRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

// Rows out of range are ignored. Otherwise the selection becomes the whole of this one row, which
// also becomes current.
void CCJShellList::SelectRow(int row, bool focus) {
  if (row < 0 || row >= m_Model->rowCount()) return;
  QModelIndex ix = m_Model->index(row, 0);
  selectionModel()->setCurrentIndex(ix, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(ix, QAbstractItemView::EnsureVisible);
  if (focus) setFocus(Qt::OtherFocusReason);
}

void CCJShellList::OpenFocused() { OpenRow(FocusedRow()); }

// Folders, ".." included, open through the folder tree and not by listing them here. For "..", the
// name of the folder being left is stored so that it is revealed once the parent's listing has
// loaded. At the root, ".." does nothing. Files go to the host.
void CCJShellList::OpenRow(int row) {
  if (row < 0 || row >= m_Model->rowCount()) return;
  const SListRow& r = m_Model->Row(row);
  const QString path = m_Model->PathOf(row);
  if (r.kind == panes::kRowKindParent) {
    if (qplat::IsRoot(Folder().toStdString())) return;
    const QString from = QFileInfo(Folder()).fileName();
    if (m_Tree && m_Tree->SelectPath(path)) m_PendingShow = from;
    return;
  }
  if (r.IsFolder()) {
    if (m_Tree) m_Tree->SelectPath(path);
    return;
  }
  if (m_Host) m_Host->OpenPath(path, this);
}

// The editor starts 4 px past the icon. Its width is at least the name's width plus kEditorSlack
// and at most what is left of the viewport. For example, a 200 px column with a 250 px name gives
// 270 px, unless the viewport's edge comes first.
void CCJShellList::RenameRow(int row) {
  m_RenameTimer.stop();
  if (row < 0 || row >= m_Model->rowCount() || m_Model->Row(row).kind == panes::kRowKindParent) return;
  QModelIndex ix = m_Model->index(row, panes::kColName);
  scrollTo(ix);
  QRect r = visualRect(ix);
  const int icon = iconSize().isValid() ? iconSize().width() : 16;
  r.setLeft(r.left() + icon + 4);
  QFontMetrics fm(font());
  const QString old = m_Model->Row(row).name;
  r.setWidth(
      std::min(std::max(r.width(), fm.horizontalAdvance(old) + panes::kEditorSlack), viewport()->width() - r.left()));
  m_EditRow = row;
  const QString folder = Folder();
  CListItemEdit::GetItemEditor().BeginListEdit(
      r, viewport(), row, 0, old, [this, old, folder](const CListItemEdit::SEditEnd& e) {
        m_EditRow = -1;
        // The edit is dropped if it is empty or unchanged, if there is no host, or if the list
        // moved to another folder while it was open.
        if (e.text.isEmpty() || e.text == old || folder != Folder() || !m_Host) return;
        const std::string problem = panes::RenameProblem(folder.toStdString(), old.toStdString(), e.text.toStdString());
        if (!problem.empty()) {
          CWorkRunner::ShowNotice(this, tr("Rename"), QString::fromStdString(problem));
          return;
        }
        const QString from = Join(folder, old), to = Join(folder, e.text);
        const QString newName = e.text;
        m_Host->RunShellOp(
            EShellOp::Rename, {from}, to, panes::kFlagsRename, this, [this, old, from, to, folder, newName](int rc) {
              // the selection follows the item, and only when it arrived under its new name
              // (on a volume that ignores case the old spelling still finds a case-only rename)
              const bool caseOnly = QString::compare(from, to, Qt::CaseInsensitive) == 0;
              // The list is changed only when the operation succeeded, the list is still on the
              // same folder, the new path exists and, for a rename that is not case-only, the old
              // path is gone.
              if (rc != 0 || folder != Folder() || !QFileInfo(to).exists() || (!caseOnly && QFileInfo(from).exists()))
                return;
              // A negative result means the old name is no longer a row, and the selection is then
              // left as it is.
              const int renamed = m_Model->ReplaceItem(old, to);
              if (renamed >= 0) SelectRow(renamed);
              if (panes::IsZipName(newName.toStdString()) && m_Host) m_Host->NotePath(from);
              // A renamed folder is renamed in the tree as well, so the tree keeps the same node
              // under its new path.
              if (QFileInfo(to).isDir() && m_Tree) m_Tree->RenameFolderNode(from, to);
            });
      });
}

// Returns false when the dialog is cancelled, leaving target untouched. With a host, the dialog
// accepts when the key that started the command is pressed again; keys 15 and 16, and 17 and 18,
// count as one key each.
bool CCJShellList::RunTransferDialog(const QString& caption, const QString& label, const QStringList& targets,
                                     int preselect, const QString& initial, int confirmIndex, QString& target) {
  CDiaCopyFiles dlg(this);
  dlg.SetCaption(caption);
  dlg.SetLabel(label);
  if (!targets.isEmpty()) dlg.SetTargets(targets, preselect);
  if (!initial.isEmpty()) dlg.SetTarget(initial);
  if (m_Host) {
    IPaneHost* host = m_Host;
    dlg.SetConfirmKey(host->HotKeyName(host->HotKeyCode(confirmIndex)), [host, confirmIndex](const QKeyEvent* k) {
      SKeyState s = KeyStateOf(k);
      int idx = host->FindHotKey(s.vk, s.ctrl, s.alt, s.shift);
      // indexes 15/16 and 17/18 are one command each
      if ((confirmIndex == 15 && idx == 16) || (confirmIndex == 17 && idx == 18)) return true;
      return idx == confirmIndex;
    });
  }
  dlg.SetNameSelectionKey(9);
  if (dlg.exec() != QDialog::Accepted) return false;
  target = dlg.Target();
  return true;
}

// Does nothing without a host, without an other folder, or when both panes list the same path. One
// item proposes other/name as the target and several propose the other folder. Only a move
// refreshes this list afterwards, whatever the result, because a copy leaves this folder as it
// was.
void CCJShellList::CopyOrMoveToOther(bool move) {
  if (!m_Host) return;
  const QString folder = Folder(), other = m_Host->OtherFolder(this);
  if (folder.isEmpty() || other.isEmpty() || qplat::SamePath(folder.toStdString(), other.toStdString())) return;
  const QStringList names = SelectedNames();
  if (names.isEmpty()) return;
  std::vector<std::string> n;
  for (const QString& s : names) n.push_back(s.toStdString());
  const QString label = QString::fromStdString(panes::TransferLabel(move ? "Move" : "Copy", folder.toStdString(), n));
  const QString initial = names.size() == 1 ? Join(other, names[0]) : other;
  QString target;
  if (!RunTransferDialog(move ? tr("Move Files") : tr("Copy Files"), label, {}, -1, initial,
                         move ? panes::kHotMove : panes::kHotCopy, target))
    return;
  // A '*' typed after the first character makes the target its folder (see CutWildcardTarget).
  target = QString::fromStdString(panes::CutWildcardTarget(target.toStdString()));
  QStringList sources;
  for (const QString& s : names) sources << Join(folder, s);
  m_Host->RunShellOp(move ? EShellOp::Move : EShellOp::Copy, sources, target, panes::kFlagsCopyMove, this,
                     [this, move](int) {
                       if (move) Refresh();
                     });
}

// The focused item's name, but never "..", is offered as the starting name. CreateFolderTree may
// create several levels at once, and a failure is shown with the error text for its code.
void CCJShellList::NewFolder() {
  const QString folder = Folder();
  if (folder.isEmpty()) return;
  CDiaNewDirectory dlg(this);
  dlg.SetLabel(tr("Create directory in: ") + folder);
  int focused = FocusedRow();
  if (focused >= 0 && m_Model->Row(focused).kind != panes::kRowKindParent) dlg.SetName(m_Model->Row(focused).name);
  if (dlg.exec() != QDialog::Accepted) return;
  const QString name = dlg.Name();
  if (name.isEmpty()) return;
  const QString path = Join(folder, name);
  int rc = qplat::CreateFolderTree(path.toStdString());
  if (rc != 0) {
    QMessageBox::warning(this, QStringLiteral("Quillet"),
                         path + QStringLiteral("\n") + QString::fromStdString(qplat::ErrorText(rc)));
    return;
  }
  // the row of the first level below this folder (the name may hold several levels)
  QString first = name.section('/', 0, 0, QString::SectionSkipEmpty);
  int row = m_Model->SetItem(Join(folder, first));
  if (row >= 0) SelectRow(row);
  if (m_Tree) m_Tree->AddFolderNode(Join(folder, first));
  if (m_Host) m_Host->NotePath(path);
}

// The topmost selected row is remembered before the operation, to place the selection afterwards.
void CCJShellList::DeleteSelected(bool permanently) {
  const QStringList names = SelectedNames();
  if (names.isEmpty() || !m_Host) return;
  QStringList sources;
  for (const QString& n : names) sources << Join(Folder(), n);
  const int first = SelectedRows().first();
  const QString folder = Folder();
  m_Host->RunShellOp(EShellOp::Delete, sources, QString(), panes::DeleteFlags(permanently), this,
                     [this, names, first, folder](int) {
                       if (folder != Folder()) return;
                       for (const QString& n : names) {
                         const QString p = Join(folder, n);
                         // A name stays if its path still exists. QFileInfo::exists follows links,
                         // so isSymLink also keeps a link whose target is gone.
                         if (QFileInfo::exists(p) || QFileInfo(p).isSymLink()) continue;
                         const int row = m_Model->FindRow(n);
                         if (row >= 0 && m_Model->Row(row).IsFolder() && m_Tree) m_Tree->RemoveFolderNode(p);
                         m_Model->RemoveItem(n);
                       }
                       // The selection lands on the same row index, clamped to the last row. With
                       // 10 rows and rows 3 to 5 deleted, that is row 3 of 7. With no rows left,
                       // the index is -1, which SelectRow ignores.
                       SelectRow(std::min(first, m_Model->rowCount() - 1), hasFocus());
                     });
}

// Folders are left out. Nothing happens when MailCommand returns no command.
void CCJShellList::SendMail() {
  panes::CSendFileTo mail;
  for (int r : SelectedRows())
    if (!m_Model->Row(r).IsFolder()) mail.AddFile(m_Model->PathOf(r).toStdString());
  std::vector<std::string> cmd = mail.MailCommand();
  if (cmd.empty()) return;
  // The hand-over is watched: with no mail program (xdg-email ends with 3, "a required tool
  // could not be found") or no xdg-email at all the user is told, rather than nothing happening.
  QStringList args;
  // cmd[0] is the program and the remaining elements are its arguments.
  for (size_t i = 1; i < cmd.size(); ++i) args << QString::fromStdString(cmd[i]);
  // Parented to the list. It is freed with deleteLater either when it finishes or when it fails to
  // start.
  auto* proc = new QProcess(this);
  proc->setProgram(QString::fromStdString(cmd[0]));
  proc->setArguments(args);
  proc->setStandardOutputFile(QProcess::nullDevice());
  proc->setStandardErrorFile(QProcess::nullDevice());
  const QString title = tr("Send E-Mail");
  connect(proc, &QProcess::finished, this, [this, proc, title](int code, QProcess::ExitStatus status) {
    proc->deleteLater();
    if (status == QProcess::NormalExit && code == 0) return;
    CWorkRunner::ShowNotice(this, title,
                            code == 3 ? tr("No e-mail program is set up, so the files were not sent.\n\n"
                                           "Choose a mail program in your desktop's default applications.")
                                      : tr("The e-mail program did not take the message (xdg-email ended "
                                           "with code %1).")
                                            .arg(code));
  });
  connect(proc, &QProcess::errorOccurred, this, [this, proc, title](QProcess::ProcessError e) {
    // Only a failure to start is handled here. After a crash, QProcess still emits finished, which
    // reports it as a failure.
    if (e != QProcess::FailedToStart) return;
    proc->deleteLater();
    CWorkRunner::ShowNotice(this, title,
                            tr("No e-mail program could be asked: xdg-email (from xdg-utils) is not "
                               "installed, so the files were not sent."));
  });
  proc->start();
}

// confirmIndex < 0 means that hotIndex confirms, with 16 mapped to its twin 15. When there is no
// other folder, this folder stands in for it. The proposals are built from the first selected
// name.
void CCJShellList::Zip(int hotIndex, int confirmIndex) {
  if (!m_Host) return;
  const QStringList names = SelectedNames();
  if (names.isEmpty()) return;
  QString other = m_Host->OtherFolder(this);
  if (other.isEmpty()) other = Folder();
  std::vector<std::string> n;
  for (const QString& s : names) n.push_back(s.toStdString());
  QStringList targets;
  for (const std::string& p : panes::ZipProposals(Folder().toStdString(), other.toStdString(), n[0]))
    targets << QString::fromStdString(p);
  const int confirm = confirmIndex >= 0 ? confirmIndex : hotIndex == 16 ? 15 : hotIndex;
  QString target;
  if (!RunTransferDialog(tr("Zip Files"),
                         QString::fromStdString(panes::TransferLabel("Zip", Folder().toStdString(), n)), targets,
                         panes::ZipPreselection(hotIndex, static_cast<int>(names.size())), QString(), confirm, target))
    return;
  QStringList items;
  for (const QString& s : names) items << Join(Folder(), s);
  // This list is refreshed right after RunZip returns.
  m_Host->RunZip(target, items, this);
  Refresh();
}

void CCJShellList::Unzip(int hotIndex) {
  if (!m_Host) return;
  int focused = FocusedRow();
  const bool isZip = focused >= 0 && m_Model->Row(focused).kind != panes::kRowKindParent &&
                     !m_Model->Row(focused).IsFolder() && panes::IsZipName(m_Model->Row(focused).name.toStdString());
  // The focused row must be a file named *.zip. Otherwise only the unzip-to-other key (14) falls
  // back to a zip to the other folder, confirmed by that same key; the other unzip keys do
  // nothing.
  if (!isZip) {
    // zips as Shift+F5 does, confirmed by the key that started it
    if (hotIndex == panes::kHotUnzipOther) Zip(panes::kHotZipOther, panes::kHotUnzipOther);
    return;
  }
  QString other = m_Host->OtherFolder(this);
  if (other.isEmpty()) other = Folder();
  const QString archive = m_Model->Row(focused).name;
  QStringList targets;
  for (const std::string& p : panes::UnzipProposals(Folder().toStdString(), other.toStdString(), archive.toStdString()))
    targets << QString::fromStdString(p);
  QStringList names = SelectedNames();
  // With nothing selected, the focused archive is the one item. Of the selected names, only *.zip
  // ones are unzipped.
  if (names.isEmpty()) names << archive;
  std::vector<std::string> n;
  for (const QString& s : names) n.push_back(s.toStdString());
  const int confirm = hotIndex == 18 ? 17 : hotIndex;
  QString target;
  if (!RunTransferDialog(tr("UnZip Files"),
                         QString::fromStdString(panes::TransferLabel("UnZip", Folder().toStdString(), n)), targets,
                         panes::UnzipPreselection(hotIndex), QString(), confirm, target))
    return;
  QStringList archives;
  for (const QString& s : names)
    if (panes::IsZipName(s.toStdString())) archives << Join(Folder(), s);
  m_Host->RunUnzip(archives, target, this);
  Refresh();
}

// The list is offered four ways: as URLs, as the uri-list text with its final CRLF trimmed, as
// gnome-copied-files and as the KDE cut mark. The clipboard takes ownership of md.
void CCJShellList::PutOnClipboard(bool cut) {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  std::vector<std::string> paths;
  QList<QUrl> urls;
  for (int r : rows) {
    QString p = m_Model->PathOf(r);
    paths.push_back(p.toStdString());
    urls << QUrl::fromLocalFile(p);
  }
  auto* md = new QMimeData;
  md->setUrls(urls);
  md->setText(QString::fromStdString(panes::MakeUriList(paths)).trimmed());
  md->setData(QStringLiteral("x-special/gnome-copied-files"),
              QByteArray::fromStdString(panes::MakeGnomeCopiedFiles(paths, cut)));
  md->setData(QStringLiteral("application/x-kde-cutselection"),
              QByteArray::fromStdString(panes::MakeKdeCutSelection(cut)));
  QApplication::clipboard()->setMimeData(md);
}

// Needs clipboard data, a host and a listed folder. The files always go into the listed folder.
void CCJShellList::Paste() {
  const QMimeData* md = QApplication::clipboard()->mimeData();
  if (!md || !m_Host || Folder().isEmpty()) return;
  panes::SClipboardFiles files =
      panes::ReadClipboardFiles(md->data(QStringLiteral("x-special/gnome-copied-files")).toStdString(),
                                md->data(QStringLiteral("text/uri-list")).toStdString(),
                                md->data(QStringLiteral("application/x-kde-cutselection")).toStdString());
  if (files.paths.empty()) return;
  QStringList sources;
  for (const std::string& p : files.paths) sources << QString::fromStdString(p);
  const bool move = files.effect == panes::kEffectMove;
  // Kept so that the clipboard is cleared only if it still holds these very URLs when the move
  // ends.
  const QList<QUrl> pasted = md->urls();
  m_Host->RunShellOp(move ? EShellOp::Move : EShellOp::Copy, sources, Folder(), panes::kFlagsPaste, this,
                     [this, move, pasted](int rc) {
                       // after a move the clipboard is emptied, unless it took something else meanwhile
                       const QMimeData* now = QApplication::clipboard()->mimeData();
                       if (rc == 0 && move && now && now->urls() == pasted) QApplication::clipboard()->clear();
                       Refresh();
                     });
}

void CCJShellList::Refresh() { m_Model->Refresh(); }

// Selects every row below a leading ".." and makes the first item current.
void CCJShellList::SelectAllItems() {
  setFocus(Qt::ShortcutFocusReason);
  const int head = (m_Model->rowCount() > 0 && m_Model->Row(0).kind == panes::kRowKindParent) ? 1 : 0;
  if (m_Model->rowCount() <= head) return;
  QItemSelection sel(m_Model->index(head, 0), m_Model->index(m_Model->rowCount() - 1, panes::kColumnCount - 1));
  selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  selectionModel()->setCurrentIndex(m_Model->index(head, 0), QItemSelectionModel::NoUpdate);
  UpdateStatus();
}

void CCJShellList::ShowProperties() {
  const QList<int> rows = SelectedRows();
  QString text;
  // One row gets its full path, type, size (files only), and modified and created times. Several
  // rows get the count, the folder and file counts, and the sum of the rows' sizes. With none
  // selected, the listed folder itself is described.
  if (rows.size() == 1) {
    const SListRow& r = m_Model->Row(rows[0]);
    text = m_Model->PathOf(rows[0]) + tr("\n\nType: ") + m_Model->TypeText(r);
    if (!r.IsFolder())
      text += tr("\nSize: ") + panes::StatusSizeText(r.size) + QStringLiteral(" (") +
              QString::fromStdString(panes::GroupThousands(r.size)) + tr(" bytes)");
    text += tr("\nDate modified: ") + panes::ListTimeText(r.modified);
    text += tr("\nDate created: ") + panes::ListTimeText(r.created);
  } else if (rows.size() > 1) {
    quint64 total = 0;
    int folders = 0;
    for (int r : rows) {
      total += m_Model->Row(r).size;
      folders += m_Model->Row(r).IsFolder() ? 1 : 0;
    }
    text = QString::fromStdString(panes::ItemsSelectedText(static_cast<int>(rows.size()))) +
           tr("\n%1 folders, %2 files\nSize of the files: ").arg(folders).arg(rows.size() - folders) +
           panes::StatusSizeText(total);
  } else {
    qplat::SFileData d;
    qplat::GetFileData(Folder().toStdString(), d);
    text = Folder() + QStringLiteral("\n\n") + QString::fromStdString(panes::ItemsText(m_Model->ItemCount())) +
           tr("\nDate modified: ") + panes::ListTimeText(d.lastWriteTime);
  }
  QMessageBox::information(this, tr("Properties"), text);
}

// While the model loads, the name is stored for the loaded handler and false is returned.
// Otherwise the first row starting with the name is used; if none matches, the text before ".url"
// is tried, so "Site.url" finds "Site".
bool CCJShellList::ShowItem(const QString& name) {
  if (m_Model->IsLoading()) {
    m_PendingShow = name;
    return false;
  }
  int row = m_Model->FindPrefix(name);
  if (row < 0 && name.contains(QStringLiteral(".url"))) row = m_Model->FindPrefix(name.left(name.indexOf(".url")));
  if (row < 0) return false;
  SelectRow(row);
  scrollTo(m_Model->index(row, 0), QAbstractItemView::PositionAtCenter);
  return true;
}

// The editor is ended only when its box sits on this list's viewport, so an edit open elsewhere is
// left alone.
void CCJShellList::CancelRename() {
  m_RenameTimer.stop();
  m_LastClickRow = -1;
  CListItemEdit& ed = CListItemEdit::GetItemEditor();
  if (ed.IsEditing() && ed.Box()->parentWidget() == viewport()) ed.LoseFocus();
}

QString CCJShellList::InfoText(int row, bool tooltip) const {
  const SListRow& r = m_Model->Row(row);
  if (!tooltip) return QString::fromStdString(panes::StatusDetails(InfoOf(r), panes::ListFormat()));
  QFontMetrics fm(font());
  // The tooltip carries the name line only when the name is at least as wide as column 0 minus 18
  // px.
  bool fits = fm.horizontalAdvance(r.name) < columnWidth(0) - 18;
  return QString::fromStdString(panes::TooltipText(InfoOf(r), fits, panes::ListFormat()));
}

// More than one selected row shows the count. Otherwise the focused item's details are shown, or
// the item count when the focus is on ".." or nowhere.
void CCJShellList::UpdateStatus() {
  if (!m_Host) return;
  const int n = static_cast<int>(selectionModel()->selectedRows(0).size());
  if (n > 1) {
    m_Host->SetStatusText(QString::fromStdString(panes::ItemsSelectedText(n)));
    return;
  }
  int row = FocusedRow();
  if (row < 0 || m_Model->Row(row).kind == panes::kRowKindParent) {
    m_Host->SetStatusText(QString::fromStdString(panes::ItemsText(m_Model->ItemCount())));
    return;
  }
  m_Host->SetStatusText(InfoText(row, false));
}

// If the old name is already gone, the row is looked up under the new name, so a change that was
// already applied is refreshed instead of lost.
void CCJShellList::ChangeRename(const QString& from, const QString& to) {
  QString oldName = QFileInfo(from).fileName();
  if (m_Model->FindRow(oldName) < 0) oldName = QFileInfo(to).fileName();
  m_Model->ReplaceItem(oldName, to);
}

void CCJShellList::ChangeAdd(const QString& path) { m_Model->SetItem(path); }

void CCJShellList::ChangeRemove(const QString& path) { m_Model->RemoveItem(QFileInfo(path).fileName()); }

// Each new path is reported to the host, and each folder gets a tree node. names must not be
// empty, because last() is taken. The last name is selected only while the list has the focus, and
// without taking the focus.
void CCJShellList::OnItemsAdded(const QStringList& names) {
  for (const QString& n : names) {
    const QString p = Join(Folder(), n);
    if (m_Host) m_Host->NotePath(p);
    if (m_Tree && QFileInfo(p).isDir()) m_Tree->AddFolderNode(p);
  }
  int row = m_Model->FindRow(names.last());
  if (row >= 0 && hasFocus()) SelectRow(row, false);
}

void CCJShellList::keyPressEvent(QKeyEvent* e) {
  // The permanent delete key is checked before the shortcut table, so no table entry can take it.
  if (IsPermanentDeleteKey(e)) {
    DeleteSelected(true);
    return;
  }
  if (m_Host) {
    SKeyState s = KeyStateOf(e);
    const int idx = s.vk ? m_Host->FindHotKey(s.vk, s.ctrl, s.alt, s.shift) : -1;
    switch (idx) {
      case panes::kHotOpen: OpenFocused(); return;
      case panes::kHotRename: RenameFocused(); return;
      case panes::kHotCopy: CopyOrMoveToOther(false); return;
      case panes::kHotMove: CopyOrMoveToOther(true); return;
      case panes::kHotNewFolder: NewFolder(); return;
      case panes::kHotDelete: DeleteSelected(); return;
      case panes::kHotMail:
      case panes::kHotMail2: SendMail(); return;
      case panes::kHotFullName:
      case panes::kHotFullName2: m_Host->FrameCommand(32808); return;
      case panes::kHotZipOther: Zip(idx); return;
      case panes::kHotUnzipOther: Unzip(idx); return;
      case panes::kHotZipHere:
      case panes::kHotZipHere2: Zip(idx); return;
      case panes::kHotUnzipHere:
      case panes::kHotUnzipHere2: Unzip(idx); return;
      default: break;
    }
  }
  // A plain Backspace opens the ".." row when there is one, and is never passed on.
  if (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::NoModifier) {
    if (m_Model->rowCount() > 0 && m_Model->Row(0).kind == panes::kRowKindParent) OpenRow(0);
    return;
  }
  QTreeView::keyPressEvent(e);
}

void CCJShellList::keyReleaseEvent(QKeyEvent* e) {
  QTreeView::keyReleaseEvent(e);
  // Status is updated on release, after the base class has moved the current row.
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
      e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Home || e->key() == Qt::Key_End)
    UpdateStatus();
}

void CCJShellList::mousePressEvent(QMouseEvent* e) {
  const QModelIndex ix = indexAt(e->position().toPoint());
  const int row = ix.isValid() ? ix.row() : -1;
  const bool plain = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier;
  const bool editing = CListItemEdit::GetItemEditor().IsEditing();
  // A slow-click rename starts only for a plain left click on the row that the previous plain
  // click hit. That row must still be focused and be the only one selected, no edit may be open,
  // and the click must land more than 16 px into the row. A second such click then renames after
  // 500 ms, unless a double-click comes first.
  if (plain && row >= 0 && row == m_LastClickRow && row == FocusedRow() &&
      e->position().x() > panes::kSlowClickIndent + visualRect(ix).left() && !editing &&
      selectionModel()->selectedRows(0).size() == 1) {
    m_RenameTimer.start();
  } else {
    m_RenameTimer.stop();
    if (editing) CListItemEdit::GetItemEditor().LoseFocus();
  }
  // Any other kind of click forgets the row, so the next click cannot start a rename.
  m_LastClickRow = plain ? row : -1;
  QTreeView::mousePressEvent(e);
  UpdateStatus();
}

void CCJShellList::mouseDoubleClickEvent(QMouseEvent* e) {
  m_RenameTimer.stop();
  m_LastClickRow = -1;
  const QModelIndex ix = indexAt(e->position().toPoint());
  // The base class is not called, so a double-click only opens the row.
  if (ix.isValid() && e->button() == Qt::LeftButton) OpenRow(ix.row());
}

void CCJShellList::ShowFolderMenu(const QPoint& globalPos) {
  QMenu menu(this);
  QAction* paste = menu.addAction(tr("&Paste"), this, [this] { Paste(); });
  const QMimeData* md = QApplication::clipboard()->mimeData();
  // Paste is enabled only while the clipboard offers URLs.
  paste->setEnabled(md && md->hasUrls());
  menu.addSeparator();
  menu.addAction(tr("New &Folder"), this, [this] { NewFolder(); });
  menu.addAction(tr("&Refresh"), this, [this] { Refresh(); });
  menu.addSeparator();
  menu.addAction(tr("P&roperties"), this, [this] {
    // The selection is cleared first, so ShowProperties describes the listed folder.
    selectionModel()->clearSelection();
    ShowProperties();
  });
  menu.exec(globalPos);
}

void CCJShellList::contextMenuEvent(QContextMenuEvent* e) {
  m_RenameTimer.stop();
  const QModelIndex ix = indexAt(viewport()->mapFromGlobal(e->globalPos()));
  // Empty space and the ".." row give the folder menu; a right-click on ".." also clears the
  // selection.
  if (!ix.isValid() || m_Model->Row(ix.row()).kind == panes::kRowKindParent) {
    if (ix.isValid()) selectionModel()->clearSelection();
    ShowFolderMenu(e->globalPos());
    return;
  }
  // A right-click inside a selection keeps it; on any other row it selects that row alone.
  if (!selectionModel()->isRowSelected(ix.row(), QModelIndex())) SelectRow(ix.row(), false);
  const int row = ix.row();
  const bool single = SelectedRows().size() == 1;
  QMenu menu(this);
  QAction* open = menu.addAction(tr("&Open"), this, [this, row] { OpenRow(row); });
  QFont bold = open->font();
  bold.setBold(true);
  open->setFont(bold);
  if (!m_Model->Row(row).IsFolder()) {
    const QString path = m_Model->PathOf(row);
    menu.addAction(tr("Open &With..."), this, [this, path] {
      bool ok = false;
      QString program = QInputDialog::getText(this, tr("Open With"),
                                              tr("Program to open \"%1\" with:").arg(QFileInfo(path).fileName()),
                                              QLineEdit::Normal, QString(), &ok);
      if (!ok || program.trimmed().isEmpty()) return;
      // the program is started directly with the file as its one argument (no shell)
      QStringList parts = QProcess::splitCommand(program.trimmed());
      if (parts.isEmpty()) return;
      QString exe = parts.takeFirst();
      parts << path;
      if (!QProcess::startDetached(exe, parts))
        QMessageBox::warning(this, QStringLiteral("Quillet"), tr("Cannot start ") + exe);
    });
  }
  menu.addSeparator();
  menu.addAction(tr("Cu&t"), this, [this] { Cut(); });
  menu.addAction(tr("&Copy"), this, [this] { Copy(); });
  QAction* paste = menu.addAction(tr("&Paste"), this, [this] { Paste(); });
  const QMimeData* md = QApplication::clipboard()->mimeData();
  paste->setEnabled(md && md->hasUrls());
  menu.addSeparator();
  QAction* ren = menu.addAction(tr("Rena&me"), this, [this, row] { RenameRow(row); });
  ren->setEnabled(single);
  menu.addAction(tr("&Delete"), this, [this] { DeleteSelected(); });
  menu.addAction(tr("New &Folder"), this, [this] { NewFolder(); });
  menu.addSeparator();
  menu.addAction(tr("Copy Full &Name"), this, [this] {
    if (m_Host) m_Host->FrameCommand(32808);
  });
  menu.addSeparator();
  menu.addAction(tr("P&roperties"), this, [this] { ShowProperties(); });
  menu.exec(e->globalPos());
}

// Blocks in exec until the drop ends; m_Dragging is true during that time. Copy is the default
// action.
void CCJShellList::startDrag(Qt::DropActions) {
  m_RenameTimer.stop();
  CancelRename();
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  QModelIndexList ixs;
  for (int r : rows) ixs << m_Model->index(r, 0);
  QMimeData* md = m_Model->mimeData(ixs);
  auto* drag = new QDrag(this);
  drag->setMimeData(md);
  m_Dragging = true;
  Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  m_Dragging = false;
  // The names are collected before any removal, because removing rows shifts the row numbers that
  // PathOf uses.
  if (a == Qt::IgnoreAction || a == Qt::MoveAction) {
    // an optimised move reports no effect: rows whose files are gone leave the list
    QStringList gone;
    for (int r : rows) {
      QString p = m_Model->PathOf(r);
      if (!QFileInfo::exists(p) && !QFileInfo(p).isSymLink()) gone << m_Model->Row(r).name;
    }
    for (const QString& n : gone) m_Model->RemoveItem(n);
  }
}

// A folder row under the cursor is the target. Anywhere else, the listed folder is the target and
// rowOut is set to -1.
QString CCJShellList::DropFolderAt(const QPoint& pos, int* rowOut) const {
  const QModelIndex ix = indexAt(pos);
  if (ix.isValid() && m_Model->Row(ix.row()).IsFolder()) {
    if (rowOut) *rowOut = ix.row();
    return m_Model->PathOf(ix.row());
  }
  if (rowOut) *rowOut = -1;
  return Folder();
}

Qt::DropAction CCJShellList::EffectFor(const QMimeData* md, const QString& target, Qt::KeyboardModifiers mods) const {
  if (!md || !md->hasUrls() || target.isEmpty()) return Qt::IgnoreAction;
  const QList<QUrl> urls = md->urls();
  // Only the first URL is tested for being local; the remaining paths come from LocalPaths.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return Qt::IgnoreAction;
  const QStringList paths = panes::LocalPaths(md);
  if (paths.isEmpty()) return Qt::IgnoreAction;
  const QString first = paths.first();
  const std::string t = target.toStdString();
  for (const QString& u : paths) {
    // a folder cannot go into itself (however the target reaches it), and files dropped
    // where they already are stay
    const std::string p = u.toStdString();
    if (qplat::PathIsWithin(t, p) || (qplat::IsFolder(p) && qplat::PathResolvesWithin(t, p))) return Qt::IgnoreAction;
  }
  // The drop is refused when every source already lies directly in the target folder.
  bool allHere = true;
  for (const QString& u : paths)
    if (!qplat::SamePath(qplat::ParentOf(u.toStdString()), t)) allHere = false;
  if (allHere) return Qt::IgnoreAction;
  // The volume is judged by the first path only; DropActionFor applies the keys.
  return panes::DropActionFor(qplat::SameVolume(first.toStdString(), t), mods);
}

void CCJShellList::dragEnterEvent(QDragEnterEvent* e) {
  // Any drag holding URLs is accepted here; dragMoveEvent decides each spot.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  else e->ignore();
}

void CCJShellList::dragMoveEvent(QDragMoveEvent* e) {
  int row = -1;
  const QString target = DropFolderAt(e->position().toPoint(), &row);
  Qt::DropAction a = EffectFor(e->mimeData(), target, e->modifiers());
  // The viewport is repainted only when the highlighted row changes.
  if (row != m_DropRow) {
    m_DropRow = row;
    viewport()->update();
  }
  if (a == Qt::IgnoreAction) {
    e->ignore();
    return;
  }
  e->setDropAction(a);
  e->accept();
}

void CCJShellList::dragLeaveEvent(QDragLeaveEvent* e) {
  m_DropRow = -1;
  viewport()->update();
  QTreeView::dragLeaveEvent(e);
}

void CCJShellList::dropEvent(QDropEvent* e) {
  m_DropRow = -1;
  viewport()->update();
  const QString target = DropFolderAt(e->position().toPoint(), nullptr);
  // The effect is worked out again with the keys held at the moment of the drop.
  Qt::DropAction a = EffectFor(e->mimeData(), target, e->modifiers());
  if (a == Qt::IgnoreAction || !m_Host) {
    e->ignore();
    return;
  }
  const QStringList sources = panes::LocalPaths(e->mimeData());
  e->setDropAction(a);
  e->accept();
  // The work runs once the drop has returned: the program the files came from is not held
  // in its drag while a long copy runs here.
  const EShellOp op = a == Qt::MoveAction ? EShellOp::Move : EShellOp::Copy;
  QTimer::singleShot(0, this, [this, op, sources, target] {
    // The host is checked again, since it may be gone by the time the timer fires.
    if (!m_Host) return;
    m_Host->RunShellOp(op, sources, target, panes::kFlagsPaste, this, [this](int) { Refresh(); });
  });
}

void CCJShellList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.row() == m_DropRow) {
    // The drop target row is painted in a lighter highlight (160 %) beneath the normal row.
    painter->fillRect(option.rect, palette().highlight().color().lighter(160));
  }
  QTreeView::drawRow(painter, option, index);
}

bool CCJShellList::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const QModelIndex ix = indexAt(he->pos());
    if (ix.isValid() && m_Model->Row(ix.row()).kind != panes::kRowKindParent)
      QToolTip::showText(he->globalPos(), InfoText(ix.row(), true), viewport(), visualRect(ix));
    else QToolTip::hideText();
    // Tooltip events are always consumed, so the view's own tooltips never show; the ".." row and
    // empty space get none.
    return true;
  }
  return QTreeView::viewportEvent(e);
}

// Example: a 600 px viewport with the other columns at 80 + 110 + 120 gives the name column 290
// px. At 400 px that would be 90 px, so kNameColumnMinWidth (150) is used. Hidden columns are not
// counted.
void CCJShellList::FitNameColumn() {
  if (m_NameSizedByUser) return;
  int others = 0;
  for (int c = 0; c < panes::kColumnCount; ++c)
    if (c != panes::kColName && !isColumnHidden(c)) others += columnWidth(c);
  const int width = std::max(panes::kNameColumnMinWidth, viewport()->width() - others);
  if (width == columnWidth(panes::kColName)) return;
  // The flag keeps the sectionResized handler from taking this width as the user's choice.
  m_FittingName = true;
  setColumnWidth(panes::kColName, width);
  m_FittingName = false;
}

void CCJShellList::resizeEvent(QResizeEvent* e) {
  QTreeView::resizeEvent(e);
  FitNameColumn();
}

void CCJShellList::focusInEvent(QFocusEvent* e) {
  QTreeView::focusInEvent(e);
  emit focusEntered();
  // The status bar is redrawn so that it describes this pane once it has the focus.
  UpdateStatus();
}
