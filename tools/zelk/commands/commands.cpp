/*
 * Carries out the commands that inspect, build, patch and convert images. Each one reads its input
 * through Files, checks that the image kinds fit, forms the whole result in memory and hands it to
 * Files in one last call, so an Error thrown on the way leaves no partial result. The info command
 * differs in that it catches failures image by image and goes on. Migration passes trajectories
 * through TrajectoryCopy, which feeds points to the library from the source bytes, and then
 * compares the stored counts with the records it meant to copy.
 */
#include "commands.hpp"

#include <simdjson.h>

#include <zelk/zelk.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <zelk/zelk.hpp>

#include "document.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "places.hpp"
#include "schema.hpp"
#include "suggest.hpp"
#include "text.hpp"
#include "user_document.hpp"

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;

std::string shown(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_byte_string(out, without_padding(bytes));
  return out;
}

// ---------------------------------------------------------------------------
// info

void info_user(JsonWriter& w, std::string& text, const Bytes& image) {
  // The reader takes a factory image beside the user image, but info looks at one image at a time,
  // so a blank one of the right size is passed.
  const UserSettings settings = read_user_settings(image, Bytes(image_size(ImageKind::factory)));
  const auto& [sys, movers, floor, tiles, feedback] = settings;
  const bool finalized = is_finalized(image);

  std::string address;
  for (const std::int32_t part : sys.EIPAddress)
    address += (address.empty() ? "" : ".") + std::to_string(part);
  std::string codes;
  // Each code brings its own leading space, so the list can follow the colon directly and an empty
  // string still means an empty list.
  for (const std::int32_t code : feedback) codes += " " + std::to_string(code);
  text += "  operation mode " + std::to_string(sys.OperationMode) + ", control mode " +
          std::to_string(sys.ControlMode) + ", fieldbus type " + std::to_string(sys.FieldbusType) + "\n";
  text += "  address " + address + "\n";
  text += "  movers: " + std::to_string(movers.GlidonCount) + " of type " +
          std::to_string(movers.GlidonType) + "\n";
  text += "  tiles: " + std::to_string(floor.tavelCount) + " on a " + std::to_string(floor.layoutXSize) +
          " x " + std::to_string(floor.layoutYSize) + " layout\n";
  text += "  feedback list:" + (codes.empty() ? std::string(" empty") : codes) + "\n";
  text += std::string("  finalized: ") + (finalized ? "yes" : "no") + "\n";

  w.key("OperationMode");
  w.value(std::int64_t{sys.OperationMode});
  w.key("ControlMode");
  w.value(std::int64_t{sys.ControlMode});
  w.key("EIPAddress");
  w.value(address);
  w.key("GlidonCount");
  w.value(std::int64_t{movers.GlidonCount});
  w.key("GlidonType");
  w.value(std::int64_t{movers.GlidonType});
  w.key("tavelCount");
  w.value(std::int64_t{floor.tavelCount});
  w.key("layoutXSize");
  w.value(std::int64_t{floor.layoutXSize});
  w.key("layoutYSize");
  w.value(std::int64_t{floor.layoutYSize});
  w.key("feedbackAry");
  w.begin_array(true);
  for (const std::int32_t code : feedback) w.value(std::int64_t{code});
  w.end_array();
  w.key("finalized");
  w.value(finalized);
}

