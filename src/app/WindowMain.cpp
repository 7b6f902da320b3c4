// Entry point of the windowed program. quillet starts it, with its own arguments, when no
// command-line verb is given.
#include "app/StartUp.h"

int main(int argc, char** argv) { return RunWindowed(argc, argv); }
