// zelk report: the images as one self-contained HTML page.

#include "report.hpp"
#include "commands/command.hpp"

namespace zelk::cli {

// Declares the arguments of the report command and passes them, once parsed, to report, whose
// result becomes the exit status in the context. At least one image and the output file are
// required, while an omitted factory arrives as an empty string. The callback shares ownership of
// the options, which must last until parsing.
void define_report(CLI::App& command, CommandContext& context) {
  struct Options {
    std::vector<std::string> images;
    std::string factory;
    std::string output;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->images, "User, factory, trajectory, cam or v1.13 images")->required();
  command
      .add_option("--factory", o->factory, "Factory image: the tile size and mover sizes of the floor map")
      ->type_name("FILE");
  command.add_option("-o,--output", o->output, "The HTML file to write")->type_name("FILE")->required();
  command.footer(
      "Example:\n  zelk report machine/user.bin machine/trajectory.bin --factory factory.bin -o report.html");
  command.callback([o, &context] { context.status = report(o->images, o->factory, o->output); });
}

}  // namespace zelk::cli
