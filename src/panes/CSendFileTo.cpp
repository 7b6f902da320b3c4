/*
 * Builds a mail draft one file at a time: the first path starts the subject and body, and later
 * paths are appended to both. MailCommand turns the result into an xdg-email argument list with
 * one --attach per path.
 */
#include "panes/CSendFileTo.h"

#include "platform/PathStyle.h"

namespace panes {

void CSendFileTo::AddFile(const std::string& path) {
  // Only the file name goes into the subject and body; the full path is kept for the attachment.
  std::string name(qplat::FileNameOf(path));
  if (m_Files.empty()) {
    m_Subject = "Emailing: " + name;
    m_Body = "Your message is ready to be sent with the following file or link attachments:\n\n" + name + "\n";
  } else {
    m_Subject += ", " + name;
    m_Body += name + "\n";
  }
  m_Files.push_back(path);
}

std::string CSendFileTo::Body() const {
  return m_Body +
         "\n\nNote: To protect against computer viruses, e-mail programs may prevent sending or receiving "
         "certain types of file attachments.  Check your e-mail security settings to determine how attachments "
         "are handled.\n";
}

std::vector<std::string> CSendFileTo::MailCommand() const {
  if (m_Files.empty()) return {};
  // Arguments go to the program directly (no shell), so names need no quoting.
  std::vector<std::string> cmd = {"xdg-email", "--subject", m_Subject, "--body", Body()};
  for (const std::string& f : m_Files) {
    cmd.push_back("--attach");
    cmd.push_back(f);
  }
  return cmd;
}

}  // namespace panes
