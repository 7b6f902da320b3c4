#pragma once
// Opening files with the user's programs and starting programs.
#include <string>
#include <vector>

namespace qplat {

// Opens a path (or URL) with the default application for its type. 0 on success,
// kErrFileNotFound for a missing file, kErrNoAssociation when no program handles the type.
inline constexpr int kErrNoAssociation = 1155;
int OpenWithDefaultApp(const std::string& pathOrUrl);
// Opens a path with the web browser (the default handler of web pages).
int OpenWithBrowser(const std::string& path);
// The executable a word names: an executable file (a path with a separator, or in the current
// folder) or a program found on PATH. Empty when none.
std::string FindProgram(const std::string& word);
// A regular file with an execute permission and a program's header (ELF or "#!"). The
// permission alone does not make a program: drives formatted FAT, exFAT or NTFS give it to
// every file.
bool IsProgramFile(const std::string& path);
// Whether a file lies where the user's own and the system's programs live: on the volume of
// the home folder or of the root folder. A program anywhere else (a USB stick, a network
// share, a mounted image) is started only after asking.
bool InProgramPlace(const std::string& path);
// Opens a file with the default program for plain text, whatever its own type. 0 on success.
int OpenAsText(const std::string& path);
// Starts a program detached with the arguments. 0 on success.
int StartProgram(const std::string& program, const std::vector<std::string>& args);
// Splits a parameter text into arguments at blanks, honouring double quotes.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace qplat
