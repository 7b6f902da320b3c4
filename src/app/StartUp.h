#pragma once
// The windowed start: application object, document, splash, main frame, restored panes.
int RunWindowed(int argc, char** argv);
