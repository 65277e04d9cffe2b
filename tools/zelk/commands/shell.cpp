/*
 * Turns a CLI11 command tree into completion scripts for bash, zsh and fish and into a troff
 * manual page. options_of and commands_of first copy what CLI11 knows into plain views, and the
 * script and page builders then work from those views, each appending to one string that it
 * returns. Text taken from the definitions passes through the quoting helper of its target format
 * before it lands in the output. No state is kept between calls, so each call describes the tree
 * as it stands at that moment.
 */
#include "commands/shell.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "colors.hpp"
#include "commands/command.hpp"

namespace zelk::cli {
namespace {

// Words are filled just for an option that takes a value and whose type name carries a list; an
// empty list makes the shells fall back to file names. The names keep the long forms ahead of the
// short ones, an order that man_options relies on.
struct OptionView {
  std::vector<std::string> names;  // "--output", "-o"
  std::string description;
  bool takes_value = false;
  std::string value_name;          // "FILE", "WHEN"
  std::vector<std::string> words;  // the values it takes, when they are a list
};

struct CommandView {
  std::string name;
  std::string description;
  std::string footer;
  std::vector<OptionView> options;
  std::vector<std::string> positionals;  // "IMAGE...", "NAME"
  std::vector<std::string> values;       // what the first positional takes, when that is known
};

// The words that an option's check admits, which CLI11 shows in its type
// name as WHEN:{auto,always,never}; none for an option that takes any value.
std::vector<std::string> listed_words(const CLI::Option& option) {
  const std::string type = option.get_type_name();
  const std::size_t open = type.find(":{");
  if (open == std::string::npos || !type.ends_with('}')) return {};
  std::vector<std::string> words;
  // For WHEN:{auto,always,never} the ":{" lies at 4 and the text has 24 characters, so 17 are
  // taken from position 6: the list without its braces.
  const std::string list = type.substr(open + 2, type.size() - open - 3);
  // The bound is <= so that the last word, which has no comma after it, is still taken: its end
  // becomes list.size(), and the next start lies one past that, which ends the loop.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    words.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return words;
}

std::vector<OptionView> options_of(const CLI::App& app) {
  std::vector<OptionView> out;
  for (const CLI::Option* option : app.get_options()) {
    // An option that has a positional name and no dashed one belongs to the command's arguments;
    // commands_of makes the opposite test, so an option lands in one of the two lists and not in
    // both.
    if (option->get_positional() && !option->nonpositional()) continue;
    OptionView view;
    for (const std::string& name : option->get_lnames()) view.names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) view.names.push_back("-" + name);
    view.description = option->get_description();
    // A flag expects no values, so its maximum is 0 and it gets neither words nor a value name.
    view.takes_value = option->get_expected_max() > 0;
    if (view.takes_value) {
      view.words = listed_words(*option);
      const std::string type = option->get_type_name();
      // Without a ":{" the search gives npos, and the whole type name is kept.
      view.value_name = type.substr(0, type.find(":{"));
    }
    out.push_back(view);
  }
  return out;
}

std::vector<CommandView> commands_of(const CLI::App& app) {
  std::vector<CommandView> out;
  // The empty filter makes CLI11 return every defined subcommand; the overload without arguments
  // would return those parsed on the command line.
  for (const CLI::App* command : app.get_subcommands({})) {
    CommandView view;
    view.name = command->get_name();
    view.description = command->get_description();
    view.footer = command->get_footer();
    view.options = options_of(*command);
    for (const CLI::Option* option : command->get_options()) {
      if (!option->get_positional() || option->nonpositional()) continue;
      view.positionals.push_back(option->get_name() + (option->get_expected_max() > 1 ? "..." : ""));
    }
    // A command whose argument names one of the tool's own lists.
    const Command* entry = command_named(view.name);
    // Values stay empty unless the command's entry supplies a word function, and the scripts then
    // complete file names.
    if (entry != nullptr && entry->argument_words != nullptr) view.values = entry->argument_words();
    out.push_back(view);
  }
  return out;
}

// The separator goes in front of a word once there is text before it, so {"a", "b"} with "|" gives
// a|b and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* separator = " ") {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : separator) + word;
  return out;
}

std::vector<std::string> all_names(const std::vector<OptionView>& options) {
  std::vector<std::string> out;
  for (const OptionView& option : options) out.insert(out.end(), option.names.begin(), option.names.end());
  return out;
}

