// Lays out a small floor, saves a finalized user configuration image and the
// motion tables to files, loads them back and prints what they hold. The
// stand-in factory image is saved beside them.
//
//   save_user_image [output-directory]

#include <zelk/zelk.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "sample_machine.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Paths are narrow strings to std::fopen: the directory comes from the
// command line, which is narrow on every platform, so string() gives back the
// bytes it was made of (c_str() would be a wide string on Windows).
void save(const fs::path& path, const Bytes& image) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (file != nullptr && std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
  if (!written) throw std::runtime_error("cannot write " + path.string());
}

Bytes load(const fs::path& path) {
  // A file's size is 64 bits wide, a buffer's only 32 on a 32-bit target.
  const std::uintmax_t size = fs::file_size(path);
  if (size > Bytes().max_size()) throw std::runtime_error(path.string() + " is too large to read");
  Bytes image(static_cast<std::size_t>(size));
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  const bool read = file != nullptr && std::fread(image.data(), 1, image.size(), file) == image.size();
  if (file != nullptr) std::fclose(file);
  if (!read) throw std::runtime_error("cannot read " + path.string());
  return image;
}

// A field that no Get or Update reaches, by its name in the field catalogue.
double get_f64(const Bytes& image, const std::string& name) {
  return std::get<double>(zelk::read_field(image, zelk::find_field(zelk::ImageKind::user, name)));
}

// The factory image comes from the controller; this stand-in holds only the
// tile size (0.24 m in tavel_size), which is all that the example needs.
Bytes stand_in_factory_image() {
  Bytes image(zelk::image_size(zelk::ImageKind::factory));
  zelk::write_field(image, zelk::find_field(zelk::ImageKind::factory, "tavel_size"),
                    sample_machine::kTileSize);
  return image;
}

const std::size_t kV113ImageSize = zelk::image_size(zelk::ImageKind::v113);

void save_user_image(const zelk::Logic& logic, const fs::path& dir, const Bytes& factory) {
  Bytes image(zelk::Vorn_Constants::ZelkUCSize);

  // The records of sample_machine.hpp (settings, a floor of 4 x 3 tiles, two
  // feedback codes) through the Updates, then the movers placed with the
  // factory image's tile size.
  zelk::ZelkExtVars ext;
  logic.GetExtVars(image, factory, ext);
  sample_machine::store_user(logic, image, ext.tavelSize);
  save(dir / "user_config.bin", image);
}

void print_user_image(const zelk::Logic& logic, const fs::path& dir, const Bytes& factory) {
  const Bytes image = load(dir / "user_config.bin");
  zelk::ZelkSysConfig system;
  zelk::ZelkGlidonConfig movers;
  zelk::ZelkTavelLayoutBase floor;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<std::int32_t> feedback;
  logic.GetSystemSettings(image, system);
  logic.GetGlidonSettings(image, factory, movers);
  logic.GetTavelLayout(image, floor, tiles);
  logic.GetFeedbackSettings(image, feedback);

  std::printf("user image: %zu bytes\n", image.size());
  std::printf("  operation mode %d, address %d.%d.%d.%d\n", system.OperationMode, system.EIPAddress[0],
              system.EIPAddress[1], system.EIPAddress[2], system.EIPAddress[3]);
  std::printf("  %d movers of type %d, default Z %.3f mm\n", movers.GlidonCount, movers.GlidonType,
              movers.DefaultZmm);
  std::printf("  %d tiles on a %d x %d floor:", floor.tavelCount, floor.layoutXSize, floor.layoutYSize);
  for (const auto& tile : tiles) {
    std::printf(" %d(%d,%d)z%d%s", tile.Logic_ID, tile.TavelXGridPosition, tile.TavelYGridPosition,
                tile.ZoneXID, tile.IsMasterNode ? "*" : "");
  }
  std::printf("\n  feedback list:");
  for (const std::int32_t code : feedback) std::printf(" %d", code);
  std::printf("\n  initial mover positions (m):");
  // The positions have no Get of their own: they live at glidon_init_x/_y.
  for (std::size_t i = 0; i < static_cast<std::size_t>(movers.GlidonCount); ++i) {
    std::string slot = "[";
    slot += std::to_string(i);
    slot += ']';
    std::printf(" (%.2f, %.2f)", get_f64(image, "glidon_init_x" + slot),
                get_f64(image, "glidon_init_y" + slot));
  }
  std::printf("\n");
}

