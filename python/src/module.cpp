// zelk._zelk: the library's operations for Python.
//
// Every call converts all of its Python arguments first (under the GIL), then
// releases the GIL while the library works on the buffers, then raises the
// library's failure, if any. The image buffers are taken last, and the points
// and values of the records pointed at once more, after the last of the
// caller's Python code (an __index__, a __float__, a property) has run: such
// code may resize an array in place (numpy's resize(refcheck=False) frees its
// memory even while a view of it is held), and from the moment a pointer is
// taken to the library's call no Python code runs. The library checks
// everything before its first write, so a call that raises has changed
// nothing. Images are used in place through the buffer protocol.
//
// Updates go through the C ABI, whose records point into the caller's arrays
// and bytes objects, so that float64 C-contiguous points are read where they
// lie (a description in any other buffer is copied).
// Gets go through zelk::Logic, whose C++ records the module takes over: the
// vectors of each record become the memory of its arrays, without a copy.

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "buffers.hpp"
#include "conversions.hpp"
#include "files.hpp"
#include "records.hpp"
#include "zelk/check.hpp"
#include "zelk/constants.hpp"
#include "zelk/errors.hpp"
#include "zelk/fields.hpp"
#include "zelk/zelk.h"
#include "zelk/zelk.hpp"

namespace py = pybind11;
using namespace zelk::python;  // NOLINT(google-build-using-namespace): this file is the module's face

namespace {

constexpr const char* kImage = "VornUserConfig";
constexpr const char* kFactory = "VornFaConfig";

// zelk.PoolFullWarning, handed over when the package is imported; never
// destroyed, as the module is never unloaded.
py::object& pool_full_warning() {
  static auto* warning = new py::object;
  return *warning;
}

// ---------------------------------------------------------------------------
// The library's failures.

// The failure that the C ABI reported on this thread.
[[noreturn]] void raise_last_error(std::int32_t code) {
  const std::string message = zelk_last_error();
  const char* parameter = zelk_last_error_parameter();
  switch (code) {
    case ZELK_MISSING_ARGUMENT:
      raise(errors().missing_argument, message, parameter);
    case ZELK_OUT_OF_RANGE:
      raise(errors().out_of_range, message, parameter);
    case ZELK_NEGATIVE_LENGTH:
      raise(errors().negative_length, message, parameter);
    case ZELK_OUT_OF_MEMORY:
      raise(errors().out_of_memory, message, parameter);
    default:
      raise(errors().error, message, parameter);
  }
}

// Runs one call of the C ABI without the GIL and raises what it reports.
template <class Call>
void call_library(Call&& call) {
  std::int32_t status = ZELK_OK;
  {
    const py::gil_scoped_release unlocked;
    status = call();
  }
  if (status != ZELK_OK) raise_last_error(status);
}

// Runs one operation of zelk::Logic without the GIL and raises what it
// threw, as the C ABI reports it.
template <class Call>
void call_logic(const char* operation, Call&& call) {
  std::int32_t code = ZELK_OK;
  std::string message;
  const char* parameter = "";
  {
    const py::gil_scoped_release unlocked;
    try {
      call();
    } catch (const zelk::missing_argument& e) {
      code = ZELK_MISSING_ARGUMENT;
      message = e.what();
      parameter = e.parameter();
    } catch (const zelk::out_of_range& e) {
      code = ZELK_OUT_OF_RANGE;
      message = e.what();
      parameter = e.parameter();
    } catch (const zelk::negative_length& e) {
      code = ZELK_NEGATIVE_LENGTH;
      message = e.what();
      parameter = e.parameter();
    } catch (const std::bad_alloc&) {
      code = ZELK_OUT_OF_MEMORY;
    }
  }
  if (code == ZELK_OUT_OF_MEMORY) {
    raise(errors().out_of_memory, std::string(operation) + ": out of memory for the results", "");
  }
  if (code != ZELK_OK) {
    const py::object* type = code == ZELK_MISSING_ARGUMENT ? &errors().missing_argument
                             : code == ZELK_OUT_OF_RANGE   ? &errors().out_of_range
                                                           : &errors().negative_length;
    raise(*type, message, parameter);
  }
}

// An image that a Get reads; None is refused here, as the C ABI refuses NULL.
class ReadImage {
 public:
  ReadImage(const char* operation, const char* parameter, py::handle value)
      : image_(operation, parameter, value, false) {
    if (value.is_none()) raise_missing(at(operation, parameter));
  }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {image_.data(), image_.size()}; }