void info_table(JsonWriter& w, std::string& text, const Bytes& image, const TableView& table) {
  // This throws for a table that the library's Get refuses; info then reports the image as failed
  // instead of showing part of it.
  const std::vector<StoredEntry> entries = stored_entries(image, table);
  std::int64_t used = 0;
  // Each start opens one run and the runs of an entry are equally long: three axes with runs of 2
  // blocks use 6 blocks.
  for (const StoredEntry& e : entries) used += e.blocks_per_run * static_cast<std::int64_t>(e.starts.size());
  const char* what = table.trajectories ? "trajectories" : "cams";
  text += "  " +
          (table.trajectories ? counted(entries.size(), "trajectory", what)
                              : counted(entries.size(), "cam", what)) +
          ", " + std::to_string(used) + " of " + counted(table.pool_blocks, "block", "blocks") + " used\n";
  w.key(what);
  w.begin_object();
  w.key("count");
  w.value(static_cast<std::int64_t>(entries.size()));
  w.key("blocksUsed");
  w.value(used);
  w.key("blocks");
  w.value(static_cast<std::int64_t>(table.pool_blocks));
  w.key("entries");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    // N points enclose N - 1 intervals, so 101 points every 0.01 s last 1 s. The test keeps an
    // entry without points from getting a length of minus one interval.
    const double length = e.points > 0 ? (e.points - 1) * e.interval : 0.0;
    text += "    " + std::to_string(i) + ": id " + std::to_string(e.id) + " " + shown(e.description);
    w.begin_object();
    w.key("id");
    w.value(std::int64_t{e.id});
    w.key("description");
    w.bytes(without_padding(e.description));
    w.key("points");
    w.value(std::int64_t{e.points});
    if (table.trajectories) {
      std::string axes;
      for (const std::int32_t axis : e.axes) axes += " " + std::to_string(axis);
      text += ", axes" + (axes.empty() ? std::string(" none") : axes) + ", " +
              counted(static_cast<std::size_t>(e.points), "point", "points") + " every " +
              general_number(e.interval) + " s, duration " + general_number(length) + " s\n";
      w.key("axes");
      w.begin_array(true);
      for (const std::int32_t axis : e.axes) w.value(std::int64_t{axis});
      w.end_array();
      w.key("timeIntervalSecs");
      w.value(static_cast<float>(e.interval));
      w.key("durationSecs");
      w.value(length);
    } else {
      text += ", " + counted(static_cast<std::size_t>(e.points), "value", "values") + " every " +
              general_number(e.interval) + " m, span " + general_number(length) + " m\n";
      w.key("posIntervalm");
      w.value(static_cast<float>(e.interval));
      w.key("spanm");
      w.value(length);
    }
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void info_factory(JsonWriter& w, std::string& text, const Bytes& image) {
  // The mirror of info_user: here the factory image is the real one and the user image is blank,
  // since the library's getters take both.
  const Logic logic;
  const Bytes user(image_size(ImageKind::user));
  ZelkExtVars ext;
  ZelkGlidonConfig movers;
  logic.GetExtVars(user, image, ext);
  logic.GetGlidonSettings(user, image, movers);
  text += "  tile size " + number_text(ext.tavelSize) + " m, max XY speed " +
          number_text(movers.MaxXYSpeedRO) + ", max XY acceleration " + number_text(movers.MaxXYAccelRO) +
          "\n";
  w.key("tavelSize");
  w.value(ext.tavelSize);
  w.key("MaxXYSpeedRO");
  w.value(movers.MaxXYSpeedRO);
  w.key("MaxXYAccelRO");
  w.value(movers.MaxXYAccelRO);
}

// ---------------------------------------------------------------------------
// Values typed on the command line.

std::string type_text(const Field& field) {
  // There is no default case, so a compiler can warn when a new field type is not handled. Bytes
  // and records leave the switch and are shown by size, such as bytes[16].
  switch (field.type) {
    case FieldType::int32:
      return "int32";
    case FieldType::float32:
      return "float32";
    case FieldType::float64:
      return "float64";
    case FieldType::bytes:
    case FieldType::record:
      break;
  }
  return "bytes[" + std::to_string(field.size) + "]";
}

// '*' matches any run of characters and '?' any one; brackets are literal,
// as in the field names.
bool matches(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to return to: star is the position of the last '*' met, and
  // resume is where in the name the text after that star was last tried.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first matches nothing; the branch below lengthens its run only when the rest
      // fails to fit.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and try again. For "a*c" against "abcc", the
      // star takes "b", the first "c" matches but leaves a character over, so the star grows to
      // "bc" and the last "c" fits. Earlier stars need no retry, because they already stopped at
      // their earliest fit.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so whatever remains of the pattern after its trailing stars means no
  // match.
  return p == pattern.size();
}

// A trajectory table copied into another, as its Get and then the other
// table's Update would copy it, but with no record of every point: the
// Update takes the points from the runs of the source a pass at a time
// (the C ABI's rows Update), so a table whose counts name millions of points
// on no stored axis costs no more than its descriptors.
class TrajectoryCopy {
 public:
  // A table that its Get refuses raises the Get's failure.
  TrajectoryCopy(std::span<const std::uint8_t> source, const TableView& from)
      : source_(source), entries_(stored_entries(source, from)) {
    // One row per trajectory and one slot per axis; a slot left empty marks an axis with no stored
    // run, which rows() reports as zeros.
    runs_.resize(entries_.size());
    records_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const StoredEntry& e = entries_[i];
      zelk_trajectory_data& r = records_.emplace_back();
      r.trajID = e.id;
      r.timeIntervalSecs = e.interval;
      // StoredEntry is not asked for this member; it is read from the descriptor at the same index
      // as the entry.
      r.motionAxisMode = read_i32(source, from.member(i, "motion_axis_mode"));
      // The record borrows the text from entries_, so that vector must not change once the records
      // are made.
      r.description = e.description.data();
      r.descriptionLength = e.description.size();
      // No point array is handed over: the length below tells the library how many points there
      // are, and rows() supplies them on request.
      r.trajPoints = nullptr;
      r.trajPointsLength = static_cast<std::size_t>(e.points);
      // A later slot that repeats an axis holds the values the Get returns for it.
      for (std::size_t j = 0; j < e.axes.size(); ++j) {
        const auto axis = static_cast<std::size_t>(e.axes[j]);
        r.activeAxis[axis] = 1;
        // A start counts blocks, while the slot holds a byte offset in the image: with blocks of
        // 256 bytes, a run at block 3 begins 768 bytes into the pool.
        runs_[i][axis] = from.pool + static_cast<std::size_t>(e.starts[j]) * from.block_bytes;
      }
    }
  }

  // Callers compare this with the count found in the target after store(), to detect a table that
  // took fewer records.
  [[nodiscard]] std::size_t size() const { return records_.size(); }

  // Into the trajectory table of `target`, a trajectory table image or (with
  // `v113`) a v1.13 image.
  void store(Bytes& target, bool v113) {
    // The object itself is passed as the callback's context, and the template argument of the
    // choice is only which table layout is written. A status other than ZELK_OK becomes an Error
    // with the library's own message.
    const auto count = static_cast<std::int32_t>(records_.size());
    const std::int32_t status =
        v113 ? zelk_update_trajectory_settings_rows_v113(target.data(), target.size(), count, records_.data(),
                                                         records_.size(), &TrajectoryCopy::rows, this)
             : zelk_update_trajectory_settings_rows(target.data(), target.size(), count, records_.data(),
                                                    records_.size(), &TrajectoryCopy::rows, this);
    if (status != ZELK_OK) throw Error(zelk_last_error());
  }

 private:
  // Called by the library for points first to first + count - 1 of one trajectory. It is static
  // because a C callback carries no object; context brings the TrajectoryCopy back.
  static void ZELK_CALL rows(void* context, std::size_t trajectory, std::size_t first, std::size_t count,
                             double* values) {
    const auto* copy = static_cast<const TrajectoryCopy*>(context);
    const auto& runs = copy->runs_[trajectory];
    for (std::size_t p = 0; p < count; ++p) {
      for (std::size_t a = 0; a < runs.size(); ++a) {
        // The floats of a run follow one another across block borders, so the point number alone
        // gives the place: first 100 and p 2 lie 408 bytes into the run.
        const std::size_t at = (first + p) * sizeof(float);
        // The output is laid out point by point, with a full set of axes for each; with six axes,
        // axis 1 of point 2 would go to element 13.
        values[p * runs.size() + a] =
            runs[a] ? static_cast<double>(read_f32(copy->source_, *runs[a] + at)) : 0.0;
      }
    }
  }

  // A view, not a copy: the image has to stay alive and unchanged until store() has returned,
  // because rows() still reads from it.
  std::span<const std::uint8_t> source_;
  std::vector<StoredEntry> entries_;  // they hold the descriptions the records point into
  std::vector<std::array<std::optional<std::size_t>, ZELK_MAXDOF>> runs_;
  std::vector<zelk_trajectory_data> records_;
};

}  // namespace

