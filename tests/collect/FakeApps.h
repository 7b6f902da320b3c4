#pragma once
// The programs the collect tests' file types open with: a small XDG data folder with one
// desktop entry, set up once per test program before anything asks GIO.
#include <string>

// Full path of the fake editor that opens ".txt" files.
const std::string& FakeEditorPath();
