/*
 * Keeps one constant table of subcommands and builds the CLI11 command line from it.
 * define_commands walks the table, adds a subcommand for each row and lets the row's own function
 * add its arguments and callback, while the lookup and listing functions read the same rows.
 * Callbacks may keep a reference to the context, so it has to outlive the parse.
 */
#include <array>

#include "colors.hpp"
#include "commands/command.hpp"
#include "commands/shell.hpp"
#include "documents/document.hpp"

namespace zelk::cli {
namespace {

// Row order is the order in which subcommands are added and command_names lists them. The optional
// last member is a function, named but not called here, so command_names does not read the table
// while it is being initialised.
const std::array kCommands{
    Command{"info", "Kind and summary of each image", define_info},
    Command{"check", "Whether a machine's images make sense together, before they go to a controller",
            define_check},
    Command{"dump", "The image's records as a JSON document", define_dump},
    Command{"build", "Build images from a JSON document through the library's Updates", define_build},
    Command{"fields", "Every named field with its offset, type and value", define_fields},
    Command{"get", "The value of each named field, one per line", define_get},
    Command{"set", "Patch fields by name, changing those bytes and no others", define_set},
    Command{"diff", "The differences between two images of one kind, by field name", define_diff},
    Command{"schema", "The JSON Schema of a kind of document, which `build` reads; without KIND, the kinds",
            define_schema, document_kind_names},
    Command{"migrate", "Between the v1.13 combined image and the current tables", define_migrate},
    Command{"report", "The images as one self-contained HTML page of pictures and tables", define_report},
    Command{"plot", "One picture as a standalone SVG file", define_plot},
    Command{"completion", "The shell completion script of zelk for bash, zsh or fish", define_completion,
            completion_shells},
    Command{"help", "Explain a command: its arguments, options and an example", define_help, command_names},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  names.reserve(kCommands.size());
  for (const Command& command : kCommands) names.emplace_back(command.name);
  return names;
}

// The match is exact, and the pointer leads into the static table, so it stays valid; an unknown
// name gives null.
const Command* command_named(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void add_color_option(CLI::App& app) {
  app.add_option_function<std::string>(
         "--color", [](const std::string& word) { set_color_when(word); },
         "When to colour: auto (the default: on a terminal, unless NO_COLOR is set), always or never; "
         "JSON is never coloured")
      ->type_name("WHEN")
      ->check(CLI::IsMember(color_words()));
}

void add_json_flag(CLI::App& command, bool& json, const std::string& description) {
  command.add_flag("--json", json, description);
}

void define_commands(CLI::App& tool, CommandContext& context) {
  for (const Command& command : kCommands) {
    CLI::App* sub = tool.add_subcommand(std::string(command.name), std::string(command.summary));
    // The row's function has to run before the loop below, which edits the options it added.
    command.define(*sub, context);
    add_color_option(*sub);
    // A positional's name already says what it takes ("IMAGE ..."), without
    // CLI11's word for its C++ type; one that takes a list of words keeps it.
    for (CLI::Option* option : sub->get_options()) {
      const bool positional = option->get_positional() && !option->nonpositional();
      // A word-list check shows up in the type name as, for example, TEXT:{bash,zsh,fish}, so ":{"
      // marks the ones to keep.
      if (positional && option->get_type_name().find(":{") == std::string::npos) option->type_name("");
    }
  }
}

}  // namespace zelk::cli