// Text and JSON are built side by side and the choice is made when printing. Several images are
// wrapped in a JSON array, while a single one gives a bare object.
int info(const std::vector<std::string>& images, bool json) {
  Files files;
  const bool many = images.size() > 1;
  JsonWriter w;
  std::string text;
  bool failed = false;
  if (json && many) w.begin_array();
  // Each image is reported on its own; one that cannot be read is told on
  // standard error, and the others are still reported.
  for (const std::string& path : images) {
    // Each image gets its own writer and text, so that a failure halfway can be thrown away
    // without touching what the earlier images reported.
    JsonWriter one(many ? 1 : 0);
    std::string one_text;
    try {
      const Image image = files.read_image(path);
      one_text += shown_text(path) + ": " + kind_title(image.kind) + " image, " +
                  std::to_string(image.bytes.size()) + " bytes\n";
      one.begin_object();
      one.key("file");
      one.value(path);
      one.key("kind");
      one.value(kind_name(image.kind));
      try {
        if (image.kind == ImageKind::user) info_user(one, one_text, image.bytes);
        if (image.kind == ImageKind::factory) info_factory(one, one_text, image.bytes);
        for (const TableView& table : tables_of(image.kind)) info_table(one, one_text, image.bytes, table);
      } catch (const std::exception& e) {
        // The path is put in front only for failures while reporting the contents; those from
        // read_image reach the outer handler with their own message.
        throw Error(in_quotes(path) + ": " + e.what());
      }
      one.end_object();
    } catch (const std::exception& e) {
      print_error("info", e.what());
      failed = true;
      // The old writer may hold an unfinished object, so a new one replaces it and holds just the
      // file and its error.
      one = JsonWriter(many ? 1 : 0);
      one.begin_object();
      one.key("file");
      one.value(path);
      one.key("error");
      one.value(std::string_view(e.what()));
      one.end_object();
      // The heading and some details may already be here; dropping them leaves the failed image to
      // standard error alone.
      one_text.clear();
    }
    text += one_text;
    w.raw(one.take());
  }
  if (json && many) w.end_array();
  files.print(json ? w.take() + (many ? "\n" : "") : text);
  return failed ? 2 : 0;
}

