// zelk: inspect, dump, build, patch, compare, migrate and draw controller images.

#include <zelk/zelk.h>
#include <zelk/shown_text.hpp>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "colors.hpp"
#include "commands/command.hpp"
#include "commands/shell.hpp"
#include "documents/document.hpp"
#include "files.hpp"
#include "suggest.hpp"

namespace {

// The exit status of every error path here: run() returns it for a bad command line or a caught
// exception, main() for whatever escapes run(). It stays apart from 1, which `diff` and `check`
// give to a run that worked but found something.
constexpr int kFailure = 2;

// The library packs its version into one integer, two decimal digits each for the minor and patch
// parts: 10203 gives 10203 / 10000 = 1, 10203 / 100 % 100 = 2 and 10203 % 100 = 3, so "1.2.3".
// ZELK_TOOL_VERSION has to be a string literal, since it is joined to its neighbours by literal
// concatenation.
std::string version_text() {
  const std::int32_t library = zelk_version();
  return "zelk " ZELK_TOOL_VERSION " (library " + std::to_string(library / 10000) + "." +
         std::to_string(library / 100 % 100) + "." + std::to_string(library % 100) + ", documents version " +
         std::to_string(zelk::cli::kDocumentVersion) + ")";
}

// The command that the arguments name: the first that is neither an option
// nor the value of one of the tool's own options (--color WHEN).
std::string named_command(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.starts_with("-")) return arg;
    const CLI::Option* option = app.get_option_no_throw(arg);
    if (option != nullptr && option->get_expected_max() > 0) ++i;
  }
  return {};
}

// CLI11 stores names without their dashes, so they are put back here: the suggestions compare
// these names with an argument as the user typed it.
std::vector<std::string> option_names(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

}  // namespace

static int run(int argc, char** argv) {
  zelk::cli::clean_up_on_signals();
  std::string lengths;
  for (const zelk::ImageKindInfo& kind : zelk::image_kinds) {
    lengths += (lengths.empty() ? "" : ", ") + std::string(kind.title) + " " +
               std::to_string(zelk::image_size(kind.kind));
  }
  CLI::App app{
      "zelk: inspect, dump, build, patch, compare, migrate and draw the controller's configuration images.\n"
      "Image kinds are told by their length in bytes: " +
          lengths +
          ".\n"
          "A file named - is standard input or output.\n"
          "Exit status: 0 success, 1 `diff` found differences, 2 any error.",
      "zelk"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", version_text(),
                       "Print the versions of zelk, its library and its documents");
  app.footer("Run `zelk help COMMAND` or `zelk COMMAND --help` for a command's options and an example.");
  zelk::cli::add_color_option(app);
  zelk::cli::CommandContext context{app, 0, {}};
  zelk::cli::define_commands(app, context);
  context.help = app.help();

  // The manual page, which the build writes and installs: not a command of its own.
  if (argc == 2 && std::string_view(argv[1]) == "--man-page") {
    zelk::cli::write_standard_output(zelk::cli::manual_page(app, ZELK_TOOL_VERSION));
    zelk::cli::close_standard_output();
    return 0;
  }

  // An option before the command that the tool does not have: the nearest
  // that it does. A --color there chooses at once, for these messages too.
  for (int i = 1; i < argc && std::string_view(argv[i]).starts_with("-"); ++i) {
    const std::string arg = argv[i];
    const std::string given = arg.substr(0, arg.find('='));
    const std::vector<std::string> known = option_names(app);
    if (std::find(known.begin(), known.end(), given) == known.end()) {
      zelk::cli::print_error("", "unknown option " + zelk::cli::in_quotes(given) +
                                     zelk::cli::did_you_mean(given, known) + " (see zelk --help)");
      return kFailure;
    }
    const CLI::Option* option = app.get_option_no_throw(given);
    if (option == nullptr || option->get_expected_max() == 0) continue;
    const bool joined = given.size() < arg.size();
    const std::string value = joined ? arg.substr(given.size() + 1) : i + 1 < argc ? argv[i + 1] : "";
    if (given == "--color") {
      const std::vector<std::string> words = zelk::cli::color_words();
      if (std::find(words.begin(), words.end(), value) != words.end()) zelk::cli::set_color_when(value);
    }
    if (!joined) ++i;
  }

  // The command's name leads every message about it.
  const std::string command = named_command(app, argc, argv);
  const auto fail = [&](const std::string& message) {
    zelk::cli::print_error(command, message);
    return kFailure;
  };
  try {
    const std::vector<std::string> commands = zelk::cli::command_names();
    if (!command.empty() && std::find(commands.begin(), commands.end(), command) == commands.end()) {
      zelk::cli::print_error("", "unknown command " + zelk::quoted_text(command) +
                                     zelk::cli::did_you_mean(command, commands) + " (see zelk --help)");
      return kFailure;
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::Success& e) {
      // Help and the version go to standard output through the same checked writes.
      std::ostringstream out;
      std::ostringstream err;
      app.exit(e, out, err);
      zelk::cli::write_standard_output(out.str());
    } catch (const CLI::ParseError& e) {
      // The parser's message shows the arguments as they were typed.
      std::string message;
      zelk::append_shown_text(message, e.what());
      // An option that no command knows: the nearest that this one does.
      const CLI::App* sub = nullptr;
      for (const CLI::App* candidate : app.get_subcommands({})) {
        if (candidate->get_name() == command) sub = candidate;
      }
      if (sub != nullptr && dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::size_t colon = message.rfind(": ");
        const std::string extra = colon == std::string::npos ? std::string() : message.substr(colon + 2);
        if (extra.starts_with("-")) message += zelk::cli::did_you_mean(extra, option_names(*sub));
      }
      return fail(message + (command.empty() ? " (see zelk --help)" : " (see zelk help " + command + ")"));
    }
    zelk::cli::close_standard_output();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return context.status;
}

int main(int argc, char** argv) {
  // What escapes a command was reported there; anything else is reported here.
  try {
    // Exceptions can still leave run() from the code before its try block, such as the declaration
    // of the commands.
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zelk: an unknown failure\n");
  }
  // Reached only after one of the handlers above, since a normal run returns from inside the try.
  return kFailure;
}
