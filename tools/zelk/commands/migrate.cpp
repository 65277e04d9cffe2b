// zelk migrate: between the v1.13 combined image and the current tables.

#include <zelk/zelk.h>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <zelk/fields.hpp>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include "commands/command.hpp"
#include "files.hpp"
#include "image_view.hpp"

namespace zelk::cli {
namespace {

// A field of a trajectory record that its descriptor holds as one value
// (trajID, timeIntervalSecs, motionAxisMode, and any such field declared
// later), from descriptor `index` of `from` into the C record's member, as
// the Get reads it: a float32 widened. The irregular fields (the axes, the
// description, the points) are the caller's.
template <class Member>
void copy_descriptor_value(std::span<const std::uint8_t> source, const TableView& from, std::size_t index,
                           const RecordField& field, Member& member) {
  constexpr bool plain = std::is_same_v<Member, std::int32_t> || std::is_same_v<Member, double>;
  constexpr std::string_view record = "traj_desc.";
  if constexpr (plain) {
    const bool stored = field.transfer == RecordTransfer::both || field.transfer == RecordTransfer::float32;
    if (!stored || !field.stored.starts_with(record) || field.stored.find(' ') != std::string_view::npos)
      return;
    const std::string_view name = field.stored.substr(record.size());
    for (const FieldEntry& entry : from.members) {
      if (entry.name != name || entry.count != 1) continue;
      const Field place{std::string(field.stored), from.member(index, name), entry.type, entry.stride, true};
      std::visit(
          [&](const auto& value) {
            if constexpr (std::is_arithmetic_v<std::decay_t<decltype(value)>>) {
              member = static_cast<Member>(value);
            }
          },
          read_field(source, place));
    }
  }
}

void copy_descriptor_values(std::span<const std::uint8_t> source, const TableView& from, std::size_t index,
                            zelk_trajectory_data& r) {
  using Traits = record_traits<ZelkTrajectoryData>;
  static constexpr auto members =
      record_members_of(std::type_identity<ZelkTrajectoryData>{}, std::type_identity<zelk_trajectory_data>{});
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (copy_descriptor_value(source, from, index, Traits::fields[i], r.*std::get<i>(members)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(members)>>{});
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
    runs_.resize(entries_.size());
    records_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const StoredEntry& e = entries_[i];
      zelk_trajectory_data& r = records_.emplace_back();
      copy_descriptor_values(source, from, i, r);
      r.description = e.description.data();
      r.descriptionLength = e.description.size();
      r.trajPoints = nullptr;
      r.trajPointsLength = static_cast<std::size_t>(e.points);
      // A later slot that repeats an axis holds the values the Get returns for it.
      for (std::size_t j = 0; j < e.axes.size(); ++j) {
        const auto axis = static_cast<std::size_t>(e.axes[j]);
        r.activeAxis[axis] = 1;
        runs_[i][axis] = from.pool + static_cast<std::size_t>(e.starts[j]) * from.block_bytes;
      }
    }
  }

  [[nodiscard]] std::size_t size() const { return records_.size(); }

  // Into the trajectory table of `target`, a trajectory table image or (with
  // `v113`) a v1.13 image.
  void store(Bytes& target, bool v113) {
    const auto count = static_cast<std::int32_t>(records_.size());
    const std::int32_t status =
        v113 ? zelk_update_trajectory_settings_rows_v113(target.data(), target.size(), count, records_.data(),
                                                         records_.size(), &TrajectoryCopy::rows, this)
             : zelk_update_trajectory_settings_rows(target.data(), target.size(), count, records_.data(),
                                                    records_.size(), &TrajectoryCopy::rows, this);
    if (status != ZELK_OK) throw Error(zelk_last_error());
  }