int dump(const std::string& image_path, const std::string& output, const std::string& factory_path) {
  Files files;
  const Image image = files.read_image(image_path);
  std::optional<Image> factory;
  if (!factory_path.empty()) {
    factory = files.read_image(factory_path);
    // read_image accepts images of other kinds too, so the kind has to be checked before the bytes
    // are used as factory data.
    if (factory->kind != ImageKind::factory) {
      throw Error("--factory " + in_quotes(factory_path) + " is a " + kind_title(factory->kind) + " image");
    }
  }
  // The document travels as text in the last member, so the byte member stays empty. An output
  // that was not given is passed on as "-".
  files.write({{output.empty() ? "-" : output,
                {},
                false,
                dump_document(image, factory ? &factory->bytes : nullptr)}});
  return 0;
}

namespace {

// The directories that -o DIR/ made, the outermost first, so that a build
// that fails to write takes them back.
using MadeDirectories = std::vector<fs::path>;

MadeDirectories make_directories(const fs::path& directory) {
  // With the slash left on, parent_path() of "a/b/" is "a/b", and the walk below would list the
  // same directory twice. The length test keeps the root "/" whole.
  std::string name = directory.string();
  while (name.size() > 1 && name.ends_with('/')) name.pop_back();
  MadeDirectories made;
  std::error_code ec;
  // Climbs until something exists or the relative path runs out, inserting at the front: if only x
  // exists, x/y/z gives x/y and then x/y/z, the order in which they can be made.
  for (fs::path p = name; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) made.insert(made.begin(), p);
  for (const fs::path& p : made) {
    // False without an error code means that the directory was already there, for instance made by
    // another process since the check, and that is accepted.
    if (!fs::create_directory(p, ec) && ec) {
      throw Error("-o " + in_quotes(directory.string()) + ": cannot make " + in_quotes(p.string()) + ": " +
                  ec.message());
    }
  }
  // A path that already exists leaves the list empty and skips the loop, so this is where an
  // existing plain file is caught.
  if (!fs::is_directory(directory, ec)) {
    throw Error("-o " + in_quotes(directory.string()) + ": names a directory, and is a file");
  }
  return made;
}

void remove_if_empty(const MadeDirectories& made) {
  std::error_code ec;
  // Goes from the innermost outwards, since a parent can only become empty after its child is
  // gone. Errors are ignored so that the failure that led here stays the one reported.
  for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);  // only an empty one goes
}

}  // namespace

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
    // The options only point at the bytes, so factory is declared outside this block to live
    // through build_document.
    options.factory = &factory->bytes;
  }
  // The images are built before the outputs are sorted out, because which -o forms are acceptable
  // depends on how many images there are and of which kinds.
  const std::vector<BuiltImage> built = build_document(document, files.read_document(document), options);

  // -o KIND=PATH names the output of one kind; a lone -o PATH names the
  // output file, or the directory of several.
  std::map<ImageKind, fs::path> targets;
  std::optional<fs::path> lone;
  for (const std::string& output : outputs) {
    // Only a known kind before the first '=' makes a KIND=PATH; a path such as a=b.bin matches no
    // kind and is kept whole as the lone output.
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
    if (lone && built.size() == 1 && !names_directory) {
      target = *lone;
    } else if (lone) {
      std::error_code ec;
      // A directory named with a trailing slash may not exist yet, as it is made further down;
      // without the slash it has to exist already.
      if (!names_directory && !fs::is_directory(*lone, ec)) {
        throw Error("-o " + in_quotes(lone->string()) + ": the document builds " +
                    std::to_string(built.size()) +
                    " images, so -o names an existing directory (or give -o KIND=PATH for each)");
      }
      // Inside a directory the file is named after its kind, so the user image built into out/
      // becomes out/user.bin.
      target = *lone / (std::string(kind_name(image.kind)) + ".bin");
    } else if (targets.count(image.kind) != 0) {
      target = targets[image.kind];
    } else {
      // Reached when no lone path was given and this kind has none of its own, which includes a
      // call with no outputs at all.
      throw Error("-o: no output named for the " + kind_title(image.kind) + " image (-o " +
                  std::string(kind_name(image.kind)) + "=PATH)");
    }
    writes.push_back({target.string(), image.bytes});
  }
  // The loop above made sure that each image has a path; this one makes sure that each named path
  // has an image, so a mistaken kind is not passed over.
  for (const auto& target : targets) {
    const ImageKind kind = target.first;
    if (std::none_of(built.begin(), built.end(), [kind](const BuiltImage& b) { return b.kind == kind; })) {
      throw Error("-o " + std::string(kind_name(kind)) + "=" + target.second.string() +
                  ": the document builds no " + kind_title(kind) + " image");
    }
  }
  // Directories are made only after the checks above, so a refused command line leaves the file
  // system as it was.
  const MadeDirectories made = names_directory ? make_directories(*lone) : MadeDirectories{};
  try {
    files.write(writes);
  } catch (...) {
    // Only directories made by this run are in the list, and the write's own exception goes on to
    // the caller.
    remove_if_empty(made);
    throw;
  }
  return 0;
}

