/*
 * Builds the two texts installed with the program, a man(7) page and a bash completion script,
 * from the same tables: the verb list that CliVerbs() returns and the fixed switches of
 * BuiltinCliSwitches(). CliManPage writes every usage and help string through Roff, so hyphens and
 * backslashes survive roff. CliBashCompletion takes each verb's name and the "--" words of its
 * usage, drops any word ShellSafe rejects, and embeds the rest in a shell function, so every verb
 * the table holds appears in both texts.
 */
#include "app/CliDocs.h"

#include <cctype>
#include <set>
#include <sstream>

#include "app/CliVerbs.h"

const std::vector<SCliSwitch>& BuiltinCliSwitches() {
  // Built once on the first call; the returned reference stays valid for the whole run, and the
  // entries keep the order shown here.
  static const std::vector<SCliSwitch> switches = {
      {"[/a | /o] [FOLDER]",
       "start the program (/a collects the clipboard's files, /o shows them; FOLDER opens in the active pane)"},
      {"--help", "this text"},
      {"--version", "the version"},
  };
  return switches;
}

namespace {

// Text for man(7): a backslash is written as \e, a hyphen as \- (so that options can be
// searched for and copied), and a line may not begin with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // The check runs on the escaped text: ".x" becomes "\&.x", while a leading '-' has already
  // become "\-" and needs no guard.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Every "--word" of a verb's usage, as the completion offers it after the verb.
std::vector<std::string> OptionsOf(const std::string& usage) {
  std::vector<std::string> opts;
  std::size_t i = 0;
  bool first = true;
  // The first "--" word is skipped because it is the verb itself: "--undo [--yes] [--force]"
  // yields "--yes" and "--force", each ending where a letter, digit or hyphen stops.
  while ((i = usage.find("--", i)) != std::string::npos) {
    std::size_t end = i + 2;
    while (end < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
    // A trailing '=' is kept ("--decide=X" gives "--decide="), so the script can tell such options
    // apart and leave no space after them.
    if (end < usage.size() && usage[end] == '=') ++end;
    if (!first) opts.push_back(usage.substr(i, end - i));
    first = false;
    i = end;
  }
  return opts;
}

// Only names of this shape reach the script, so that nothing in the table can change
// what the completion runs.
bool ShellSafe(const std::string& word) {
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '=' && c != '/' && c != '_') return false;
  // An empty word is refused as well; accepted words go inside double quotes and into case
  // patterns of the script.
  return !word.empty();
}

}  // namespace

std::string CliManPage(const std::string& version, const std::string& date) {
  std::ostringstream m;
  // The date goes in as given; only the version is escaped.
  m << ".TH QUILLET 1 \"" << date << "\" \"Quillet " << Roff(version) << "\" \"User Commands\"\n"
    << ".SH NAME\n"
    << "quillet \\- dual\\-pane file manager with safe copies, backups and undo\n"
    << ".SH SYNOPSIS\n"
    << ".B quillet\n[\\fB/a\\fR | \\fB/o\\fR] [\\fIFOLDER\\fR]\n";
  // Each verb adds its own ".B quillet" synopsis line, after a line break.
  for (const SCliVerb& v : CliVerbs()) m << ".br\n.B quillet\n" << Roff(v.usage) << "\n";
  m << ".SH DESCRIPTION\n"
    << "Quillet is a dual\\-pane file manager. Its copy engine never replaces a file before "
       "asking, keeps dated backups of what it replaces and can undo a whole transfer; it collects "
       "recently used files and moves them to a removable drive and back; and it runs a small "
       "command language.\n"
    << ".PP\n"
    << "Without a verb the window opens. With one of the verbs below the same engine runs in the "
       "terminal, without any window.\n"
    << ".SH OPTIONS\n";
  for (const SCliSwitch& s : BuiltinCliSwitches()) m << ".TP\n.B " << Roff(s.usage) << "\n" << Roff(s.help) << "\n";
  m << ".SH VERBS\n";
  for (const SCliVerb& v : CliVerbs()) m << ".TP\n.B " << Roff(v.usage) << "\n" << Roff(v.help) << "\n";
  m << ".SH EXIT STATUS\n"
    << "0 on success, 1 when a verb failed, 2 for a usage error.\n"
    << ".SH FILES\n"
    << ".TP\n.I $XDG_DATA_HOME/Quillet/\n"
    << "the store data.sur, the history file hisrec.sur and the alias file twrestory.log "
       "(by default under ~/.local/share)\n"
    << ".SH EXAMPLES\n"
    << ".nf\n"
    << "quillet \\-\\-copy ~/report.odt /media/me/STICK\n"
    << "quillet \\-\\-copy \\-\\-decide=restorable ~/report.odt /media/me/STICK\n"
    << "quillet \\-\\-undo \\-\\-yes\n"
    << ".fi\n";
  return m.str();
}

std::string CliBashCompletion() {
  // A set keeps the first words sorted and lists a verb named like a built-in switch only once.
  std::set<std::string> first = {"--help", "--version", "/a", "/o"};
  std::ostringstream cases;
  for (const SCliVerb& v : CliVerbs()) {
    // A verb whose name fails the check gets no case branch and is never offered.
    if (!ShellSafe(v.name)) continue;
    first.insert(v.name);
    std::string opts;
    for (const std::string& o : OptionsOf(v.usage))
      if (ShellSafe(o)) opts += (opts.empty() ? "" : " ") + o;
    // One case branch per verb sets opts; a verb without options gets an empty list, so its later
    // words complete as file names.
    cases << "    " << v.name << ") opts=\"" << opts << "\" ;;\n";
  }
  std::string words;
  for (const std::string& w : first) words += (words.empty() ? "" : " ") + w;
  // At the first word, text starting with '-' or equal to /a or /o completes from the word list
  // and anything else from folder names; after that, a word starting with '-' completes from the
  // options of the verb in the first word, and everything else from file names.
  std::ostringstream s;
  s << "# bash completion for quillet\n"
    << "_quillet() {\n"
    << "  local cur=${COMP_WORDS[COMP_CWORD]} opts=\"\"\n"
    << "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
    << "    case \"$cur\" in\n"
    << "      -*|/a|/o) COMPREPLY=($(compgen -W \"" << words << "\" -- \"$cur\")); return ;;\n"
    << "    esac\n"
    << "  else\n"
    << "    case \"${COMP_WORDS[1]}\" in\n"
    << cases.str() << "    esac\n"
    << "    if [[ \"$cur\" == -* && -n \"$opts\" ]]; then\n"
    << "      COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
    << "      [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
    << "      return\n"
    << "    fi\n"
    << "  fi\n"
    << "  compopt -o filenames 2>/dev/null\n"
    << "  local kind=-f\n"
    << "  [ \"$COMP_CWORD\" -eq 1 ] && kind=-d\n"
    << "  mapfile -t COMPREPLY < <(compgen $kind -- \"$cur\")\n"
    << "}\n"
    << "complete -F _quillet quillet\n";
  return s.str();
}