 private:
  Image image_;
};

const zelk::Logic logic;

// ---------------------------------------------------------------------------
// User configuration image.

template <class Record, class Update>
void update_record(const char* op, const char* parameter, Update update, py::handle image_arg,
                   py::handle record_arg) {
  Held held;
  const auto record = record_in<Record>(at(op, parameter), record_arg, held);
  const Image image(op, kImage, image_arg, true);
  call_library([&] { return update(image.data(), image.size(), &record); });
}

void update_system_settings(py::handle image, py::handle settings) {
  update_record<zelk::ZelkSysConfig>("UpdateSystemSettings", "sysSettings", zelk_update_system_settings,
                                     image, settings);
}

void update_glidon_settings(py::handle image, py::handle settings) {
  update_record<zelk::ZelkGlidonConfig>("UpdateGlidonSettings", "glidonSettings", zelk_update_glidon_settings,
                                        image, settings);
}

py::object get_system_settings(py::handle image_arg, py::handle settings_arg) {
  constexpr const char* op = "GetSystemSettings";
  py::object record =
      record_to_fill(at(op, "sysSettings"), settings_arg, record_index<zelk::ZelkSysConfig>());
  const ReadImage image(op, kImage, image_arg);
  zelk::ZelkSysConfig settings;
  call_logic(op, [&] { logic.GetSystemSettings(image.bytes(), settings); });
  record_out(record, settings, false);
  return record;
}

py::object get_glidon_settings(py::handle image_arg, py::handle factory_arg, py::handle settings_arg) {
  constexpr const char* op = "GetGlidonSettings";
  py::object record =
      record_to_fill(at(op, "glidonSettings"), settings_arg, record_index<zelk::ZelkGlidonConfig>());
  const ReadImage image(op, kImage, image_arg);
  const ReadImage factory(op, kFactory, factory_arg);
  zelk::ZelkGlidonConfig settings;
  call_logic(op, [&] { logic.GetGlidonSettings(image.bytes(), factory.bytes(), settings); });
  record_out(record, settings, false);
  return record;
}

py::object get_ext_vars(py::handle image_arg, py::handle factory_arg, py::handle ext_vars_arg) {
  constexpr const char* op = "GetExtVars";
  py::object record = record_to_fill(at(op, "extVars"), ext_vars_arg, record_index<zelk::ZelkExtVars>());
  const ReadImage image(op, kImage, image_arg);
  const ReadImage factory(op, kFactory, factory_arg);
  zelk::ZelkExtVars ext_vars;
  call_logic(op, [&] { logic.GetExtVars(image.bytes(), factory.bytes(), ext_vars); });
  record_out(record, ext_vars, false);
  return record;
}

// An Update's count of records, and the parameter that holds it.
struct Count {
  const char* name;       // "camCount", "tavelCount"
  const char* parameter;  // "camCount", "basicInfo"
  std::int32_t value;
};

// How many records a count makes an Update read, by the library's rule for a
// count (which it applies again): at most `limit`, none for 0 or below. It is
// checked before any record is taken or converted.
std::size_t records_wanted(const char* operation, const Count& count, std::int64_t limit, const char* slots) {
  if (count.value > limit) {
    raise(errors().out_of_range,
          std::string(operation) + ": " + count.name + " " + std::to_string(count.value) + " exceeds the " +
              std::to_string(limit) + " " + slots,
          count.parameter);
  }
  return count.value > 0 ? static_cast<std::size_t>(count.value) : 0;
}

// The records that a count asks for, taken before any of them is converted;
// a sequence with fewer is refused as the library refuses it. None stays
// absent: NULL, which the library refuses when the count needs records.
std::optional<Items> records_of(const Where& where, py::handle value, std::size_t wanted,
                                const Count& count) {
  if (value.is_none()) return std::nullopt;
  Items items = leading_items(where, value, wanted);
  if (items.size() < wanted) {
    raise_out_of_range(where, "holds " + std::to_string(items.length()) + " elements, fewer than the " +
                                  std::to_string(count.value) + " of " + count.name);
  }
  return items;
}