 private:
  static void ZELK_CALL rows(void* context, std::size_t trajectory, std::size_t first, std::size_t count,
                             double* values) {
    const auto* copy = static_cast<const TrajectoryCopy*>(context);
    const auto& runs = copy->runs_[trajectory];
    for (std::size_t p = 0; p < count; ++p) {
      for (std::size_t a = 0; a < runs.size(); ++a) {
        const std::size_t at = (first + p) * sizeof(float);
        values[p * runs.size() + a] =
            runs[a] ? static_cast<double>(read_f32(copy->source_, *runs[a] + at)) : 0.0;
      }
    }
  }

  std::span<const std::uint8_t> source_;
  std::vector<StoredEntry> entries_;  // they hold the descriptions the records point into
  std::vector<std::array<std::optional<std::size_t>, ZELK_MAXDOF>> runs_;
  std::vector<zelk_trajectory_data> records_;
};

int migrate_from_v113(const std::string& image_path, const std::string& traj, const std::string& cam) {
  Files files;
  const Image image = files.read_image(image_path);
  if (image.kind != ImageKind::v113) {
    throw Error(in_quotes(image_path) + " is a " + kind_title(image.kind) + " image, not a v1.13 image");
  }
  const Logic logic;
  const std::vector<TableView> tables = tables_of(ImageKind::v113);
  std::optional<TrajectoryCopy> trajectories;
  std::vector<ZelkCamData> cams;
  Bytes traj_image(image_size(ImageKind::trajectory));
  Bytes cam_image(image_size(ImageKind::cam));
  try {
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
  files.write({{traj, traj_image}, {cam, cam_image}});
  return 0;
}

int migrate_to_v113(const std::string& traj, const std::string& cam, const std::string& output,
                    const std::string& base) {
  const Logic logic;
  Files files;
  Bytes image(image_size(ImageKind::v113));
  if (!base.empty()) {
    Image b = files.read_image(base);
    if (b.kind != ImageKind::v113)
      throw Error("--base " + in_quotes(base) + " is a " + kind_title(b.kind) + " image");
    image = std::move(b.bytes);
  }
  const std::vector<TableView> tables = tables_of(ImageKind::v113);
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
    if (read_i32(image, table.count) != static_cast<std::int32_t>(records)) {
      throw Error(in_quotes(path) + ": the v1.13 table cannot hold every record");
    }
  }
  files.write({{output, image}});
  return 0;
}

}  // namespace

void define_migrate(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string image;
    std::string traj;
    std::string cam;
    std::string output;
    std::string base;
    bool to_v113 = false;
  };
  const auto o = std::make_shared<Options>();
  command.add_option("V113_IMAGE", o->image, "The v1.13 image to split (without --to-v113)");
  command.add_flag("--to-v113", o->to_v113, "Combine --traj and --cam into the v1.13 image -o");
  command.add_option("--traj", o->traj, "Trajectory table image: written, or read with --to-v113")
      ->type_name("FILE")
      ->required();
  command.add_option("--cam", o->cam, "Cam table image: written, or read with --to-v113")
      ->type_name("FILE")
      ->required();
  command.add_option("-o,--output", o->output, "The v1.13 image written with --to-v113")->type_name("FILE");
  command
      .add_option("--base", o->base,
                  "With --to-v113: the v1.13 image whose leading block is kept (else zeros)")
      ->type_name("FILE");
  command.footer(
      "Examples:\n  zelk migrate legacy.bin --traj traj.bin --cam cam.bin\n"
      "  zelk migrate --to-v113 --traj traj.bin --cam cam.bin -o legacy.bin --base old-legacy.bin");
  command.callback([o, &context] {
    if (o->to_v113) {
      if (!o->image.empty() || o->output.empty())
        throw Error("--to-v113 takes --traj, --cam and -o, no V113_IMAGE");
      context.status = migrate_to_v113(o->traj, o->cam, o->output, o->base);
    } else {
      if (o->image.empty() || !o->output.empty() || !o->base.empty()) {
        throw Error("migrate takes V113_IMAGE, --traj and --cam (-o and --base go with --to-v113)");
      }
      context.status = migrate_from_v113(o->image, o->traj, o->cam);
    }
  });
}

}  // namespace zelk::cli
