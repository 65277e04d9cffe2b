// zelk plot: one picture of the report as a standalone SVG file.

#include <optional>

#include "commands/command.hpp"
#include "report.hpp"

namespace zelk::cli {

// Declares the arguments of the plot command and passes them, once parsed, to plot, whose result
// becomes the exit status in the context. The image and the output file are required; table and
// factory stay empty strings when not given, and plot receives them as such. The options are
// shared with the callback because it runs after this function has returned.
void define_plot(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    long long entry = 0;
    std::string table;
    std::string factory;
    std::string output;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->image, "A user image (its floor) or a motion table (one entry's values)")
      ->required();
  CLI::Option* entry =
      command.add_option("--entry", o->entry, "The entry of a motion table to draw, from 0 (default 0)")
          ->type_name("N");
  command.add_option("--table", o->table, "Of a v1.13 image: trajectory (default) or cam")
      ->type_name("TABLE");
  command
      .add_option("--factory", o->factory, "Factory image: the tile size and mover sizes of the floor map")
      ->type_name("FILE");
  command.add_option("-o,--output", o->output, "The SVG file to write")->type_name("FILE")->required();
  command.footer(
      "Examples:\n  zelk plot machine/user.bin --factory factory.bin -o floor.svg\n"
      "  zelk plot machine/trajectory.bin --entry 1 -o trajectory-1.svg");
  command.callback([o, entry, &context] {
    // The field holds 0 both for "--entry 0" and for no option at all, so the option's count tells
    // them apart: the first passes 0, the second nullopt.
    const std::optional<long long> chosen =
        entry->count() > 0 ? std::optional<long long>(o->entry) : std::nullopt;
    context.status = plot(o->image, chosen, o->table, o->factory, o->output);
  });
}

}  // namespace zelk::cli
