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

#include "commands.hpp"
#include "diff.hpp"
#include "document.hpp"
#include "files.hpp"
#include "report.hpp"
#include "shell.hpp"
#include "suggest.hpp"

namespace {

constexpr int kFailure = 2;

std::string version_text() {
  const std::int32_t library = zelk_version();
  return "zelk " ZELK_TOOL_VERSION " (library " + std::to_string(library / 10000) + "." +
         std::to_string(library / 100 % 100) + "." + std::to_string(library % 100) + ", documents version " +
         std::to_string(zelk::cli::kDocumentVersion) + ")";
}

std::vector<std::string> command_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The command that the arguments name: the first that is not an option.
std::string named_command(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.starts_with("-")) return arg;
  }
  return {};
}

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
  int status = 0;

  std::vector<std::string> images;
  bool json = false;
  auto* info = app.add_subcommand("info", "Kind and summary of each image");
  info->add_option("IMAGE", images, "Image files")->required();
  info->add_flag("--json", json, "Print the summaries as JSON");
  info->footer("Example:\n  zelk info machine/user.bin machine/trajectory.bin");
  info->callback([&] { status = zelk::cli::info(images, json); });

  std::string image;
  std::string output;
  std::string factory;
  std::string error_on = "error";
  auto* check = app.add_subcommand(
      "check", "Whether a machine's images make sense together, before they go to a controller");
  check->add_option("IMAGE", images, "The machine's images: user, trajectory, cam, v1.13, factory")
      ->required();
  check->add_option("--factory", factory, "Factory image: tile and mover sizes, the XY speed limit");
  check->add_flag("--json", json, "Print the findings and the checks skipped as JSON");
  check->add_option("--error-on", error_on, "error (default) or warning: the least severity that fails");
  check->footer(
      "Exit status: 0 with no error, 1 when a finding fails, 2 when the check cannot run.\n"
      "Every rule is listed in docs/check.md, under \"Rules\".\nExample:\n"
      "  zelk check machine/user.bin machine/trajectory.bin --factory factory.bin");
  check->callback([&] { status = zelk::cli::check(images, factory, json, error_on); });

  auto* dump = app.add_subcommand("dump", "The image's records as a JSON document");
  dump->add_option("IMAGE", image, "A user, trajectory, cam or v1.13 image")->required();
  dump->add_option("-o,--output", output, "Write the document to FILE instead of standard output");
  dump->add_option("--factory", factory,
                   "Factory image: adds its limits and the tile size to a user document");
  dump->footer("Example:\n  zelk dump machine/user.bin --factory factory.bin -o user.json");
  dump->callback([&] { status = zelk::cli::dump(image, output, factory); });

  std::string document;
  std::vector<std::string> outputs;
  std::vector<std::string> bases;
  bool finalize = false;
  bool strict = false;
  auto* build =
      app.add_subcommand("build", "Build images from a JSON document through the library's Updates");
  build->add_option("DOCUMENT", document, "The JSON document")->required();
  build
      ->add_option("-o,--output", outputs,
                   "Output image; for a document of several images a directory (KIND.bin in it; DIR/ "
                   "with its slash is made if it is not there), or KIND=PATH once per kind (user, "
                   "trajectory, cam, v113)")
      ->required();
  build->add_option(
      "--base", bases,
      "Start from this image, so that every byte the document does not describe keeps its value, and "
      "a key the document lacks takes the image's value (once per kind; without it an image starts as "
      "zeros and a missing key takes the record's default)");
  build->add_option("--factory", factory, "Factory image: the tile size for --finalize");
  build->add_flag(
      "--finalize", finalize,
      "Place the movers (FinalizeUserSettings) with the tile size of --factory or of extVars.tavelSize");
  build->add_flag("--strict", strict,
                  "Refuse a document that lacks a key the image is built from, rather than take the "
                  "default or the --base image's value");
  build->footer(
      "Examples:\n  zelk build user.json -o user.bin --base old-user.bin\n"
      "  zelk build machine.json -o machine/ --factory factory.bin --finalize");
  build->callback([&] { status = zelk::cli::build(document, outputs, bases, factory, finalize, strict); });

  std::string pattern;
  auto* fields = app.add_subcommand("fields", "Every named field with its offset, type and value");
  fields->add_option("IMAGE", image, "Image file")->required();
  fields->add_option(
      "PATTERN", pattern,
      "Only the fields whose names match; * matches any characters, ? one, brackets are literal. "
      "Point-pool slots are listed only for a pattern");
  fields->footer(
      "Examples:\n  zelk fields user.bin 'glidon_type*'\n  zelk fields traj.bin 'point_pool[3][1?]'");
  fields->callback([&] { status = zelk::cli::fields(image, pattern); });

  std::vector<std::string> names;
  auto* get = app.add_subcommand("get", "The value of each named field, one per line");
  get->add_option("IMAGE", image, "Image file")->required();
  get->add_option("NAME", names, "Field names, such as tavel_link[3].config_words[127]")->required();
  get->footer("Example:\n  zelk get user.bin glidon_count 'glidon_init_x[3]'");
  get->callback([&] { status = zelk::cli::get(image, names); });

  std::vector<std::string> assignments;
  bool in_place = false;
  auto* set = app.add_subcommand("set", "Patch fields by name, changing those bytes and no others");
  set->add_option("IMAGE", image, "Image file")->required();
  set->add_option(
         "ASSIGNMENT", assignments,
         "NAME=VALUE: a number for int32 and float fields (or NaN, Infinity, -Infinity), a JSON string "
         "for bytes")
      ->required();
  auto* set_output = set->add_option("-o,--output", output, "Write the patched image to OUT");
  set->add_flag("--in-place", in_place, "Replace IMAGE itself")->excludes(set_output);
  set->footer("Example:\n  zelk set user.bin 'glidon_type[3]=2' glidon_init_x[0]=0.12 -o patched.bin");
  set->callback([&] { status = zelk::cli::set(image, assignments, output, in_place); });

  std::string other;
  zelk::cli::DiffOptions diff_options;
  auto* diff = app.add_subcommand("diff", "The differences between two images of one kind, by field name");
  diff->add_option("A", image, "First image")->required();
  diff->add_option("B", other, "Second image")->required();
  diff->add_flag("--json", diff_options.json,
                 "Print the differences as JSON: numbers as numbers, each place as its name and its path");
  diff->add_flag("--stat", diff_options.stat, "Print how many differences each block and entry has");
  diff->add_flag("-q,--quiet", diff_options.quiet, "Print nothing; the exit status tells");
  diff->footer(
      "Motion tables are compared entry by entry, matched by id, and their places named as\n"
      "trajectories[id=7].trajPoints[1033][2], which `zelk get` takes.\n"
      "Exit status 0 when equal, 1 when different, 2 on error.\n"
      "Examples:\n  zelk diff old.bin new.bin\n  zelk diff --stat old-trajectories.bin new-trajectories.bin");
  diff->callback([&] { status = zelk::cli::diff(image, other, diff_options); });

  std::string kind;
  auto* schema = app.add_subcommand("schema", "The JSON Schema of a kind of document, which `build` reads");
  schema->add_option("KIND", kind, "user, trajectory, cam, v113 or machine")->required();
  schema->add_option("-o,--output", output, "Write the schema to FILE instead of standard output");
  schema->footer("Example:\n  zelk schema user -o zelk-user-1.schema.json");
  schema->callback([&] { status = zelk::cli::schema(kind, output); });

  std::string traj;
  std::string cam;
  std::string base;
  bool to_v113 = false;
  auto* migrate = app.add_subcommand("migrate", "Between the v1.13 combined image and the current tables");
  migrate->add_option("V113_IMAGE", image, "The v1.13 image to split (without --to-v113)");
  migrate->add_flag("--to-v113", to_v113, "Combine --traj and --cam into the v1.13 image -o");
  migrate->add_option("--traj", traj, "Trajectory table image: written, or read with --to-v113")->required();
  migrate->add_option("--cam", cam, "Cam table image: written, or read with --to-v113")->required();
  migrate->add_option("-o,--output", output, "The v1.13 image written with --to-v113");
  migrate->add_option("--base", base,
                      "With --to-v113: the v1.13 image whose leading block is kept (else zeros)");
  migrate->footer(
      "Examples:\n  zelk migrate legacy.bin --traj traj.bin --cam cam.bin\n"
      "  zelk migrate --to-v113 --traj traj.bin --cam cam.bin -o legacy.bin --base old-legacy.bin");
  migrate->callback([&] {
    if (to_v113) {
      if (!image.empty() || output.empty())
        throw zelk::cli::Error("--to-v113 takes --traj, --cam and -o, no V113_IMAGE");
      status = zelk::cli::migrate_to_v113(traj, cam, output, base);
    } else {
      if (image.empty() || !output.empty() || !base.empty()) {
        throw zelk::cli::Error(
            "migrate takes V113_IMAGE, --traj and --cam (-o and --base go with --to-v113)");
      }
      status = zelk::cli::migrate_from_v113(image, traj, cam);
    }
  });

  std::vector<std::string> report_images;
  auto* report =
      app.add_subcommand("report", "The images as one self-contained HTML page of pictures and tables");
  report->add_option("IMAGE", report_images, "User, factory, trajectory, cam or v1.13 images")->required();
  report->add_option("--factory", factory, "Factory image: the tile size and mover sizes of the floor map");
  report->add_option("-o,--output", output, "The HTML file to write")->required();
  report->footer(
      "Example:\n  zelk report machine/user.bin machine/trajectory.bin --factory factory.bin -o report.html");
  report->callback([&] { status = zelk::cli::report(report_images, factory, output); });

  long long entry = 0;
  std::string table;
  auto* plot = app.add_subcommand("plot", "One picture as a standalone SVG file");
  plot->add_option("IMAGE", image, "A user image (its floor) or a motion table (one entry's values)")
      ->required();
  auto* entry_option =
      plot->add_option("--entry", entry, "The entry of a motion table to draw, from 0 (default 0)");
  plot->add_option("--table", table, "Of a v1.13 image: trajectory (default) or cam");
  plot->add_option("--factory", factory, "Factory image: the tile size and mover sizes of the floor map");
  plot->add_option("-o,--output", output, "The SVG file to write")->required();
  plot->footer(
      "Examples:\n  zelk plot machine/user.bin --factory factory.bin -o floor.svg\n"
      "  zelk plot machine/trajectory.bin --entry 1 -o trajectory-1.svg");
  plot->callback([&] {
    status =
        zelk::cli::plot(image, entry_option->count() > 0 ? std::optional<long long>(entry) : std::nullopt,
                        table, factory, output);
  });

  std::string shell;
  auto* completion =
      app.add_subcommand("completion", "The shell completion script of zelk for bash, zsh or fish");
  completion->add_option("SHELL", shell, "bash, zsh or fish")
      ->required()
      ->check(CLI::IsMember(zelk::cli::completion_shells()));
  completion->footer(
      "`cmake --install` puts each script where its shell looks. By hand:\n"
      "  bash: source <(zelk completion bash)\n"
      "  zsh:  zelk completion zsh > \"${fpath[1]}/_zelk\"\n"
      "  fish: zelk completion fish > ~/.config/fish/completions/zelk.fish\n"
      "Example:\n  zelk completion bash > ~/.local/share/bash-completion/completions/zelk");
  completion->callback([&] { zelk::cli::write_standard_output(zelk::cli::completion_script(app, shell)); });

  std::string topic;
  std::string main_help;
  auto* help = app.add_subcommand("help", "Explain a command: its arguments, options and an example");
  help->add_option("COMMAND", topic, "The command to explain; without it, the list of commands");
  help->footer("Example:\n  zelk help diff");
  help->callback([&] {
    if (topic.empty()) {
      zelk::cli::write_standard_output(main_help);
      return;
    }
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == topic) command = sub;
    }
    if (command == nullptr) {
      throw zelk::cli::Error("unknown command " + zelk::quoted_text(topic) +
                             zelk::cli::did_you_mean(topic, command_names(app)) + " (see zelk --help)");
    }
    zelk::cli::write_standard_output(command->help("zelk"));
  });

  main_help = app.help();

  // The manual page, which the build writes and installs: not a command of its own.
  if (argc == 2 && std::string_view(argv[1]) == "--man-page") {
    zelk::cli::write_standard_output(zelk::cli::manual_page(app, ZELK_TOOL_VERSION));
    zelk::cli::close_standard_output();
    return 0;
  }

  // An option before the command that the tool does not have: the nearest that it does.
  for (int i = 1; i < argc && std::string_view(argv[i]).starts_with("-"); ++i) {
    const std::string given = std::string(argv[i]).substr(0, std::string(argv[i]).find('='));
    const std::vector<std::string> known = option_names(app);
    if (std::find(known.begin(), known.end(), given) == known.end()) {
      std::fprintf(stderr, "zelk: unknown option %s%s (see zelk --help)\n",
                   zelk::cli::in_quotes(given).c_str(), zelk::cli::did_you_mean(given, known).c_str());
      return kFailure;
    }
  }

  // The command's name leads every message about it.
  const std::string command = named_command(argc, argv);
  const auto fail = [&](const std::string& message) {
    const std::string line = "zelk" + (command.empty() ? "" : " " + command) + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return kFailure;
  };
  try {
    const std::vector<std::string> commands = command_names(app);
    if (!command.empty() && std::find(commands.begin(), commands.end(), command) == commands.end()) {
      const std::string line = "zelk: unknown command " + zelk::quoted_text(command) +
                               zelk::cli::did_you_mean(command, commands) + " (see zelk --help)\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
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
  return status;
}

int main(int argc, char** argv) {
  // What escapes a command was reported there; anything else is reported here.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zelk: an unknown failure\n");
  }
  return kFailure;
}
