// zelk set: fields patched by name, those bytes changed and no others.

#include "commands/command.hpp"
#include "files.hpp"
#include "names/places.hpp"

namespace zelk::cli {
namespace {

// Changes are made to the copy in memory and written once at the end, so an assignment that fails
// leaves no output behind.
int set(const std::string& image_path, const std::vector<std::string>& assignments, const std::string& output,
        bool in_place) {
  // An exclusive or: --in-place alone compares true with false and passes, while giving both
  // options or neither makes the two sides equal and throws.
  if (in_place == !output.empty()) throw Error("give either -o OUT or --in-place");
  Files files;
  Image image = files.read_image(image_path);
  // Every assignment is checked before the first byte is written.
  assign(image, assignments);
  files.write({{in_place ? image_path : output, image.bytes, in_place}});
  return 0;
}

}  // namespace

void define_set(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    std::vector<std::string> assignments;
    std::string output;
    bool in_place = false;
  };
  // Shared ownership keeps the options alive after this function returns: CLI11 fills the fields
  // while it parses, and the callback's copy of the pointer reads them afterwards.
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->image, "Image file")->required();
  command
      .add_option(
          "ASSIGNMENT", o->assignments,
          "NAME=VALUE: a number for int32 and float fields (or NaN, Infinity, -Infinity), a JSON string "
          "for bytes")
      ->required();
  auto* output =
      command.add_option("-o,--output", o->output, "Write the patched image to FILE")->type_name("FILE");
  command.add_flag("--in-place", o->in_place, "Replace IMAGE itself")->excludes(output);
  command.footer("Example:\n  zelk set user.bin 'glidon_type[3]=2' glidon_init_x[0]=0.12 -o patched.bin");
  command.callback([o, &context] { context.status = set(o->image, o->assignments, o->output, o->in_place); });
}

}  // namespace zelk::cli
