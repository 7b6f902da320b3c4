#pragma once
// The windowed start: application object, document, splash, main frame, restored panes.
int RunWindowed(int argc, char** argv);

class CMainFrame;
class QString;
// Shows a folder (or a file, selected in its folder) that another program asked for in the
// active pane, and brings the window forward.
void ShowRequestedPath(CMainFrame& frame, const QString& path, bool showItem);
