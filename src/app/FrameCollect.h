#pragma once
// The collect view in the main frame's left pane, and collecting the clipboard's files.
class CMainFrame;

// Shows the collect view (when the left pane shows the explorer) and adds the clipboard's
// files and folders to the collection; the clipboard is emptied afterwards.
void CollectClipboardFiles(CMainFrame* frame);
// "Add customer path for collect": the special files dialog.
void RunSpecialFilesDialog(CMainFrame* frame);
