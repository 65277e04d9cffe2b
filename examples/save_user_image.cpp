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
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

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
  zelk::write_field(image, zelk::find_field(zelk::ImageKind::factory, "tavel_size"), 0.24);
  return image;
}

const std::size_t kV113ImageSize = zelk::image_size(zelk::ImageKind::v113);

void save_user_image(const zelk::Logic& logic, const fs::path& dir, const Bytes& factory) {
  Bytes image(zelk::Vorn_Constants::ZelkUCSize);

  zelk::ZelkSysConfig system;
  system.OperationMode = 1;
  system.EIPAddress = {192, 168, 1, 20};
  logic.UpdateSystemSettings(image, system);

  zelk::ZelkGlidonConfig movers;
  movers.GlidonType = 1;  // with a nonzero operation mode: one mover per tile
  movers.GlidonCount = 8;
  movers.DefaultZmm = 2.0;
  movers.MaxZSpeed = 0.01;
  logic.UpdateGlidonSettings(image, movers);

  // A floor of 4 x 3 tiles, numbered 1 to 12 in row order; tile 1 is the master node.
  zelk::ZelkTavelLayoutBase floor;
  floor.tavelCount = 12;
  floor.layoutXSize = 4;
  floor.layoutYSize = 3;
  std::vector<zelk::ZelkTavelGridPosition> tiles(12);
  std::vector<zelk::ZelkTavelLinkParams> links(12);
  for (std::int32_t i = 0; i < 12; ++i) {
    auto& tile = tiles[static_cast<std::size_t>(i)];
    tile.TavelXGridPosition = i % 4;
    tile.TavelYGridPosition = i / 4;
    tile.Logic_ID = i + 1;
    tile.ZoneXID = 1 + i / 6;
    auto& link = links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.nodeID = i;
  }
  logic.UpdateTavelLayout(image, floor, tiles, links);
  const std::int32_t feedback[] = {3, 5};
  logic.UpdateFeedbackSettings(image, feedback);

  zelk::ZelkExtVars ext;
  logic.GetExtVars(image, factory, ext);
  logic.FinalizeUserSettings(image, ext.tavelSize);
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

// cos and sin of an angle in [0, pi/2] from their Taylor series, nested as
// 1 - x^2/(1*2) * (1 - x^2/(3*4) * (...)): only the basic operations, which are
// exact to the last bit everywhere, where the C runtimes' std::cos and
// std::sin differ in theirs. The example's images are the same bytes on
// every platform. Nine terms leave an error below 1e-12 at pi/2.
double cos_series(double x) {
  double sum = 1.0;
  for (int k = 18; k > 0; k -= 2) sum = 1.0 - x * x / (k * (k - 1)) * sum;
  return sum;
}

double sin_series(double x) {
  double sum = 1.0;
  for (int k = 19; k > 1; k -= 2) sum = 1.0 - x * x / (k * (k - 1)) * sum;
  return x * sum;
}

struct Point {
  double x;
  double y;
};

// The point at `turn` (0 to 1) of the way round a circle of radius `radius`:
// each quarter turn from the quarter's own angle, by symmetry.
Point on_circle(double radius, double turn) {
  const double quarters = 4.0 * turn;
  const int quarter = static_cast<int>(quarters);
  const double angle = (quarters - quarter) * (std::numbers::pi / 2);
  const double c = radius * cos_series(angle);
  const double s = radius * sin_series(angle);
  switch (quarter % 4) {
    case 0:
      return {c, s};
    case 1:
      return {-s, c};
    case 2:
      return {-c, -s};
    default:
      return {s, -c};
  }
}

zelk::ZelkTrajectoryData circle_trajectory(std::int32_t id, std::size_t points) {
  zelk::ZelkTrajectoryData trajectory;
  trajectory.trajID = id;
  trajectory.timeIntervalSecs = 0.001;
  trajectory.activeAxis = {true, true, false, false, false, true, false};  // X, Y and Rz
  const std::string label = "circle " + std::to_string(id);
  trajectory.description.assign(label.begin(), label.end());
  trajectory.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    const double turn = static_cast<double>(p) / static_cast<double>(points);
    const Point at = on_circle(0.1, turn);
    trajectory.trajPoints[p].posData = {at.x, at.y, 0, 0, 0, 2.0 * std::numbers::pi * turn, 0};
  }
  return trajectory;
}

zelk::ZelkCamData ramp_cam(std::int32_t id, std::size_t values) {
  zelk::ZelkCamData cam;
  cam.camID = id;
  cam.posIntervalm = 0.001;
  cam.velFactor = 1.0;
  cam.accelFactor = 0.5;
  const std::string label = "ramp " + std::to_string(id);
  cam.description.assign(label.begin(), label.end());
  cam.camPoints.resize(values);
  for (std::size_t p = 0; p < values; ++p)
    cam.camPoints[p] = static_cast<double>(p) / static_cast<double>(values);
  return cam;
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
  const std::vector<zelk::ZelkTrajectoryData> trajectories = {circle_trajectory(1, 5000),
                                                              circle_trajectory(2, 1024)};
  const std::vector<zelk::ZelkCamData> cams = {ramp_cam(1, 2000), ramp_cam(2, 10)};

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