// Each record, converted; the C records point into what `held` keeps.
template <class Record>
std::vector<c_record_t<Record>> records_in(const Where& where, const std::optional<Items>& items,
                                           Held& held) {
  std::vector<c_record_t<Record>> records;
  if (!items) return records;
  records.reserve(items->size());
  held.arrays.reserve(items->size());
  held.descriptions.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    records.push_back(record_in<Record>(element(where, i), (*items)[i], held));
  }
  return records;
}

template <class C>
const C* pointer_of(const std::vector<C>& records, const std::optional<Items>& items) {
  static const C kNone{};
  if (!items) return nullptr;
  return records.empty() ? &kNone : records.data();
}

void update_tavel_layout(py::handle image_arg, py::handle basic_arg, py::handle tiles_arg,
                         py::handle links_arg) {
  constexpr const char* op = "UpdateTavelLayout";
  Held held;
  const auto basic = record_in<zelk::ZelkTavelLayoutBase>(at(op, "basicInfo"), basic_arg, held);
  const Count count{"tavelCount", "basicInfo", basic.tavelCount};
  const std::size_t wanted = records_wanted(op, count, zelk::Vorn_Constants::MAXTILE, "tile slots");
  const Where tiles_at = at(op, "layoutInfo");
  const Where links_at = at(op, "tavelLinkInfo");
  const std::optional<Items> tile_items = records_of(tiles_at, tiles_arg, wanted, count);
  const std::optional<Items> link_items = records_of(links_at, links_arg, wanted, count);
  const auto tiles = records_in<zelk::ZelkTavelGridPosition>(tiles_at, tile_items, held);
  const auto links = records_in<zelk::ZelkTavelLinkParams>(links_at, link_items, held);
  const Image image(op, kImage, image_arg, true);
  call_library([&] {
    return zelk_update_tavel_layout(image.data(), image.size(), &basic, pointer_of(tiles, tile_items),
                                    tiles.size(), pointer_of(links, link_items), links.size());
  });
}

py::tuple get_tavel_layout(py::handle image_arg, py::handle basic_arg) {
  constexpr const char* op = "GetTavelLayout";
  py::object record =
      record_to_fill(at(op, "basicInfo"), basic_arg, record_index<zelk::ZelkTavelLayoutBase>());
  const ReadImage image(op, kImage, image_arg);
  zelk::ZelkTavelLayoutBase basic;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  call_logic(op, [&] { logic.GetTavelLayout(image.bytes(), basic, tiles); });
  std::vector<py::object> layout;
  layout.reserve(tiles.size());
  for (zelk::ZelkTavelGridPosition& tile : tiles) layout.push_back(new_record_of(tile));
  record_out(record, basic, false);
  return py::make_tuple(record, list_of(layout));
}

void finalize_user_settings(py::handle image_arg, py::handle tavel_size_arg) {
  constexpr const char* op = "FinalizeUserSettings";
  const double tavel_size = to_double(at(op, "tavelSize"), tavel_size_arg);
  const Image image(op, kImage, image_arg, true);
  call_library([&] { return zelk_finalize_user_settings(image.data(), image.size(), tavel_size); });
}

void update_feedback_settings(py::handle image_arg, py::handle codes_arg) {
  constexpr const char* op = "UpdateFeedbackSettings";
  const bool absent = codes_arg.is_none();
  std::vector<std::int32_t> codes;
  if (!absent) {
    const Where where = at(op, "feedbackAry");
    codes =
        int32s(where, all_items(where, codes_arg, zelk::Vorn_Constants::MAXERRCODEBATCH, "feedback slots"));
  }
  const Image image(op, kImage, image_arg, true);
  const std::int32_t* first = absent ? nullptr : codes.data();
  static constexpr std::int32_t kNone = 0;
  if (!absent && codes.empty()) first = &kNone;
  call_library(
      [&] { return zelk_update_feedback_settings(image.data(), image.size(), first, codes.size()); });
}

