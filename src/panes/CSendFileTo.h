#pragma once
// Composes a new e-mail message with files attached: the subject, the body text and the
// attachment list, and the command line that hands them to the user's mail program.
#include <string>
#include <vector>

namespace panes {

class CSendFileTo {
 public:
  void AddFile(const std::string& path);
  const std::string& Subject() const { return m_Subject; }
  // The body as sent, with the closing note.
  std::string Body() const;
  const std::vector<std::string>& Files() const { return m_Files; }
  // Program and arguments for xdg-email; empty when no file was added.
  std::vector<std::string> MailCommand() const;

 private:
  std::vector<std::string> m_Files;
  std::string m_Subject;
  std::string m_Body;
};

}  // namespace panes
