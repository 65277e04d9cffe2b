// zelk build: images from a JSON document, through the library's Updates.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "commands/command.hpp"
#include "documents/document.hpp"
#include "files.hpp"

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;

// The directories that -o DIR/ made, the outermost first, so that a build
// that fails to write takes them back.
using MadeDirectories = std::vector<fs::path>;

// Climbs from the directory through its parents until one exists, putting each missing one at the
// front of the list so that creation runs outermost first. For a/b/c where only a exists, the
// climb meets a/b/c and then a/b, and leaves {a/b, a/b/c}. The list is empty when the directory
// was already there.
MadeDirectories make_directories(const fs::path& directory) {
  // Trailing slashes are dropped because the parent of a/b/ is a/b, which would list the same
  // directory twice. The size test keeps a lone / as it is.
  std::string name = directory.string();
  while (name.size() > 1 && name.ends_with('/')) name.pop_back();
  MadeDirectories made;
  std::error_code ec;
  // A relative path with no existing part ends the climb at its empty parent.
  for (fs::path p = name; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) made.insert(made.begin(), p);
  for (const fs::path& p : made) {
    // create_directory also returns false, with no error, for a directory that already exists, so
    // only a set ec counts as failure.
    if (!fs::create_directory(p, ec) && ec) {
      throw Error("-o " + in_quotes(directory.string()) + ": cannot make " + in_quotes(p.string()) + ": " +
                  ec.message());
    }
  }
  // Catches a name that already exists as something other than a directory, for which the loops
  // above had nothing to make.
  if (!fs::is_directory(directory, ec)) {
    throw Error("-o " + in_quotes(directory.string()) + ": names a directory, and is a file");
  }
  return made;
}

// Goes innermost first, since a parent is not empty while its child is still there. Errors are
// dropped so that the write failure stays the one reported.
void remove_if_empty(const MadeDirectories& made) {
  std::error_code ec;
  for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);  // only an empty one goes
}