int fields(const std::string& image_path, const std::string& pattern) {
  Files files;
  const Image image = files.read_image(image_path);
  // One row a field: its name, offset, type, value and the document name
  // stored there. The rows are made twice, first to measure the columns and
  // then to write them aligned, so that a pattern that names the whole point
  // pool holds no table of its rows.
  using Row = std::array<std::string, 5>;
  const auto each_row = [&](const auto& take) {
    // Declared inside the lambda so that it starts afresh on each pass. Both passes must give the
    // same rows: a wider cell in the second would make the unsigned padding sums wrap around.
    bool pool_summarised = false;
    for_each_field(image.kind, [&](const Field& field) {
      const bool in_pool = field.name.find("point_pool[") != std::string::npos;
      if (pattern.empty() && in_pool) {
        // Without a pattern, only the first value of a pool gets through, as the row that stands
        // for all of it. An image with two pools has two such names and so gets two rows.
        if (pool_summarised && field.name.find("point_pool[0][0]") == std::string::npos) return;
        pool_summarised = true;
        // Cutting at "[0][0]" leaves the pool's own name, which the loop below compares with each
        // table's prefix to find its block size.
        const std::string pool = field.name.substr(0, field.name.find("[0][0]"));
        std::size_t block_values = 0;
        for (const TableView& table : tables_of(image.kind)) {
          if (table.prefix + "point_pool" == pool) block_values = table.block_values;
        }
        // The hint stands last, where no column is measured after it.
        take(Row{pool, std::to_string(field.offset), "float32 blocks",
                 counted(block_values, "value", "values") + " each",
                 "(a pattern such as '" + pool + "[0]*' lists them)"});
        return;
      }
      if (!pattern.empty() && !matches(pattern, field.name)) return;
      // Bytes without a known meaning have no value to print, so the row gives their number and
      // how many are not zero.
      if (!field.interpreted) {
        const auto bytes = std::span(image.bytes).subspan(field.offset, field.size);
        const auto nonzero = std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
        take(Row{field.name, std::to_string(field.offset), "unused",
                 counted(field.size, "byte", "bytes") + ", " + std::to_string(nonzero) + " not zero", ""});
        return;
      }
      take(Row{field.name, std::to_string(field.offset), type_text(field),
               value_text(read_field(image.bytes, field)), document_name_of(image.kind, field.name)});
    });
  };
  const Row header{"FIELD", "OFFSET", "TYPE", "VALUE", "DOCUMENT NAME"};
  std::array<std::size_t, 5> widths{};
  const auto measure = [&widths](const Row& row) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  };
  // The header is measured too, so a column is never narrower than its title.
  measure(header);
  each_row(measure);
  std::string out;
  const auto write = [&out, &widths](const Row& row) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The offset is a number, so it stands to the right of its column.
      if (c == 1) line.append(widths[c] - row[c].size(), ' ');
      line += row[c];
      // Two spaces part the columns. The offset was padded before its text, so only those two
      // follow it; a 7-character cell in another column 10 wide is followed by 3 + 2 spaces. The
      // last cell gets none.
      if (c + 1 < row.size()) line.append((c == 1 ? 0 : widths[c] - row[c].size()) + 2, ' ');
    }
    while (line.ends_with(' ')) line.pop_back();
    out += line + "\n";
  };
  write(header);
  each_row(write);
  files.print(out);
  return 0;
}