py::object get_feedback_settings(py::handle image_arg) {
  constexpr const char* op = "GetFeedbackSettings";
  const ReadImage image(op, kImage, image_arg);
  std::vector<std::int32_t> codes;
  call_logic(op, [&] { logic.GetFeedbackSettings(image.bytes(), codes); });
  return field_out(std::move(codes));
}

// ---------------------------------------------------------------------------
// Trajectory and cam tables.

// One table (of a current image, or a block of a v1.13 image): the names its
// failures use, and where its Update leaves the count it stored, from the
// field catalogue.
template <class Record>
struct Table {
  using CRecord = c_record_t<Record>;
  using Update = std::int32_t (*)(std::uint8_t*, std::size_t, std::int32_t, const CRecord*, std::size_t);
  using Get = std::int32_t (zelk::Logic::*)(std::span<const std::uint8_t>, std::vector<Record>&) const;

  const char* count = nullptr;    // "trajectoryCount"
  const char* records = nullptr;  // "trajectoryData"
  const char* slots = nullptr;    // "trajectory descriptors"
  const char* entries = nullptr;  // "trajectories", for the pool-full warning
  zelk::Field stored_count;       // where the Update leaves the count it stored
};

template <class Record>
Table<Record> table_of(const char* count, const char* records, const char* slots, const char* entries,
                       zelk::ImageKind kind, const char* count_field) {
  return {count, records, slots, entries, zelk::find_field(kind, count_field)};
}

const Table<zelk::ZelkTrajectoryData>& trajectories(bool v113) {
  static const auto current =
      table_of<zelk::ZelkTrajectoryData>("trajectoryCount", "trajectoryData", "trajectory descriptors",
                                         "trajectories", zelk::ImageKind::trajectory, "traj_count");
  static const auto block =
      table_of<zelk::ZelkTrajectoryData>("trajectoryCount", "trajectoryData", "trajectory descriptors",
                                         "trajectories", zelk::ImageKind::v113, "traj_block.traj_count");
  return v113 ? block : current;
}

const Table<zelk::ZelkCamData>& cams(bool v113) {
  static const auto current = table_of<zelk::ZelkCamData>("camCount", "camData", "cam descriptors", "cams",
                                                          zelk::ImageKind::cam, "cam_count");
  static const auto block = table_of<zelk::ZelkCamData>("camCount", "camData", "cam descriptors", "cams",
                                                        zelk::ImageKind::v113, "cam_block.cam_count");
  return v113 ? block : current;
}

// An Update stores the records that fit in the point pool and cuts the
// stored count there: it returns that count, and warns when it cut.
template <class Record>
std::int32_t update_table(const char* op, const Table<Record>& table, typename Table<Record>::Update update,
                          py::handle image_arg, py::handle count_arg, py::handle records_arg) {
  const Count count{table.count, table.count, to_int32(at(op, table.count), count_arg)};
  const std::size_t wanted = records_wanted(op, count, zelk::Vorn_Constants::MAXTRAJNUM, table.slots);
  const Where records_at = at(op, table.records);
  const std::optional<Items> items = records_of(records_at, records_arg, wanted, count);
  Held held;
  auto records = records_in<Record>(records_at, items, held);
  settle_records<Record>(records_at, records, held);
  const Image image(op, kImage, image_arg, true);
  call_library([&] {
    return update(image.data(), image.size(), count.value, pointer_of(records, items), records.size());
  });
  const auto stored = std::get<std::int32_t>(
      zelk::read_field(std::span<const std::uint8_t>(image.data(), image.size()), table.stored_count));
  if (count.value > 0 && stored < count.value) {
    const std::string message = std::string(op) + ": the point pool holds " + std::to_string(stored) +
                                " of the " + std::to_string(count.value) + " " + table.entries +
                                "; the stored count is cut to " + std::to_string(stored);
    if (PyErr_WarnEx(pool_full_warning().ptr(), message.c_str(), 1) != 0) throw py::error_already_set();
  }
  return stored;
}