// Settles every target before the first directory is made or file written, so an unusable -o
// leaves the disk as it was. Problems leave as exceptions; the only value returned is 0.
int build(const std::string& document, const std::vector<std::string>& outputs,
          const std::vector<std::string>& bases, const std::string& factory_path, bool finalize,
          bool strict) {
  Files files;
  BuildOptions options;
  options.finalize = finalize;
  options.strict = strict;
  for (const std::string& base : bases) options.bases.push_back(files.read_image(base));
  std::optional<Image> factory;
  if (!factory_path.empty()) {
    factory = files.read_image(factory_path);
    if (factory->kind != ImageKind::factory) {
      throw Error("--factory " + in_quotes(factory_path) + " is a " + kind_title(factory->kind) + " image");
    }
    // options holds just a pointer, so factory has to stay in place until build_document returns.
    options.factory = &factory->bytes;
  }
  const std::vector<BuiltImage> built = build_document(document, files.read_document(document), options);

  // -o KIND=PATH names the output of one kind; a lone -o PATH names the
  // output file, or the directory of several.
  std::map<ImageKind, fs::path> targets;
  std::optional<fs::path> lone;
  for (const std::string& output : outputs) {
    // Only a known kind before the first = makes this KIND=PATH: user=a=b.bin sends the user image
    // to a=b.bin, while out=1.bin is a plain path.
    const std::size_t eq = output.find('=');
    bool named = false;
    if (eq != std::string::npos) {
      for (const ImageKind k : {ImageKind::user, ImageKind::trajectory, ImageKind::cam, ImageKind::v113}) {
        if (output.substr(0, eq) == kind_name(k)) {
          targets[k] = output.substr(eq + 1);
          named = true;
        }
      }
    }
    if (!named) {
      if (lone)
        throw Error("-o: give one output, or one KIND=PATH per kind, not " + output + " beside " +
                    lone->string());
      lone = output;
    }
  }
  if (lone && !targets.empty()) throw Error("-o: give one output, or one KIND=PATH per kind, not both");
  // A trailing slash says that -o names a directory, made if it is not there.
  const bool names_directory = lone && lone->string().ends_with('/');
  std::vector<Output> writes;
  for (const BuiltImage& image : built) {
    fs::path target;
    // A lone path is the file itself only for a single image and no trailing slash. With -o
    // machine/, even a single image goes inside the directory, under its kind's name with .bin
    // added.
    if (lone && built.size() == 1 && !names_directory) {
      target = *lone;
    } else if (lone) {
      std::error_code ec;
      // Without the slash the directory must exist already; with it, the directory is made further
      // down and is not tested here.
      if (!names_directory && !fs::is_directory(*lone, ec)) {
        throw Error("-o " + in_quotes(lone->string()) + ": the document builds " +
                    std::to_string(built.size()) +
                    " images, so -o names an existing directory (or give -o KIND=PATH for each)");
      }
      target = *lone / (std::string(kind_name(image.kind)) + ".bin");
    } else if (targets.count(image.kind) != 0) {
      target = targets[image.kind];
    } else {
      throw Error("-o: no output named for the " + kind_title(image.kind) + " image (-o " +
                  std::string(kind_name(image.kind)) + "=PATH)");
    }
    writes.push_back({target.string(), image.bytes});
  }
  // The converse of the check above: a KIND=PATH whose kind was not built is an error, not
  // silently ignored.
  for (const auto& target : targets) {
    const ImageKind kind = target.first;
    if (std::none_of(built.begin(), built.end(), [kind](const BuiltImage& b) { return b.kind == kind; })) {
      throw Error("-o " + std::string(kind_name(kind)) + "=" + target.second.string() +
                  ": the document builds no " + kind_title(kind) + " image");
    }
  }
  // The first change to the disk, left until every target is known to be usable.
  const MadeDirectories made = names_directory ? make_directories(*lone) : MadeDirectories{};
  try {
    files.write(writes);
  } catch (...) {
    // The list holds only what this run made, so a directory that was there before stays.
    remove_if_empty(made);
    throw;
  }
  return 0;
}

}  // namespace

void define_build(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string document;
    std::vector<std::string> outputs;
    std::vector<std::string> bases;
    std::string factory;
    bool finalize = false;
    bool strict = false;
  };
  // The callback runs during parsing, after this function has returned, so it shares ownership of
  // the options that CLI11 fills in.
  const auto o = std::make_shared<Options>();
  command.add_option("DOCUMENT", o->document, "The JSON document")->required();
  command
      .add_option("-o,--output", o->outputs,
                  "Output image; for a document of several images a directory (KIND.bin in it; DIR/ "
                  "with its slash is made if it is not there), or KIND=PATH once per kind (user, "
                  "trajectory, cam, v113)")
      ->type_name("PATH")
      ->required();
  command
      .add_option(
          "--base", o->bases,
          "Start from this image, so that every byte the document does not describe keeps its value, and "
          "a key the document lacks takes the image's value (once per kind; without it an image starts as "
          "zeros and a missing key takes the record's default)")
      ->type_name("FILE");
  command.add_option("--factory", o->factory, "Factory image: the tile size for --finalize")
      ->type_name("FILE");
  command.add_flag(
      "--finalize", o->finalize,
      "Place the movers (FinalizeUserSettings) with the tile size of --factory or of extVars.tavelSize");
  command.add_flag("--strict", o->strict,
                   "Refuse a document that lacks a key the image is built from, rather than take the "
                   "default or the --base image's value");
  command.footer(
      "Examples:\n  zelk build user.json -o user.bin --base old-user.bin\n"
      "  zelk build machine.json -o machine/ --factory factory.bin --finalize");
  // context is captured by reference and must outlive the command. Its status is assigned only
  // when build returns, not when it throws.
  command.callback([o, &context] {
    context.status = build(o->document, o->outputs, o->bases, o->factory, o->finalize, o->strict);
  });
}

}  // namespace zelk::cli
