// zelk info: the kind and a summary of each image.

#include <cmath>
#include <limits>

#include <zelk/zelk.h>
#include <zelk/number_text.hpp>
#include <zelk/shown_text.hpp>
#include <zelk/zelk.hpp>

#include "commands/command.hpp"
#include "documents/user_document.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// Summarises each image named on the command line, as text or as JSON. info reads the images in
// turn, hands each to info_user or info_factory by its kind, and calls info_table for every table
// that kind has. These helpers add to a JsonWriter and to a text string side by side, so both
// forms are built in every run and info picks one at the end. They write keys into an object that
// info has already opened and closes afterwards, so they work only between those two calls.
std::string shown(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_byte_string(out, without_padding(bytes));
  return out;
}

void info_user(JsonWriter& w, std::string& text, const Bytes& image) {
  // The reader takes a factory image as well, and this command has only the user image, so a
  // zero-filled one of the right size is passed in its place.
  const UserSettings settings = read_user_settings(image, Bytes(image_size(ImageKind::factory)));
  // The binding goes by position: these names must follow the order in which UserSettings declares
  // its members.
  const auto& [sys, movers, floor, tiles, feedback] = settings;
  const bool finalized = is_finalized(image);

  std::string address;
  // The dot goes in front of every part but the first, so parts 1, 2, 3 give "1.2.3".
  for (const std::int32_t part : sys.EIPAddress)
    address += (address.empty() ? "" : ".") + std::to_string(part);
  // Each code brings its own leading space, so codes 3 and 7 print as "feedback list: 3 7", and an
  // empty string can stand for an empty list below.
  std::string codes;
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

// A length worked out from a float32 interval, at the interval's own seven
// digits: 11 steps of 0.001 s are 0.011 s, not the 0.011000000522 that the
// float32 0.001 widened gives.
void derived_value(JsonWriter& w, double value) {
  // raw puts the digits into the document as they are, and JSON has no number for infinity or NaN,
  // so such a value goes through the writer's own handling of doubles. digits10 of a float is 6,
  // hence the + 1 for seven digits.
  if (std::isfinite(value)) {
    w.raw(rounded_number_text(value, std::numeric_limits<float>::digits10 + 1));
  } else {
    w.value(value);
  }
}

void info_table(JsonWriter& w, std::string& text, const Bytes& image, const TableView& table) {
  const std::vector<StoredEntry> entries = stored_entries(image, table);
  std::int64_t used = 0;
  // Every start is one run in the pool, so an entry with 3 starts and 4 blocks per run adds 12.
  // The sum is kept in 64 bits.
  for (const StoredEntry& e : entries) used += e.blocks_per_run * static_cast<std::int64_t>(e.starts.size());
  // This word is both the plural in the text and the JSON key of the table, so rewording it
  // changes the JSON format too.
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
    // Points enclose one interval fewer than their number: 12 points at 0.001 give 11 * 0.001 =
    // 0.011. A single point gives 0, and the test keeps an entry without points at 0 instead of
    // minus one interval.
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
      // The interval is passed on as a float, while the length, a product computed in double,
      // needs derived_value to round it.
      w.value(static_cast<float>(e.interval));
      w.key("durationSecs");
      derived_value(w, length);
    } else {
      text += ", " + counted(static_cast<std::size_t>(e.points), "value", "values") + " every " +
              general_number(e.interval) + " m, span " + general_number(length) + " m\n";
      w.key("posIntervalm");
      w.value(static_cast<float>(e.interval));
      w.key("spanm");
      derived_value(w, length);
    }
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void info_factory(JsonWriter& w, std::string& text, const Bytes& image) {
  const Logic logic;
  // Both getters want a user image beside the factory image, so a zero-filled one fills that
  // argument, the mirror of what info_user does.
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

int info(const std::vector<std::string>& images, bool json) {
  Files files;
  const bool many = images.size() > 1;
  JsonWriter w;
  std::string text;
  bool failed = false;
  // Only several images make an array. With one image the JSON is the bare object, so a reader of
  // the output has to expect both shapes.
  if (json && many) w.begin_array();
  // Each image is reported on its own; one that cannot be read is told on
  // standard error, and the others are still reported.
  for (const std::string& path : images) {
    // Each image gets a writer and a text of its own, joined to the whole only after the try
    // block, so a failure halfway leaves no partial report in the output.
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
      // The inner try puts the path in front of errors from decoding the contents. A failure of
      // read_image lies outside it and reaches the outer handler with its message unchanged.
      try {
        if (image.kind == ImageKind::user) info_user(one, one_text, image.bytes);
        if (image.kind == ImageKind::factory) info_factory(one, one_text, image.bytes);
        for (const TableView& table : tables_of(image.kind)) info_table(one, one_text, image.bytes, table);
      } catch (const std::exception& e) {
        throw Error(in_quotes(path) + ": " + e.what());
      }
      one.end_object();
    } catch (const std::exception& e) {
      print_error("info", e.what());
      failed = true;
      // The old writer may hold an object that was begun and never ended, so a fresh one replaces
      // it before the error object is written. In JSON the image thus keeps its place in the
      // order, with "error" in place of its summary, while the text form drops it.
      one = JsonWriter(many ? 1 : 0);
      one.begin_object();
      one.key("file");
      one.value(path);
      one.key("error");
      one.value(std::string_view(e.what()));
      one.end_object();
      one_text.clear();
    }
    text += one_text;
    w.raw(one.take());
  }
  if (json && many) w.end_array();
  files.print(json ? w.take() + (many ? "\n" : "") : text);
  // One failed image is enough for status 2, even when all the others were reported.
  return failed ? 2 : 0;
}

}  // namespace

void define_info(CLI::App& command, CommandContext& context) {
  struct Options {
    std::vector<std::string> images;
    bool json = false;
  };
  // CLI11 fills these fields during parsing, after define_info has returned, so the options live
  // on the heap and the callback shares their ownership. context is held by reference and must
  // outlive the parse.
  const auto o = std::make_shared<Options>();
  command.add_option("IMAGE", o->images, "Image files")->required();
  add_json_flag(command, o->json, "Print the summaries as JSON");
  command.footer("Example:\n  zelk info machine/user.bin machine/trajectory.bin");
  command.callback([o, &context] { context.status = info(o->images, o->json); });
}

}  // namespace zelk::cli
