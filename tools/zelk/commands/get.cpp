// zelk get: the value of each named field.

#include "commands/command.hpp"
#include "files.hpp"
#include "names/places.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// A value that another writer made, set in at `indent` spaces: a JSON text
// holds no line break but between its tokens.
std::string indented(const std::string& json, std::size_t indent) {
  std::string out;
  for (const char c : json) {
    out += c;
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

// {"file", "kind", "values": [{"name", "value"}...]}, in the order named.
std::string values_json(const std::string& path, const Image& image, const std::vector<std::string>& names) {
  JsonWriter w;
  w.begin_object();
  w.key("file");
  w.value(path);
  w.key("kind");
  w.value(kind_name(image.kind));
  w.key("values");
  w.begin_array();
  for (const std::string& name : names) {
    const std::string value = value_at(image, name, true);
    // A record spreads over lines, a number or a text stays on one.
    const bool one_line = value.find('\n') == std::string::npos;
    w.begin_object(one_line);
    w.key("name");
    w.value(name);
    w.key("value");
    w.raw(one_line ? value : indented(value, 6));
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

int get(const std::string& image_path, const std::vector<std::string>& names, bool json) {
  Files files;
  const Image image = files.read_image(image_path);
  if (json) {
    files.print(values_json(image_path, image, names));
    return 0;
  }
  std::string out;
  for (const std::string& name : names) out += value_at(image, name) + "\n";
  files.print(out);
  return 0;
}

}  // namespace

void define_get(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    std::vector<std::string> names;
    bool json = false;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->image, "Image file")->required();
  command.add_option("NAME", o->names, "Field names, such as tavel_link[3].config_words[127]")->required();
  add_json_flag(command, o->json, "Print each name with its value as JSON");
  command.footer("Example:\n  zelk get user.bin glidon_count 'glidon_init_x[3]'");
  command.callback([o, &context] { context.status = get(o->image, o->names, o->json); });
}

}  // namespace zelk::cli