int get(const std::string& image_path, const std::vector<std::string>& names) {
  Files files;
  const Image image = files.read_image(image_path);
  std::string out;
  // Values are gathered first, so if a later name is refused, the earlier ones are not printed
  // either.
  for (const std::string& name : names) out += value_at(image, name) + "\n";
  files.print(out);
  return 0;
}

int set(const std::string& image_path, const std::vector<std::string>& assignments, const std::string& output,
        bool in_place) {
  // The two sides are equal exactly when both were given (true, true) or neither was (false,
  // false), and both cases are refused.
  if (in_place == !output.empty()) throw Error("give either -o OUT or --in-place");
  Files files;
  Image image = files.read_image(image_path);
  // Every assignment is checked before the first byte is written.
  assign(image, assignments);
  // The same flag picks the path and is passed along with the bytes, so Files knows when the
  // target is the input image itself.
  files.write({{in_place ? image_path : output, image.bytes, in_place}});
  return 0;
}

int schema(const std::string& kind, const std::string& output) {
  const std::optional<DocumentKind> known = document_kind_named(kind);
  if (!known) {
    std::vector<std::string> names;
    for (const DocumentKind k : document_kinds()) names.emplace_back(document_kind_name(k));
    // The kinds in this message are written out by hand, whereas the suggestion draws on
    // document_kinds(); a new kind has to be added to the text here.
    throw Error(quoted_text(kind) + " is no kind of document (user, trajectory, cam, v113, machine)" +
                did_you_mean(kind, names));
  }
  Files files;
  const std::string text = document_schema(*known);
  const Bytes bytes(text.begin(), text.end());
  files.write({{output.empty() ? "-" : output, bytes}});
  return 0;
}

