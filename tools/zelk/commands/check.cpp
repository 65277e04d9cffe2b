// zelk check: the library's configuration check over the images a machine
// has, as lines a person or a script reads, or as JSON.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <zelk/check.hpp>

#include "colors.hpp"
#include "commands/command.hpp"
#include "files.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// The words match those that --error-on accepts.
std::string_view severity_name(CheckSeverity severity) {
  return severity == CheckSeverity::error ? "error" : "warning";
}

// The place as a person reads it: the field, or the entry and its id.
std::string place_text(const CheckPlace& place) {
  // The field wins over the entry number, and an id is added to whichever is there: a field f with
  // id 5 gives "f (id 5)", entry 3 alone gives "entry 3", and id 7 alone gives "id 7". With none
  // of them the image's kind stands in. A negative entry means that there is none, so entry 0 is
  // still shown.
  std::string text = place.field;
  if (text.empty() && place.entry >= 0) text = "entry " + std::to_string(place.entry);
  if (place.id)
    text += (text.empty() ? "id " : " (id ") + std::to_string(*place.id) + (text.empty() ? "" : ")");
  return text.empty() ? std::string(kind_name(place.image)) : text;
}

// Reads the images, hands the library one view per kind, and prints what it finds. Returns 1 when
// a finding fails and 0 otherwise; bad arguments leave as an Error before anything is printed.
int check(const std::vector<std::string>& paths, const std::string& factory_path, bool json,
          const std::string& error_on) {
  if (error_on != "error" && error_on != "warning") {
    throw Error("--error-on takes error or warning, not " + in_quotes(error_on));
  }
  Files files;
  std::vector<std::string> named = paths;
  // The factory path goes last, which is how the loop below recognises it.
  if (!factory_path.empty()) named.push_back(factory_path);
  // Each image by its kind; the file it came from, to name in the findings.
  std::vector<Image> images;
  // Room for all the images up front keeps push_back from moving the elements that the references
  // and spans below refer to. images must also outlive machine, which only views the bytes.
  images.reserve(named.size());
  std::map<ImageKind, std::string> file_of;
  MachineImages machine;
  for (const std::string& path : named) {
    images.push_back(files.read_image(path));
    const Image& image = images.back();
    // emplace keeps the first path when the kind is already present, so the message can name both
    // files. A factory image given both as IMAGE and through --factory is refused here too.
    const auto [at, fresh] = file_of.emplace(image.kind, path);
    if (!fresh) {
      throw Error(in_quotes(at->second) + " and " + in_quotes(path) + " are both " + kind_title(image.kind) +
                  " images; a machine has one of each");
    }
    // Compares addresses, not text, so only the element added for --factory is held to the factory
    // kind. A factory image among the plain arguments is accepted without the option.
    if (&path == &named.back() && !factory_path.empty() && image.kind != ImageKind::factory) {
      throw Error("--factory " + in_quotes(path) + " is a " + kind_title(image.kind) + " image");
    }
    const std::span<const std::uint8_t> bytes = image.bytes;
    switch (image.kind) {
      case ImageKind::user:
        machine.user = bytes;
        break;
      case ImageKind::factory:
        machine.factory = bytes;
        break;
      case ImageKind::trajectory:
        machine.trajectory = bytes;
        break;
      case ImageKind::cam:
        machine.cam = bytes;
        break;
      case ImageKind::v113:
        machine.v113 = bytes;
        break;
    }
  }

  const CheckResult result = check_configuration(machine);
  bool failing = false;
  for (const CheckFinding& f : result.findings) {
    // An error fails under either setting; with --error-on warning, any finding at all does.
    // Skipped checks do not count.
    failing = failing || f.severity == CheckSeverity::error || error_on == "warning";
  }

  if (json) {
    JsonWriter w;
    w.begin_object();
    w.key("findings");
    w.begin_array();
    for (const CheckFinding& f : result.findings) {
      w.begin_object();
      w.key("file");
      // The lookup relies on a finding naming a kind that was given on the command line, since
      // at() throws for one that was not.
      w.value(file_of.at(f.place.image));
      w.key("rule");
      w.value(f.rule);
      w.key("severity");
      w.value(severity_name(f.severity));
      w.key("image");
      w.value(kind_name(f.place.image));
      w.key("field");
      w.value(f.place.field);
      w.key("entry");
      // A missing entry or id is written as null, so the keys are present in every finding and
      // entry 0 stays distinct from no entry.
      if (f.place.entry >= 0) {
        w.value(std::int64_t{f.place.entry});
      } else {
        w.raw("null");
      }
      w.key("id");
      if (f.place.id) {
        w.value(std::int64_t{*f.place.id});
      } else {
        w.raw("null");
      }
      w.key("related");
      w.begin_array();
      for (const std::int32_t r : f.place.related) w.value(std::int64_t{r});
      w.end_array();
      w.key("message");
      w.value(f.message);
      w.end_object();
    }
    w.end_array();
    // Skipped checks appear in the JSON alone; the text form below lists only findings.
    w.key("skipped");
    w.begin_array();
    for (const SkippedCheck& s : result.skipped) {
      w.begin_object();
      w.key("rule");
      w.value(s.rule);
      w.key("image");
      w.value(kind_name(s.image));
      w.key("reason");
      w.value(s.reason);
      w.end_object();
    }
    w.end_array();
    w.end_object();
    files.print(w.take());
  } else {
    // The rule stands in its severity's colour, and a warning says so.
    std::string text;
    for (const CheckFinding& f : result.findings) {
      const bool warning = f.severity == CheckSeverity::warning;
      const Paint paint = warning ? Paint::warning : Paint::error;
      // A warning in file u.bin under rule r, at field f with id 5, reads "u.bin: r: f (id 5):
      // warning: message". An error has the same shape without the "warning:" part.
      text += shown_text(file_of.at(f.place.image)) + ": " + painted(f.rule, paint, Stream::output) + ": " +
              place_text(f.place) + ": " + (warning ? painted("warning:", paint, Stream::output) + " " : "") +
              f.message + "\n";
    }
    files.print(text);
  }
  return failing ? 1 : 0;
}

}  // namespace

void define_check(CLI::App& command, CommandContext& context) {
  struct Options {
    std::vector<std::string> images;
    std::string factory;
    bool json = false;
    std::string error_on = "error";
  };
  // Shared with the callback, which runs after this function has returned; the options are bound
  // to its fields.
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->images, "The machine's images: user, trajectory, cam, v1.13, factory")
      ->required();
  command.add_option("--factory", o->factory, "Factory image: tile and mover sizes, the XY speed limit")
      ->type_name("FILE");
  add_json_flag(command, o->json, "Print the findings and the checks skipped as JSON");
  // Taken as free text here; check refuses other words before it reads any image.
  command.add_option("--error-on", o->error_on, "error (default) or warning: the least severity that fails")
      ->type_name("SEVERITY");
  command.footer(
      "Exit status: 0 with no error, 1 when a finding fails, 2 when the check cannot run.\n"
      "Every rule is listed in docs/check.md, under \"Rules\".\nExample:\n"
      "  zelk check machine/user.bin machine/trajectory.bin --factory factory.bin");
  // Stores 0 or 1 as the exit status. When check throws, the assignment does not happen and the
  // caller handles the exception.
  command.callback([o, &context] { context.status = check(o->images, o->factory, o->json, o->error_on); });
}

}  // namespace zelk::cli
