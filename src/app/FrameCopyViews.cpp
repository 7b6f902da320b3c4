// The undo and clean views in the left pane: their close button toggles them off through the
// frame's command, and activating a row shows its path in the right pane.
#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "copyengine/ui/CCleanUndoView.h"
#include "copyengine/ui/CUndoView.h"

namespace {

template <class View>
QWidget* MakeView(CMainFrame* frame) {
  auto* view = new View(frame->Doc());
  QObject::connect(view, &CProListView::FrameCommand, frame, [frame](int id) { frame->OnCommand(id); });
  QObject::connect(view, &CProListView::ShowPath, frame,
                   [frame](const QString& path) { frame->NavigatePane(panes::EPane::Right, path, true); });
  return view;
}

[[maybe_unused]] const bool g_Registered = [] {
  CMainFrame::RegisterLeftView(kViewUndo, &MakeView<CUndoView>);
  CMainFrame::RegisterLeftView(kViewCleanUndo, &MakeView<CCleanUndoView>);
  return true;
}();

}  // namespace