int migrate_from_v113(const std::string& image_path, const std::string& traj, const std::string& cam) {
  Files files;
  const Image image = files.read_image(image_path);
  if (image.kind != ImageKind::v113) {
    throw Error(in_quotes(image_path) + " is a " + kind_title(image.kind) + " image, not a v1.13 image");
  }
  const Logic logic;
  const std::vector<TableView> tables = tables_of(ImageKind::v113);
  // Left empty at first so that the copy is constructed inside the try block, where a refused
  // table gets the image's path in its message, and is still there for the count check after it.
  std::optional<TrajectoryCopy> trajectories;
  std::vector<ZelkCamData> cams;
  Bytes traj_image(image_size(ImageKind::trajectory));
  Bytes cam_image(image_size(ImageKind::cam));
  try {
    // The v1.13 image lists its trajectory table first and its cam table second; migrate_to_v113
    // relies on the same order.
    trajectories.emplace(image.bytes, tables.front());
    logic.GetCamSettingsV113(image.bytes, cams);
    trajectories->store(traj_image, false);
    logic.UpdateCamSettings(cam_image, static_cast<std::int32_t>(cams.size()), cams);
  } catch (const std::exception& e) {
    throw Error(in_quotes(image_path) + ": " + e.what());
  }
  // The pools are the same size, so nothing is cut; were a table ever cut,
  // it is refused rather than written short.
  if (read_i32(traj_image, 0) != static_cast<std::int32_t>(trajectories->size()) ||
      read_i32(cam_image, 0) != static_cast<std::int32_t>(cams.size())) {
    throw Error(in_quotes(image_path) + ": the current tables cannot hold every record of the v1.13 tables");
  }
  // Both files go in one call, after both tables have been checked.
  files.write({{traj, traj_image}, {cam, cam_image}});
  return 0;
}

int migrate_to_v113(const std::string& traj, const std::string& cam, const std::string& output,
                    const std::string& base) {
  const Logic logic;
  Files files;
  // Starts blank unless a base is given; with a base, the two table updates are applied on top of
  // its bytes.
  Bytes image(image_size(ImageKind::v113));
  if (!base.empty()) {
    Image b = files.read_image(base);
    if (b.kind != ImageKind::v113)
      throw Error("--base " + in_quotes(base) + " is a " + kind_title(b.kind) + " image");
    image = std::move(b.bytes);
  }
  const std::vector<TableView> tables = tables_of(ImageKind::v113);
  // Both updates go into the same image, trajectories first, and each input is paired with the
  // kind it must have, so swapped paths are refused.
  for (const auto& [path, kind] : {std::pair{traj, ImageKind::trajectory}, std::pair{cam, ImageKind::cam}}) {
    const Image in = files.read_image(path);
    if (in.kind != kind) {
      throw Error(in_quotes(path) + " is a " + kind_title(in.kind) + " image, not a " + kind_title(kind) +
                  " image");
    }
    std::size_t records = 0;
    try {
      if (kind == ImageKind::trajectory) {
        TrajectoryCopy trajectories(in.bytes, tables_of(ImageKind::trajectory).front());
        trajectories.store(image, true);
        records = trajectories.size();
      } else {
        std::vector<ZelkCamData> cams;
        logic.GetCamSettings(in.bytes, cams);
        logic.UpdateCamSettingsV113(image, static_cast<std::int32_t>(cams.size()), cams);
        records = cams.size();
      }
    } catch (const std::exception& e) {
      throw Error(in_quotes(path) + ": " + e.what());
    }
    const TableView& table = tables[kind == ImageKind::trajectory ? 0 : 1];
    // The update may return normally and yet hold fewer records, so the count is read back from
    // the image and compared.
    if (read_i32(image, table.count) != static_cast<std::int32_t>(records)) {
      throw Error(in_quotes(path) + ": the v1.13 table cannot hold every record");
    }
  }
  files.write({{output, image}});
  return 0;
}

}  // namespace zelk::cli
