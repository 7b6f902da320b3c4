#pragma once
// QUILLET_UI_PROBE=FILE: a few times a second the window writes what a test driving it with
// real input needs to know and cannot see otherwise: where the widgets are on the screen
// (the rows of both file lists, the command input), which widget has the focus, the dialog
// in front with its buttons, and a counter that stops when the window's thread stops.
// Nothing is read back: it is a window onto the program, never a way to steer it.
class CMainFrame;

void StartUiProbe(CMainFrame* frame);
