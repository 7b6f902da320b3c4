#pragma once
// A small screenshot mode for the documentation: QUILLET_SCREENSHOT=file.png takes a picture
// of the main window once its panes are filled and quits; QUILLET_SCREENSHOT_KIND chooses
// "main" (default), "copy" (the copy prompt over the window), "panel" (the command panel
// after a command ran), "undo" or "clean" (those views in the left pane), "decision" (the
// decision dialog for a copy of the left pane's files onto the right pane's folder) or
// "collect" (the collect view after its run).
class CMainFrame;

bool ScreenshotRequested();
void StartScreenshot(CMainFrame* frame);
