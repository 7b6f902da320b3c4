/*
 * Registers the factory that builds the collect view for the main frame's left pane, and provides
 * two frame actions: feeding the clipboard's local paths into that view, and running the special
 * files dialog modally. The view reaches the frame only through the callbacks in its host
 * structure, and the adapter's status notices go to the frame's status bar for as long as the view
 * lives.
 */
#include "app/FrameCollect.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "collect/CCollectThread.h"
#include "collect/ui/CCollect.h"
#include "collect/ui/CCollectAdapter.h"
#include "collect/ui/CSpecalFiles.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/DropSupport.h"

namespace {

QWidget* MakeCollectView(CMainFrame* frame) {
  SCollectHost host;
  host.m_Status = [frame](const QString& text) { frame->SetStatusText(text); };
  host.m_ShowInPane = [frame](const QString& path) { frame->NavigatePane(panes::EPane::Right, path, true); };
  host.m_Open = [frame](const QString& path) { frame->OpenPath(path, frame); };
  // Queued: the switch destroys the view that asks for it.
  host.m_Close = [frame] { frame->PostCommand(ID_START_COLLECT); };
  host.m_CollectClipboard = [frame] { frame->PostClipboardFiles(false); };
  host.m_FilesCopied = [frame] { frame->PostCommand(ID_REFRESH); };
  auto* view = new CCollect(frame->Doc(), host);
  CCollectAdapter* notices = CCollectAdapter::Instance();
  // The shared adapter becomes the status sink each time a collect view is built.
  SetCollectStatusSink(notices);
  QObject::connect(notices, &CCollectAdapter::statusText, view,
                   [frame](const QString& text) { frame->SetStatusText(text); });
  return view;
}

// The comma expression yields true, so the factory is added to the frame's left view table when
// this file's statics are initialized.
const bool g_Registered = (CMainFrame::RegisterLeftView(kViewCollect, &MakeCollectView), true);

}  // namespace

void CollectClipboardFiles(CMainFrame* frame) {
  // Only the explorer is swapped for the collect view. With any other left view shown, findChild
  // finds no CCollect unless one already exists, and then nothing is collected.
  if (frame->LeftViewMode() == kViewExplorer) frame->SetLeftView(kViewCollect);
  auto* view = frame->findChild<CCollect*>();
  if (!view) return;
  const QMimeData* md = QApplication::clipboard()->mimeData();
  const QStringList paths = md ? panes::LocalPaths(md) : QStringList();
  view->CollectPaths(paths);
  // An empty path list, from no mime data or no local files, still reaches the view but leaves the
  // clipboard untouched.
  if (!paths.isEmpty()) QApplication::clipboard()->clear();
}

void RunSpecialFilesDialog(CMainFrame* frame) {
  CSpecalFiles dialog(frame->Doc(), frame);
  dialog.exec();
}