// The text between single quotes in the shells: each ' closes, escapes and reopens.
std::string single_quoted(const std::string& text) {
  // For example, it's becomes 'it'\''s', which the shell reads back as one word.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A description's first line, which is what a completion menu has room for.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// ---------------------------------------------------------------------------

std::string bash_script(const CLI::App& app) {
  // The generated function runs in three steps: it walks the words before the cursor to find the
  // command, completes the value of an option with a word list, and otherwise offers the options,
  // values or files that suit the command found.
  const std::vector<CommandView> commands = commands_of(app);
  std::vector<std::string> command_names;
  command_names.reserve(commands.size());
  for (const CommandView& command : commands) command_names.push_back(command.name);
  // The tool's own options that take a value, whose value is no command.
  std::vector<std::string> valued;
  for (const OptionView& option : options_of(app)) {
    if (option.takes_value) valued.insert(valued.end(), option.names.begin(), option.names.end());
  }
  std::string out =
      "# bash completion for zelk, made by `zelk completion bash` from the tool's own definitions.\n"
      "_zelk() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} command='' i\n"
      "  [[ $cur == = ]] && cur=''\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n";
  // With no such option the pattern would be empty, which bash refuses. This branch has to precede
  // the -* branch, because case takes the first pattern that matches and -* would skip the option
  // without its value.
  if (!valued.empty()) {
    // Bash splits --color=always into three words. The first i++ reaches the =, the second the
    // value, and the loop's own step moves past it; with --color always, the second is not taken.
    out += "      " + joined(valued, "|") + ") ((i++)); [[ ${COMP_WORDS[i]} == = ]] && ((i++)) ;;\n";
  }
  out +=
      "      -*) ;;\n"
      "      *) command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  local options='' values=''\n";
  // An option that takes one of a list of words completes them.
  std::vector<std::string> listed;
  std::string option_words;
  const auto add_words = [&](const std::vector<OptionView>& options) {
    for (const OptionView& option : options) {
      if (option.words.empty()) continue;
      for (const std::string& name : option.names) {
        // The branches are keyed by option name alone, not by command, so a repeated name could
        // not be reached. The tool's own options are added first and therefore win over a
        // command's option of the same name.
        if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
        listed.push_back(name);
        option_words += "    " + name + ") COMPREPLY=($(compgen -W " + single_quoted(joined(option.words)) +
                        " -- \"$cur\")); return ;;\n";
      }
    }
  };
  add_words(options_of(app));
  for (const CommandView& command : commands) add_words(command.options);
  if (!option_words.empty()) {
    // --color=WHEN: bash splits the word at its '='.
    out +=
        "  local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "  [[ $prev == = && $COMP_CWORD -gt 1 ]] && prev=${COMP_WORDS[COMP_CWORD-2]}\n"
        "  case $prev in\n" +
        option_words + "  esac\n";
  }
  out += "  case $command in\n";
  // An empty command means that the cursor still stands where the command goes, so the command
  // names are the values here.
  out += "    '') options=" + single_quoted(joined(all_names(options_of(app)))) +
         "; values=" + single_quoted(joined(command_names)) + " ;;\n";
  for (const CommandView& command : commands) {
    out += "    " + command.name + ") options=" + single_quoted(joined(all_names(command.options)));
    if (!command.values.empty()) out += "; values=" + single_quoted(joined(command.values));
    out += " ;;\n";
  }
  // The order decides: a word that begins with a dash gets options, then a known value list is
  // used, and files are the last resort. Errors of compopt are hidden so that a bash without it
  // still completes.
  out +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  elif [[ -n $values ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))\n"
      "  else\n"
      "    compopt -o filenames 2>/dev/null\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -F _zelk zelk\n";
  return out;
}

// An option's description inside _arguments' brackets.
std::string zsh_description(const std::string& text) {
  // Inside a spec, brackets delimit the description and colons separate the parts, so both are
  // escaped, as is the backslash itself: "a: b [c]" becomes "a\: b \[c\]".
  std::string out;
  for (const char c : first_line(text)) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Each spec ends in a line continuation, so the caller must append at least one more argument
// after the returned text, as both callers do.
std::string zsh_option_specs(const std::vector<OptionView>& options, const std::string& indent) {
  std::string out;
  for (const OptionView& option : options) {
    for (const std::string& name : option.names) {
      // Help and the version end the command line: nothing else follows them.
      const std::string exclusive = name == "--help" || name == "-h" || name == "--version" ? "(- *)" : "";
      std::string argument = exclusive + name + "[" + zsh_description(option.description) + "]";
      if (option.takes_value) {
        argument += option.words.empty() ? ":value:_files" : ":value:(" + joined(option.words) + ")";
      }
      out += indent + single_quoted(argument) + " \\\n";
    }
  }
  return out;
}

// Completion works on two levels: the outer _arguments completes the tool's options and the
// command name, then enters the argument state, where the words are narrowed to the command and
// what follows, so the inner _arguments sees that command's line alone.
std::string zsh_script(const CLI::App& app) {
  std::string out =
      "#compdef zelk\n"
      "# zsh completion for zelk, made by `zelk completion zsh` from the tool's own definitions.\n"
      "_zelk() {\n"
      "  local line state\n"
      "  _arguments -C \\\n" +
      zsh_option_specs(options_of(app), "    ") +
      "    '1:command:->command' \\\n"
      "    '*::argument:->argument' && return\n"
      "  case $state in\n"
      "    command)\n"
      "      local -a commands=(\n";
  const std::vector<CommandView> commands = commands_of(app);
  for (const CommandView& command : commands) {
    // _describe splits such an entry at its first unescaped colon, so a command name must not
    // contain one.
    out += "        " + single_quoted(command.name + ":" + first_line(command.description)) + "\n";
  }
  out +=
      "      )\n"
      "      _describe -t commands command commands ;;\n"
      "    argument)\n"
      "      case $line[1] in\n";
  for (const CommandView& command : commands) {
    out += "        " + command.name + ")\n          _arguments \\\n" +
           zsh_option_specs(command.options, "            ");
    if (!command.values.empty()) {
      // A command with a value list must define a positional, whose name becomes the message here.
      out += "            " +
             single_quoted("1:" + command.positionals.front() + ":(" + joined(command.values) + ")") +
             " ;;\n";
    } else {
      out += "            '*:file:_files' ;;\n";
    }
  }
  out +=
      "      esac ;;\n"
      "  esac\n"
      "}\n"
      "# Autoloaded from a folder of $fpath, the file is the function's body; sourced, it registers it.\n"
      "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
      "  _zelk \"$@\"\n"
      "else\n"
      "  compdef _zelk zelk\n"
      "fi\n";
  return out;
}

// One complete line is written per option, with its long and short names together, so that fish
// treats them as one option; the condition limits it to the place where it applies.
std::string fish_option_lines(const std::vector<OptionView>& options, const std::string& condition) {
  std::string out;
  for (const OptionView& option : options) {
    out += "complete -c zelk -n " + single_quoted(condition);
    for (const std::string& name : option.names) {
      // The dashes are cut off because fish wants the bare name: --output becomes -l output and -o
      // becomes -s o.
      out += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
    }
    // The script's opening line turns file completion off, so -F turns it on again for a free
    // value, while -x demands a value and offers just the listed words.
    if (option.takes_value)
      out += option.words.empty() ? " -r -F" : " -x -a " + single_quoted(joined(option.words));
    out += " -d " + single_quoted(first_line(option.description)) + "\n";
  }
  return out;
}

std::string fish_script(const CLI::App& app) {
  std::string out =
      "# fish completion for zelk, made by `zelk completion fish` from the tool's own definitions.\n"
      "complete -c zelk -f\n" +
      fish_option_lines(options_of(app), "__fish_use_subcommand");
  const std::vector<CommandView> commands = commands_of(app);
  for (const CommandView& command : commands) {
    out += "complete -c zelk -n __fish_use_subcommand -a " + command.name + " -d " +
           single_quoted(first_line(command.description)) + "\n";
  }
  for (const CommandView& command : commands) {
    const std::string condition = "__fish_seen_subcommand_from " + command.name;
    out += fish_option_lines(command.options, condition);
    // A value list rules out file names; a command without positionals gets neither.
    if (!command.values.empty()) {
      out += "complete -c zelk -n " + single_quoted(condition) + " -a " +
             single_quoted(joined(command.values)) + "\n";
    } else if (!command.positionals.empty()) {
      out += "complete -c zelk -n " + single_quoted(condition) + " -F\n";
    }
  }
  return out;
}

// ---------------------------------------------------------------------------

// Text for man(7): backslashes and hyphens escaped, and no line that troff
// would take for a request.
std::string roff(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // The zero-width \& hides a leading dot or apostrophe from troff, which would otherwise run
    // the line as a request and drop its text: ".x-y" becomes "\&.x\-y".
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

std::string man_options(const std::vector<OptionView>& options) {
  std::string out;
  for (const OptionView& option : options) {
    std::vector<std::string> names;
    // Short names first, as manual pages list them.
    for (auto it = option.names.rbegin(); it != option.names.rend(); ++it) names.push_back(roff(*it));
    out += ".TP\n.B " + joined(names, ", ");
    out += option.takes_value ? " \\fI" + roff(option.value_name) + "\\fR\n" : "\n";
    out += roff(option.description) + "\n";
  }
  return out;
}

// A footer's indented lines (its examples) keep their lines; the others are prose.
std::string man_footer(const std::string& footer) {
  std::string out;
  // Remembers whether an example block is open, so that .nf and .fi are written at the changes
  // between prose and indented lines and not for each line.
  bool literal = false;
  std::size_t start = 0;
  while (start < footer.size()) {
    std::size_t end = footer.find('\n', start);
    if (end == std::string::npos) end = footer.size();
    const std::string line = footer.substr(start, end - start);
    start = end + 1;
    const bool indented = line.starts_with("  ");
    if (indented && !literal) out += ".PP\n.RS\n.nf\n";
    // An empty line closes an open block too, and adds no paragraph of its own.
    if (!indented && literal) out += ".fi\n.RE\n";
    literal = indented;
    if (indented) {
      out += roff(line.substr(2)) + "\n";
    } else if (!line.empty()) {
      out += ".PP\n" + roff(line) + "\n";
    }
  }
  // A footer that ends in an example leaves its block open at this point.
  if (literal) out += ".fi\n.RE\n";
  return out;
}

}  // namespace

std::vector<std::string> completion_shells() { return {"bash", "zsh", "fish"}; }

std::string completion_script(const CLI::App& app, std::string_view shell) {
  if (shell == "bash") return bash_script(app);
  if (shell == "zsh") return zsh_script(app);
  // Fish is what remains, so a shell added to completion_shells() needs its own test above this
  // line.
  return fish_script(app);
}

// The app's description is split up: its first line becomes the NAME summary, the later lines
// paragraphs of DESCRIPTION, and a line that begins with "Exit status: " is held back for a
// section of its own after the options.
std::string manual_page(const CLI::App& app, std::string_view version) {
  const std::string description = app.get_description();
  const std::size_t first_end = description.find('\n');
  std::string summary = description.substr(0, first_end);
  // "zelk: Patches images." becomes "Patches images", since the NAME line already puts the tool's
  // name before the dash.
  if (summary.starts_with("zelk: ")) summary = summary.substr(6);
  if (summary.ends_with(".")) summary.pop_back();
  std::string out = ".TH ZELK 1 \"\" \"zelk " + std::string(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nzelk \\- " + roff(summary) + "\n";
  out +=
      ".SH SYNOPSIS\n.B zelk\n.I COMMAND\n.RI [ OPTIONS ]\n.RI [ ARGUMENTS ]\n.br\n.B zelk\n"
      ".BR \\-\\-help \" | \" \\-\\-version\n";
  out += ".SH DESCRIPTION\n";
  std::string exit_status;
  if (first_end != std::string::npos) {
    std::size_t start = first_end + 1;
    while (start < description.size()) {
      std::size_t end = description.find('\n', start);
      if (end == std::string::npos) end = description.size();
      const std::string line = description.substr(start, end - start);
      start = end + 1;
      // The prefix is 13 characters long; if several lines carry it, the last one is kept.
      if (line.starts_with("Exit status: ")) {
        exit_status = line.substr(13);
      } else {
        out += ".PP\n" + roff(line) + "\n";
      }
    }
  }
  out += ".SH COMMANDS\n";
  for (const CommandView& command : commands_of(app)) {
    std::string usage = "zelk " + command.name;
    for (const std::string& positional : command.positionals) usage += " " + positional;
    // The quotes make the whole usage one argument of .SS, spaces included.
    out += ".SS \"" + roff(usage) + " [OPTIONS]\"\n" + roff(command.description) + "\n";
    out += man_options(command.options);
    out += man_footer(command.footer);
  }
  out += ".SH OPTIONS\n" + man_options(options_of(app));
  if (!exit_status.empty()) out += ".SH EXIT STATUS\n" + roff(exit_status) + "\n";
  out += ".SH ENVIRONMENT\n";
  for (const EnvironmentVariable& variable : color_environment()) {
    out += ".TP\n.B " + std::string(variable.name) + "\n" + roff(std::string(variable.meaning)) + "\n";
  }
  out += ".SH SEE ALSO\nEach command's own help: \\fBzelk help\\fR \\fICOMMAND\\fR.\n";
  return out;
}

}  // namespace zelk::cli