template <class Record>
py::list get_table(const char* op, typename Table<Record>::Get get, py::handle image_arg) {
  const ReadImage image(op, kImage, image_arg);
  std::vector<Record> records;
  call_logic(op, [&] { (logic.*get)(image.bytes(), records); });
  std::vector<py::object> made;
  made.reserve(records.size());
  for (Record& record : records) made.push_back(new_record_of(record));
  return list_of(made);
}

// ---------------------------------------------------------------------------
// Checking a configuration.

// An image that the check may be given: None is absent; a buffer of any
// length is present (the check refuses a wrong length, naming the keyword).
struct CheckedImage {
  CheckedImage(const char* parameter, py::handle value)
      : image("check_configuration", parameter, value, false), given(!value.is_none()) {}
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> bytes() const {
    if (!given) return std::nullopt;
    return std::span<const std::uint8_t>(image.data(), image.size());
  }
  Image image;
  bool given;
};

const char* severity_name(zelk::CheckSeverity severity) {
  return severity == zelk::CheckSeverity::error ? "error" : "warning";
}

py::str text(std::string_view value) { return {value.data(), value.size()}; }

// (findings, skipped) as tuples of plain values, which zelk/_check.py makes
// into its frozen records: (rule, severity, image, field, entry, id, message)
// and (rule, image, reason), the entry -1 of "none" given as None.
py::tuple check_configuration(py::handle user, py::handle factory, py::handle trajectory, py::handle cam,
                              py::handle v113) {
  const CheckedImage user_image("user", user);
  const CheckedImage factory_image("factory", factory);
  const CheckedImage trajectory_image("trajectory", trajectory);
  const CheckedImage cam_image("cam", cam);
  const CheckedImage v113_image("v113", v113);
  zelk::MachineImages machine;
  machine.user = user_image.bytes();
  machine.factory = factory_image.bytes();
  machine.trajectory = trajectory_image.bytes();
  machine.cam = cam_image.bytes();
  machine.v113 = v113_image.bytes();
  zelk::CheckResult result;
  call_logic("check_configuration", [&] { result = zelk::check_configuration(machine); });

  py::list findings;
  for (const zelk::CheckFinding& f : result.findings) {
    const py::object entry = f.place.entry < 0 ? py::none() : py::object(py::int_(f.place.entry));
    const py::object id = f.place.id ? py::object(py::int_(*f.place.id)) : py::none();
    py::list related;
    for (const std::int32_t r : f.place.related) related.append(py::int_(r));
    findings.append(py::make_tuple(text(f.rule), severity_name(f.severity),
                                   text(zelk::kind_name(f.place.image)), f.place.field, entry, id, f.message,
                                   py::tuple(related)));
  }
  py::list skipped;
  for (const zelk::SkippedCheck& s : result.skipped) {
    skipped.append(py::make_tuple(text(s.rule), text(zelk::kind_name(s.image)), s.reason));
  }
  return py::make_tuple(py::tuple(findings), py::tuple(skipped));
}

// The entries of one table of an image as its descriptors hold them, read
// and refused as the table's Get reads and refuses it, without a point:
// (id, point_count, interval, description, axes), the axes in slot order.
py::list table_entries(const std::string& kind_name, py::handle buffer, bool trajectories) {
  const Image image("summary", "source", buffer, false);
  std::optional<zelk::ImageKind> kind;
  for (const zelk::ImageKindInfo& k : zelk::image_kinds) {
    if (k.name == kind_name) kind = k.kind;
  }
  if (!kind) throw py::value_error("summary: no image kind " + zelk::quoted_text(kind_name));
  zelk::TableRuns table{};
  call_logic("summary", [&] {
    table =
        zelk::read_table_runs(*kind, std::span<const std::uint8_t>(image.data(), image.size()), trajectories);
  });
  py::list entries;
  for (const zelk::TableEntry& entry : table.entries) {
    py::list axes;
    for (const zelk::PoolRun& run : entry.runs) axes.append(py::int_(run.axis));
    const std::string description(entry.description.begin(), entry.description.end());
    entries.append(py::make_tuple(entry.id, entry.point_count, static_cast<double>(entry.interval),
                                  py::bytes(description), py::tuple(axes)));
  }
  return entries;
}

