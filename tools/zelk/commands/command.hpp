// The commands of `zelk`, each defined in a file of its own and listed in one
// table, which the tool's parser, its help, its shell completions and its
// manual page all walk: a command added to the table is in all of them.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

// What a command's definition shares with the tool around it.
struct CommandContext {
  const CLI::App& tool;  // every command and option, for `help` and `completion`
  int status = 0;        // the exit status that the command which ran leaves
  std::string help;      // the tool's own help, made once every command is defined
};

struct Command {
  std::string_view name;
  std::string_view summary;
  // Adds the command's arguments, options, footer and the callback that runs it.
  void (*define)(CLI::App& command, CommandContext& context);
  // The words that the command's first argument takes, where it names one of
  // the tool's own lists rather than a file (for the completions); or nullptr.
  std::vector<std::string> (*argument_words)() = nullptr;
};

// Every command, in the order that the help lists them.
std::span<const Command> command_table();
std::vector<std::string> command_names();
// The table's entry for `name`, or nullptr.
const Command* command_named(std::string_view name);

// Each command, added to `tool` with --color beside its own options.
void define_commands(CLI::App& tool, CommandContext& context);
// --color=WHEN, which the tool and every command take.
void add_color_option(CLI::App& app);
// --json, for a command that prints facts.
void add_json_flag(CLI::App& command, bool& json, const std::string& description);

void define_info(CLI::App& command, CommandContext& context);
void define_check(CLI::App& command, CommandContext& context);
void define_dump(CLI::App& command, CommandContext& context);
void define_build(CLI::App& command, CommandContext& context);
void define_fields(CLI::App& command, CommandContext& context);
void define_get(CLI::App& command, CommandContext& context);
void define_set(CLI::App& command, CommandContext& context);
void define_diff(CLI::App& command, CommandContext& context);
void define_schema(CLI::App& command, CommandContext& context);
void define_migrate(CLI::App& command, CommandContext& context);
void define_report(CLI::App& command, CommandContext& context);
void define_plot(CLI::App& command, CommandContext& context);
void define_completion(CLI::App& command, CommandContext& context);
void define_help(CLI::App& command, CommandContext& context);

}  // namespace zelk::cli
