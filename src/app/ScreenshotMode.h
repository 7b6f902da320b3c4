#pragma once
// A small screenshot mode for the documentation: QUILLET_SCREENSHOT=file.png takes a picture
// of the main window once its panes are filled and quits; QUILLET_SCREENSHOT_KIND chooses
// "main" (default), "copy" (the copy prompt over the window) or "panel" (the command panel
// after a command ran).
class CMainFrame;

bool ScreenshotRequested();
void StartScreenshot(CMainFrame* frame);