py::tuple check_rules() {
  py::list rules;
  for (const zelk::CheckRule& rule : zelk::check_rules()) {
    rules.append(py::make_tuple(text(rule.id), severity_name(rule.severity), text(rule.summary)));
  }
  return py::tuple(rules);
}

// ---------------------------------------------------------------------------
// Definitions with the signature that inspect.signature reads: a docstring
// that begins "name(parameter, parameter=None)\n--\n\n" gives a builtin its
// __text_signature__.

template <class... Args>
std::string text_signature(const char* name, const Args&... args) {
  std::string text = std::string(name) + "(";
  const char* separator = "";
  const auto add = [&](const auto& arg) {
    text += separator;
    text += arg.name;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(arg)>, py::arg_v>) text += "=None";
    separator = ", ";
  };
  (add(args), ...);
  return text + ")\n--\n\n";
}

template <class Function, class... Args>
void define(py::module_& m, const char* name, Function&& function, const char* doc, const Args&... args) {
  // The docstring must outlive the module: pybind11 keeps the pointer.
  const auto* text =
      new std::string(text_signature(name, args...) + doc);  // NOLINT(cppcoreguidelines-owning-memory)
  m.def(name, std::forward<Function>(function), args..., text->c_str());
}

py::arg_v optional(const char* name) { return py::arg(name) = py::none(); }

