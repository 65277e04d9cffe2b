// The operations on the trajectory and cam tables, and the reads of their
// records and entries for the package's helpers (to_frame, summary).
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calls.hpp"
#include "module.hpp"
#include "zelk/constants.hpp"
#include "zelk/fields.hpp"

namespace zelk::python {
namespace {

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
    if (PyErr_WarnEx(pool_full_warning().ptr(), message.c_str(), 2) != 0) throw py::error_already_set();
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

void define_tables(py::module_& m) {
  const py::arg image("vorn_user_config");
  m.def(
      "update_trajectory_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateTrajectorySettings", trajectories(false), zelk_update_trajectory_settings,
                            buffer, count, records);
      },
      image, py::arg("trajectory_count"), py::arg("trajectory_data"));
  m.def(
      "update_trajectory_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateTrajectorySettingsV113", trajectories(true),
                            zelk_update_trajectory_settings_v113, buffer, count, records);
      },
      image, py::arg("trajectory_count"), py::arg("trajectory_data"));
  m.def(
      "get_trajectory_settings",
      [](py::handle buffer) {
        return get_table<zelk::ZelkTrajectoryData>("GetTrajectorySettings",
                                                   &zelk::Logic::GetTrajectorySettings, buffer);
      },
      image);
  m.def(
      "get_trajectory_settings_v113",
      [](py::handle buffer) {
        return get_table<zelk::ZelkTrajectoryData>("GetTrajectorySettingsV113",
                                                   &zelk::Logic::GetTrajectorySettingsV113, buffer);
      },
      image);
  m.def(
      "update_cam_settings",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateCamSettings", cams(false), zelk_update_cam_settings, buffer, count,
                            records);
      },
      image, py::arg("cam_count"), py::arg("cam_data"));
  m.def(
      "update_cam_settings_v113",
      [](py::handle buffer, py::handle count, py::handle records) {
        return update_table("UpdateCamSettingsV113", cams(true), zelk_update_cam_settings_v113, buffer, count,
                            records);
      },
      image, py::arg("cam_count"), py::arg("cam_data"));
  m.def(
      "get_cam_settings",
      [](py::handle buffer) {
        return get_table<zelk::ZelkCamData>("GetCamSettings", &zelk::Logic::GetCamSettings, buffer);
      },
      image);
  m.def(
      "get_cam_settings_v113",
      [](py::handle buffer) {
        return get_table<zelk::ZelkCamData>("GetCamSettingsV113", &zelk::Logic::GetCamSettingsV113, buffer);
      },
      image);
  m.def("_table_entries", &table_entries, py::arg("kind"), py::arg("image"), py::arg("trajectories"));
  m.def("_record_values", &record_values_of, py::arg("record_kind"), py::arg("operation"),
        py::arg("parameter"), py::arg("index"), py::arg("record"));
}

}  // namespace zelk::python