std::string label(const std::vector<std::uint8_t>& description) {
  return {description.begin(), std::find(description.begin(), description.end(), std::uint8_t{0})};
}

void print_trajectories(const char* what, const std::vector<zelk::ZelkTrajectoryData>& trajectories) {
  std::printf("%s: %zu trajectories\n", what, trajectories.size());
  for (const auto& t : trajectories) {
    int axes = 0;
    for (const bool active : t.activeAxis) axes += active ? 1 : 0;
    const auto& last = t.trajPoints.back().posData;
    std::printf("  #%d \"%s\": %zu points on %d axes every %.6f s, last point (%.4f, %.4f, rz %.4f)\n",
                t.trajID, label(t.description).c_str(), t.trajPoints.size(), axes, t.timeIntervalSecs,
                last[0], last[1], last[5]);
  }
}

void print_cams(const char* what, const std::vector<zelk::ZelkCamData>& cams) {
  std::printf("%s: %zu cams\n", what, cams.size());
  for (const auto& c : cams) {
    std::printf("  #%d \"%s\": %zu values every %.6f m, velocity x%.2f, acceleration x%.2f, last %.4f\n",
                c.camID, label(c.description).c_str(), c.camPoints.size(), c.posIntervalm, c.velFactor,
                c.accelFactor, c.camPoints.back());
  }
}

void save_and_print_motion_tables(const zelk::Logic& logic, const fs::path& dir) {
  const std::vector<zelk::ZelkTrajectoryData> trajectories = sample_machine::trajectories();
  const std::vector<zelk::ZelkCamData> cams = sample_machine::cams();

  Bytes traj(zelk::Vorn_Constants::ZelkTrajSize);
  logic.UpdateTrajectorySettings(traj, static_cast<std::int32_t>(trajectories.size()), trajectories);
  save(dir / "trajectory_table.bin", traj);
  Bytes cam(zelk::Vorn_Constants::ZelkCamSize);
  logic.UpdateCamSettings(cam, static_cast<std::int32_t>(cams.size()), cams);
  save(dir / "cam_table.bin", cam);
  Bytes v113(kV113ImageSize);
  logic.UpdateTrajectorySettingsV113(v113, static_cast<std::int32_t>(trajectories.size()), trajectories);
  logic.UpdateCamSettingsV113(v113, static_cast<std::int32_t>(cams.size()), cams);
  save(dir / "v113_combined.bin", v113);

  std::vector<zelk::ZelkTrajectoryData> read_trajectories;
  std::vector<zelk::ZelkCamData> read_cams;
  logic.GetTrajectorySettings(load(dir / "trajectory_table.bin"), read_trajectories);
  print_trajectories("trajectory table image", read_trajectories);
  logic.GetCamSettings(load(dir / "cam_table.bin"), read_cams);
  print_cams("cam table image", read_cams);
  const Bytes combined = load(dir / "v113_combined.bin");
  logic.GetTrajectorySettingsV113(combined, read_trajectories);
  print_trajectories("v1.13 combined image", read_trajectories);
  logic.GetCamSettingsV113(combined, read_cams);
  print_cams("v1.13 combined image", read_cams);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    fs::create_directories(dir);
    const zelk::Logic logic;
    const Bytes factory = stand_in_factory_image();
    save(dir / "factory_config.bin", factory);
    save_user_image(logic, dir, factory);
    print_user_image(logic, dir, factory);
    save_and_print_motion_tables(logic, dir);
    std::printf("images written to %s\n", dir.string().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "save_user_image: %s\n", e.what());
    return 1;
  }
}