void define_operations(py::module_& m) {
  const py::arg image("vorn_user_config");
  const py::arg factory("vorn_fa_config");

  define(m, "update_system_settings", &update_system_settings,
         "UpdateSystemSettings: writes the system settings into a user configuration image in place.", image,
         py::arg("sys_settings"));
  define(m, "get_system_settings", &get_system_settings,
         "GetSystemSettings: reads the system settings of a user configuration image. Fills and returns\n"
         "sys_settings when given (its sys_update_period and n_cycles are kept), else a new record.",
         image, optional("sys_settings"));
  define(m, "update_glidon_settings", &update_glidon_settings,
         "UpdateGlidonSettings: writes the mover settings into a user configuration image in place;\n"
         "the _ro fields are ignored.",
         image, py::arg("glidon_settings"));
  define(m, "get_glidon_settings", &get_glidon_settings,
         "GetGlidonSettings: reads the mover settings of a user configuration image, two _ro limits from\n"
         "the factory configuration image. Fills and returns glidon_settings when given, else a new record.",
         image, factory, optional("glidon_settings"));
  define(m, "get_ext_vars", &get_ext_vars,
         "GetExtVars: the tile size and the mover sizes of the 26 shapes from the factory configuration\n"
         "image. The user configuration image is not read but must be a whole one. Fills and returns\n"
         "ext_vars when given, else a new record.",
         image, factory, optional("ext_vars"));
  define(m, "update_tavel_layout", &update_tavel_layout,
         "UpdateTavelLayout: writes the tile layout (basic_info.tavel_count tiles, at most MAXTILE) and\n"
         "the link records into a user configuration image in place. A count of 0 or below looks at\n"
         "neither sequence, so both may be None.",
         image, py::arg("basic_info"), py::arg("layout_info"), py::arg("tavel_link_info"));
  define(m, "get_tavel_layout", &get_tavel_layout,
         "GetTavelLayout: reads the tile layout of a user configuration image. Returns (basic_info,\n"
         "layout_info): basic_info filled (the given record, or a new one) and a new list of tiles with\n"
         "the master node and zone ids derived from the link records.",
         image, optional("basic_info"));
  define(m, "finalize_user_settings", &finalize_user_settings,
         "FinalizeUserSettings: computes the initial mover positions of a user configuration image from\n"
         "its tile grid, with tiles of tavel_size (see get_ext_vars), in place.",
         image, py::arg("tavel_size"));
  define(m, "update_feedback_settings", &update_feedback_settings,
         "UpdateFeedbackSettings: writes a feedback list of at most MAXERRCODEBATCH int32 codes into a\n"
         "user configuration image in place.",
         image, py::arg("feedback_ary"));
  define(m, "get_feedback_settings", &get_feedback_settings,
         "GetFeedbackSettings: the feedback list of a user configuration image, as a new list of ints.",
         image);

  define(
      m, "update_trajectory_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateTrajectorySettings", trajectories(false), zelk_update_trajectory_settings,
                            buffer, count, records);
      },
      "UpdateTrajectorySettings: rebuilds a trajectory table image in place from the first\n"
      "trajectory_count records (at most MAXTRAJNUM) and returns the count it stored. When the point\n"
      "pool fills up, the stored count is cut to the records that fit, and a PoolFullWarning says so.",
      image, py::arg("trajectory_count"), py::arg("trajectory_data"));
  define(
      m, "update_trajectory_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateTrajectorySettingsV113", trajectories(true),
                            zelk_update_trajectory_settings_v113, buffer, count, records);
      },
      "UpdateTrajectorySettingsV113: as update_trajectory_settings, on the trajectory block of a v1.13\n"
      "combined image (at least V113_TRAJ_SIZE bytes).",
      image, py::arg("trajectory_count"), py::arg("trajectory_data"));
  define(
      m, "get_trajectory_settings",
      [](py::handle buffer) {
        return get_table<zelk::ZelkTrajectoryData>("GetTrajectorySettings",
                                                   &zelk::Logic::GetTrajectorySettings, buffer);
      },
      "GetTrajectorySettings: the trajectories of a trajectory table image, as a new list of records.\n"
      "Each record's traj_points array holds the points the library read, without a copy, in memory\n"
      "of that record's own: a slice kept of one record keeps only that record's points alive.",
      image);
  define(
      m, "get_trajectory_settings_v113",
      [](py::handle buffer) {
        return get_table<zelk::ZelkTrajectoryData>("GetTrajectorySettingsV113",
                                                   &zelk::Logic::GetTrajectorySettingsV113, buffer);
      },
      "GetTrajectorySettingsV113: as get_trajectory_settings, on a v1.13 combined image.", image);
  define(
      m, "update_cam_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateCamSettings", cams(false), zelk_update_cam_settings, buffer, count,
                            records);
      },
      "UpdateCamSettings: rebuilds a cam table image in place from the first cam_count records (at\n"
      "most MAXTRAJNUM) and returns the count it stored. When the point pool fills up, the stored\n"
      "count is cut to the cams that fit, and a PoolFullWarning says so.",
      image, py::arg("cam_count"), py::arg("cam_data"));
  define(
      m, "update_cam_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateCamSettingsV113", cams(true), zelk_update_cam_settings_v113, buffer, count,
                            records);
      },
      "UpdateCamSettingsV113: as update_cam_settings, on the cam block of a v1.13 combined image\n"
      "(V113_SIZE bytes).",
      image, py::arg("cam_count"), py::arg("cam_data"));
  define(
      m, "get_cam_settings",
      [](py::handle buffer) {
        return get_table<zelk::ZelkCamData>("GetCamSettings", &zelk::Logic::GetCamSettings, buffer);
      },
      "GetCamSettings: the cams of a cam table image, as a new list of records. Each record's\n"
      "cam_points array holds the values the library read, without a copy, in memory of its own.",
      image);
  define(
      m, "get_cam_settings_v113",
      [](py::handle buffer) {
        return get_table<zelk::ZelkCamData>("GetCamSettingsV113", &zelk::Logic::GetCamSettingsV113, buffer);
      },
      "GetCamSettingsV113: as get_cam_settings, on a v1.13 combined image.", image);
}

// ---------------------------------------------------------------------------
// What the library publishes: its constants, its image kinds and the field
// catalogue.

