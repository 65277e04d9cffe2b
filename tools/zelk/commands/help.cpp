// zelk help: a command's arguments, options and an example.

#include <zelk/shown_text.hpp>

#include "commands/command.hpp"
#include "files.hpp"
#include "suggest.hpp"

namespace zelk::cli {

// Registers the help callback, which runs once the command line is parsed. No topic prints the
// ready-made context.help, and a known name prints that subcommand's own CLI11 help. The name is
// checked before get_subcommand, which throws CLI11's own error for an unknown one, so the user
// gets an Error with a suggestion instead.
void define_help(CLI::App& command, CommandContext& context) {
  const auto topic = std::make_shared<std::string>();
  command.add_option("COMMAND", *topic, "The command to explain; without it, the list of commands");
  command.footer("Example:\n  zelk help diff");
  command.callback([topic, &context] {
    if (topic->empty()) {
      write_standard_output(context.help);
      return;
    }
    if (command_named(*topic) == nullptr) {
      throw Error("unknown command " + quoted_text(*topic) + did_you_mean(*topic, command_names()) +
                  " (see zelk --help)");
    }
    write_standard_output(context.tool.get_subcommand(*topic)->help("zelk"));
  });
}

}  // namespace zelk::cli
