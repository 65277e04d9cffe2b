// zelk dump: the image's records as a JSON document.

#include <optional>

#include "commands/command.hpp"
#include "documents/document.hpp"
#include "files.hpp"

namespace zelk::cli {
namespace {

int dump(const std::string& image_path, const std::string& output, const std::string& factory_path) {
  Files files;
  const Image image = files.read_image(image_path);
  std::optional<Image> factory;
  if (!factory_path.empty()) {
    factory = files.read_image(factory_path);
    if (factory->kind != ImageKind::factory) {
      throw Error("--factory " + in_quotes(factory_path) + " is a " + kind_title(factory->kind) + " image");
    }
  }
  files.write({{output.empty() ? "-" : output,
                {},
                false,
                dump_document(image, factory ? &factory->bytes : nullptr)}});
  return 0;
}

}  // namespace

void define_dump(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    std::string output;
    std::string factory;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->image, "A user, trajectory, cam or v1.13 image")->required();
  command.add_option("-o,--output", o->output, "Write the document to FILE instead of standard output")
      ->type_name("FILE");
  command
      .add_option("--factory", o->factory,
                  "Factory image: adds its limits and the tile size to a user document")
      ->type_name("FILE");
  command.footer("Example:\n  zelk dump machine/user.bin --factory factory.bin -o user.json");
  command.callback([o, &context] { context.status = dump(o->image, o->output, o->factory); });
}

}  // namespace zelk::cli