void define_library_facts(py::module_& m) {
  py::list constants;
  for (const zelk::PublishedConstant& constant : zelk::published_constants) {
    const std::string name(constant.name);
    m.attr(name.c_str()) = constant.value;
    constants.append(py::make_tuple(name, constant.value, std::string(constant.summary)));
  }
  m.attr("_constants") = py::tuple(constants);
  // The trajectory operations need the combined image up to its cam block.
  m.attr("V113_TRAJ_SIZE") = zelk::find_field(zelk::ImageKind::v113, "cam_block.cam_count").offset;
  m.attr("V113_SIZE") = zelk::image_size(zelk::ImageKind::v113);

  // The kinds in the order of zelk::ImageKind, which the C ABI numbers.
  py::list kinds;
  for (std::int32_t k = ZELK_IMAGE_USER; k <= ZELK_IMAGE_V113; ++k) {
    const auto kind = static_cast<zelk::ImageKind>(k);
    kinds.append(py::make_tuple(std::string(zelk::kind_name(kind)), zelk::image_size(kind)));
  }
  m.attr("_kinds") = py::tuple(kinds);

  // The field types' names in the order of zelk::FieldType, which the C ABI numbers.
  py::list field_types;
  for (const zelk::FieldTypeInfo& type : zelk::field_types) field_types.append(std::string(type.name));
  m.attr("_field_types") = py::tuple(field_types);

  m.def(
      "_find_field",
      [](std::int32_t kind, const std::string& name) {
        // A name with a NUL would be shown cut short at it.
        if (name.find('\0') != std::string::npos) {
          std::string shown;
          for (const char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
          raise(errors().out_of_range,
                "find_field: \"" + shown + "\" names no field: a field name holds no NUL character", "name");
        }
        zelk_field field{};
        const std::int32_t status = zelk_find_field(kind, name.c_str(), &field);
        if (status != ZELK_OK) raise_last_error(status);
        return py::make_tuple(field.offset, field.size, field.type, field.interpreted != 0);
      },
      py::arg("kind"), py::arg("name"));
}

// The fields of a trajectory or cam record for the module's helpers
// (to_frame, summary): read and checked once, as an Update reads them, with
// failures that name the helper and its parameter ("source[2].cam_points").
py::tuple record_values_of(const std::string& record_kind, const std::string& operation,
                           const std::string& parameter, std::ptrdiff_t index, py::handle record) {
  const Where top = at(operation.c_str(), parameter.c_str());
  const Where where = index < 0 ? top : element(top, static_cast<std::size_t>(index));
  if (record_kind == "trajectory") return record_values<zelk::ZelkTrajectoryData>(where, record);
  if (record_kind == "cam") return record_values<zelk::ZelkCamData>(where, record);
  throw py::value_error("_record_values: record_kind is \"trajectory\" or \"cam\"");
}

}  // namespace

PYBIND11_MODULE(_zelk, m) {
  m.doc() = "The zelk library's operations; import them from the zelk package.";

  if (zelk_version() != ZELK_VERSION) {
    throw std::runtime_error("zelk: the loaded library is version " + std::to_string(zelk_version()) +
                             ", this module was built for " + std::to_string(ZELK_VERSION));
  }
  m.attr("__version__") = std::to_string(ZELK_VERSION_MAJOR) + "." + std::to_string(ZELK_VERSION_MINOR) +
                          "." + std::to_string(ZELK_VERSION_PATCH);

  define_library_facts(m);
  m.def("_declaration", &declaration);
  m.def("_check_configuration", &check_configuration, py::arg("user"), py::arg("factory"),
        py::arg("trajectory"), py::arg("cam"), py::arg("v113"));
  m.def("_check_rules", &check_rules);
  m.def("_table_entries", &table_entries, py::arg("kind"), py::arg("image"), py::arg("trajectories"));
  // A caller's text as every message shows it: the library's one escaping.
  m.def("_quoted_text", [](const std::string& utf8) { return zelk::quoted_text(utf8); });
  m.def("_record_values", &record_values_of, py::arg("record_kind"), py::arg("operation"),
        py::arg("parameter"), py::arg("index"), py::arg("record"));
  define_files(m);
  m.def(
      "_register",
      [](const py::sequence& classes, const py::dict& failures, const py::object& pool_full) {
        register_classes(classes);
        ErrorClasses& e = errors();
        e.error = failures["Error"];
        e.out_of_range = failures["OutOfRangeError"];
        e.negative_length = failures["NegativeLengthError"];
        e.argument_type = failures["ArgumentTypeError"];
        e.missing_argument = failures["MissingArgumentError"];
        e.shape = failures["ShapeError"];
        e.out_of_memory = failures["OutOfMemoryError"];
        pool_full_warning() = pool_full;
      },
      py::arg("classes"), py::arg("failures"), py::arg("pool_full_warning"));

  py::options options;
  options.disable_function_signatures();
  define_operations(m);
}
