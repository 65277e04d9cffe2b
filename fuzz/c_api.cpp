// Fuzz target: the C ABI's entry points with NULL, short and whole arguments.
// Every call must return ZELK_OK or one of the failure codes (never
// ZELK_UNEXPECTED): ZELK_MISSING_ARGUMENT when a pointer it needs is NULL,
// ZELK_OUT_OF_RANGE for a short image, and after any failure the image, the
// outputs and the output pointers as they were, with the last error set.
// A success must agree with zelk::Logic on the same input.

#include <zelk/zelk.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records.hpp"
#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace {

using namespace zelk;
using fuzz::Input;
using promise::broken;
using promise::require;

using Buffer = std::vector<std::uint8_t>;

// The valid images every call starts from, and the copies it works on.
struct Images {
  Buffer user, factory, traj, cam, v113;

  Images()
      : user(ZELK_UC_SIZE),
        factory(ZELK_FC_SIZE),
        traj(ZELK_TRAJ_SIZE),
        cam(ZELK_CAM_SIZE),
        v113(ZELK_V113_SIZE) {
    const Logic logic;
    sample::fill_factory(factory);
    sample::fill_user(logic, user, factory);
    const auto t = sample::trajectories();
    const auto c = sample::cams();
    logic.UpdateTrajectorySettings(traj, static_cast<std::int32_t>(t.size()), t);
    logic.UpdateTrajectorySettingsV113(v113, static_cast<std::int32_t>(t.size()), t);
    logic.UpdateCamSettings(cam, static_cast<std::int32_t>(c.size()), c);
    logic.UpdateCamSettingsV113(v113, static_cast<std::int32_t>(c.size()), c);
  }
};

const Images& pristine() {
  static const Images images;
  return images;
}

Images& work() {
  static Images images;
  return images;
}

// An image argument: NULL, a short buffer (the tail of the working copy, so
// that a read past its end leaves the allocation), or the whole buffer.
struct ImageArg {
  std::uint8_t* data;
  std::size_t size;
  bool null;
  bool short_;
};

ImageArg image_arg(Input& in, Buffer& buffer, std::size_t needed) {
  switch (in.byte() % 4) {
    case 0:
      return {nullptr, in.below(needed + 1), true, false};
    case 1: {
      const std::size_t size = in.byte() % 2 == 0 ? in.below(16) : in.below(needed);
      return {buffer.data() + (buffer.size() - size), size, false, true};
    }
    default:
      return {buffer.data(), buffer.size(), false, false};
  }
}

bool present(Input& in) { return in.byte() % 8 != 0; }

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class Call {
 public:
  explicit Call(const char* name) : name_(name) {}

  // The status a call with these arguments must give, before it is known
  // whether the operation itself accepts the values.
  void needs(bool pointer_present) { missing_ = missing_ || !pointer_present; }
  // A sequence inside a record is looked at only once the image, the count
  // and the record sequence have passed.
  void needs_late(bool pointer_present) { late_missing_ = late_missing_ || !pointer_present; }
  void late_checks_reached(bool reached) { late_reached_ = reached; }
  void image(const ImageArg& arg) {
    needs(!arg.null);
    short_ = short_ || arg.short_;
  }

  // Checks the status; true when the call succeeded.
  bool check(std::int32_t code) const {
    const std::string op(name_);
    require(code == ZELK_OK || code == ZELK_MISSING_ARGUMENT || code == ZELK_OUT_OF_RANGE ||
                code == ZELK_NEGATIVE_LENGTH || code == ZELK_OUT_OF_MEMORY,
            name_, std::string("status ") + std::to_string(code) + ": " + zelk_last_error());
    if (missing_) require(code == ZELK_MISSING_ARGUMENT, name_, "a NULL it needs was not refused as missing");
    if (!missing_ && short_) require(code == ZELK_OUT_OF_RANGE, name_, "a short image was not refused");
    if (!missing_ && !short_ && late_reached_ && late_missing_) {
      require(code == ZELK_MISSING_ARGUMENT, name_,
              "a NULL sequence inside a record was not refused as missing");
    }
    if (code != ZELK_OK) {
      require(zelk_last_error_code() == code && std::strlen(zelk_last_error()) > 0, name_,
              "the last error does not describe the failure");
    }
    return code == ZELK_OK;
  }

 private:
  const char* name_;
  bool missing_ = false;
  bool short_ = false;
  bool late_missing_ = false;
  bool late_reached_ = false;
};

// After a failure: the working image as it was.
void require_untouched(const char* op, const Buffer& buffer, const Buffer& original) {
  require(buffer == original, op, "a failing call changed its image");
}

void restore(Buffer& buffer, const Buffer& original) {
  std::copy(original.begin(), original.end(), buffer.begin());
}

// ---------------------------------------------------------------------------

void system_settings(Input& in, bool update) {
  const char* op = update ? "zelk_update_system_settings" : "zelk_get_system_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_sys_config s{};
  for (int32_t* f :
       {&s.OperationMode, &s.ControlMode, &s.FieldbusType, &s.FbDeviceName, &s.XIDMode, &s.XScanMode,
        &s.SysUnitType, &s.FbInterfaceType, &s.SystemSyncMode, &s.SysUpdatePeriod, &s.nCycles}) {
    *f = in.word();
  }
  for (int32_t& e : s.EIPAddress) e = in.word();
  s.EIPAddressLength = in.below(8);
  const bool given = present(in);
  call.needs(given);
  const zelk_sys_config before = s;
  const Logic logic;
  if (update) {
    const bool ok = call.check(zelk_update_system_settings(image.data, image.size, given ? &s : nullptr));
    if (!ok) return require_untouched(op, user, pristine().user);
    ZelkSysConfig c;
    c.OperationMode = s.OperationMode;
    c.ControlMode = s.ControlMode;
    c.FieldbusType = s.FieldbusType;
    c.FbDeviceName = s.FbDeviceName;
    c.EIPAddress.assign(s.EIPAddress, s.EIPAddress + std::min<std::size_t>(s.EIPAddressLength, 4));
    c.XIDMode = s.XIDMode;
    c.SysUnitType = s.SysUnitType;
    c.FbInterfaceType = s.FbInterfaceType;
    c.SystemSyncMode = s.SystemSyncMode;
    Buffer expected = pristine().user;
    logic.UpdateSystemSettings(expected, c);
    require(user == expected, op, "the image differs from UpdateSystemSettings'");
    return restore(user, pristine().user);
  }
  const bool ok = call.check(zelk_get_system_settings(image.data, image.size, given ? &s : nullptr));
  if (!ok) return require(same_bytes(s, before), op, "a failing Get changed its record");
  ZelkSysConfig c;
  logic.GetSystemSettings(user, c);
  require(s.OperationMode == c.OperationMode && s.XScanMode == 3 && s.EIPAddressLength == 4 &&
              std::equal(c.EIPAddress.begin(), c.EIPAddress.end(), s.EIPAddress) &&
              s.SysUpdatePeriod == before.SysUpdatePeriod && s.SystemSyncMode == c.SystemSyncMode,
          op, "the record differs from GetSystemSettings'");
}

void glidon_settings(Input& in, int which) {
  static const char* const kNames[] = {"zelk_update_glidon_settings", "zelk_get_glidon_settings",
                                       "zelk_get_ext_vars"};
  const char* op = kNames[which];
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_glidon_config g{};
  g.GlidonType = in.word();
  g.GlidonCount = in.word();
  g.CGScalingFactor = in.word();
  g.DefaultZmm = in.real();
  g.MaxZSpeed = in.real();
  zelk_ext_vars ext{};
  ext.tavelSize = in.real();
  const bool given = present(in);
  const zelk_glidon_config before = g;
  const zelk_ext_vars ext_before = ext;
  if (which == 0) {
    call.needs(given);
    if (!call.check(zelk_update_glidon_settings(image.data, image.size, given ? &g : nullptr))) {
      return require_untouched(op, user, pristine().user);
    }
    ZelkGlidonConfig c;
    c.GlidonType = g.GlidonType;
    c.GlidonCount = g.GlidonCount;
    c.CGScalingFactor = g.CGScalingFactor;
    c.DefaultZmm = g.DefaultZmm;
    c.MaxZSpeed = g.MaxZSpeed;
    Buffer expected = pristine().user;
    Logic().UpdateGlidonSettings(expected, c);
    require(user == expected, op, "the image differs from UpdateGlidonSettings'");
    return restore(user, pristine().user);
  }
  Buffer& factory_buffer = work().factory;
  const ImageArg factory = image_arg(in, factory_buffer, ZELK_FC_SIZE);
  call.image(factory);
  call.needs(given);
  const std::int32_t code =
      which == 1
          ? zelk_get_glidon_settings(image.data, image.size, factory.data, factory.size, given ? &g : nullptr)
          : zelk_get_ext_vars(image.data, image.size, factory.data, factory.size, given ? &ext : nullptr);
  if (!call.check(code)) {
    require(same_bytes(g, before) && same_bytes(ext, ext_before), op, "a failing Get changed its record");
    return;
  }
  const Logic logic;
  if (which == 1) {
    ZelkGlidonConfig c;
    logic.GetGlidonSettings(user, factory_buffer, c);
    require(g.GlidonCount == c.GlidonCount && promise::same(g.MaxXYSpeedRO, c.MaxXYSpeedRO) &&
                promise::same(g.DefaultZmm, c.DefaultZmm),
            op, "the record differs from GetGlidonSettings'");
  } else {
    ZelkExtVars c;
    logic.GetExtVars(user, factory_buffer, c);
    require(promise::same(ext.tavelSize, c.tavelSize) &&
                std::equal(c.glidonSizeXm.begin(), c.glidonSizeXm.end(), ext.glidonSizeXm),
            op, "the record differs from GetExtVars'");
  }
}

void tavel_layout(Input& in, bool update) {
  const char* op = update ? "zelk_update_tavel_layout" : "zelk_get_tavel_layout";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_tavel_layout_base base{fuzz::count_near(in, ZELK_MAXTILE), in.word(), in.word(), in.real()};
  const bool base_given = present(in);
  call.needs(base_given);
  const std::int32_t n = base.tavelCount;
  const std::size_t tiles_length = fuzz::length_for(in, n, ZELK_MAXTILE + 2);
  const std::size_t links_length = fuzz::length_for(in, n, ZELK_MAXTILE + 2);
  const bool tiles_given = present(in);
  const bool links_given = present(in);
  // At least one element each, so that a present sequence has a pointer.
  std::vector<zelk_tavel_grid_position> tiles(std::max<std::size_t>(tiles_length, 1));
  std::vector<zelk_tavel_link_params> links(std::max<std::size_t>(links_length, 1));
  for (std::size_t i = 0; i < tiles_length; ++i) {
    tiles[i] = {in.word(), in.word(), in.byte(), 1, static_cast<int32_t>(in.below(8)), in.word()};
  }
  for (std::size_t i = 0; i < links_length; ++i) {
    links[i].tvlID = static_cast<int32_t>(in.below(8));
    links[i].nodeID = static_cast<int32_t>(in.below(3));
    links[i].data[ZELK_MAXTVLCONFIGSTEPS - 1] = in.word();
  }
  if (update) {
    if (n > 0) {
      call.needs(tiles_given);
      call.needs(links_given);
    }
    const std::int32_t code = zelk_update_tavel_layout(image.data, image.size, base_given ? &base : nullptr,
                                                       tiles_given ? tiles.data() : nullptr, tiles_length,
                                                       links_given ? links.data() : nullptr, links_length);
    if (!call.check(code)) return require_untouched(op, user, pristine().user);
    ZelkTavelLayoutBase b{base.tavelCount, base.layoutXSize, base.layoutYSize, base.gapXPosition};
    std::vector<ZelkTavelGridPosition> t(tiles_length);
    std::vector<ZelkTavelLinkParams> l(links_length);
    for (std::size_t i = 0; i < tiles_length; ++i) {
      t[i] = {tiles[i].TavelXGridPosition, tiles[i].TavelYGridPosition, tiles[i].IsMasterNode != 0,
              tiles[i].ClusterID,          tiles[i].Logic_ID,           tiles[i].ZoneXID};
    }
    for (std::size_t i = 0; i < links_length; ++i) {
      l[i].tvlID = links[i].tvlID;
      l[i].clusterID = links[i].clusterID;
      l[i].nodeID = links[i].nodeID;
      l[i].stepNum = links[i].stepNum;
      std::copy(std::begin(links[i].data), std::end(links[i].data), l[i].data.begin());
    }
    Buffer expected = pristine().user;
    Logic().UpdateTavelLayout(expected, b, t, l);
    require(user == expected, op, "the image differs from UpdateTavelLayout'");
    return restore(user, pristine().user);
  }
  const std::size_t capacity = tiles_length;
  std::size_t length = 12345;
  const bool length_given = present(in);
  call.needs(tiles_given);
  call.needs(length_given);
  const zelk_tavel_layout_base base_before = base;
  const std::vector<zelk_tavel_grid_position> tiles_before = tiles;
  const std::int32_t code =
      zelk_get_tavel_layout(image.data, image.size, base_given ? &base : nullptr,
                            tiles_given ? tiles.data() : nullptr, capacity, length_given ? &length : nullptr);
  if (!call.check(code)) {
    require(same_bytes(base, base_before) && length == 12345 &&
                std::memcmp(tiles.data(), tiles_before.data(), tiles.size() * sizeof(tiles[0])) == 0,
            op, "a failing Get changed its outputs");
    return;
  }
  ZelkTavelLayoutBase b;
  std::vector<ZelkTavelGridPosition> t;
  Logic().GetTavelLayout(user, b, t);
  require(length == t.size() && base.tavelCount == b.tavelCount && length <= capacity, op,
          "the layout differs from GetTavelLayout's");
  for (std::size_t i = 0; i < length; ++i) {
    require(tiles[i].ZoneXID == t[i].ZoneXID && (tiles[i].IsMasterNode != 0) == t[i].IsMasterNode &&
                tiles[i].Logic_ID == t[i].Logic_ID,
            op, "a tile differs from GetTavelLayout's");
  }
}

void finalize(Input& in) {
  const char* op = "zelk_finalize_user_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  const double size = in.real();
  if (!call.check(zelk_finalize_user_settings(image.data, image.size, size))) {
    return require_untouched(op, user, pristine().user);
  }
  Buffer expected = pristine().user;
  Logic().FinalizeUserSettings(expected, size);
  require(user == expected, op, "the image differs from FinalizeUserSettings'");
  restore(user, pristine().user);
}

void feedback(Input& in, bool update) {
  const char* op = update ? "zelk_update_feedback_settings" : "zelk_get_feedback_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  const std::size_t n = in.below(10);
  std::vector<std::int32_t> codes(std::max<std::size_t>(n, 1));
  for (std::size_t i = 0; i < n; ++i) codes[i] = in.word();
  const bool given = present(in);
  call.needs(given);
  if (update) {
    if (!call.check(
            zelk_update_feedback_settings(image.data, image.size, given ? codes.data() : nullptr, n))) {
      return require_untouched(op, user, pristine().user);
    }
    Buffer expected = pristine().user;
    Logic().UpdateFeedbackSettings(expected, std::span<const std::int32_t>(codes.data(), n));
    require(user == expected, op, "the image differs from UpdateFeedbackSettings'");
    return restore(user, pristine().user);
  }
  std::size_t length = 12345;
  const bool length_given = present(in);
  call.needs(length_given);
  const std::vector<std::int32_t> before = codes;
  const std::int32_t code = zelk_get_feedback_settings(image.data, image.size, given ? codes.data() : nullptr,
                                                       n, length_given ? &length : nullptr);
  if (!call.check(code)) {
    require(codes == before && length == 12345, op, "a failing Get changed its outputs");
    return;
  }
  std::vector<std::int32_t> c;
  Logic().GetFeedbackSettings(user, c);
  require(length == c.size() && std::equal(c.begin(), c.end(), codes.begin()), op,
          "the list differs from GetFeedbackSettings'");
}

// ---------------------------------------------------------------------------
// Motion tables.

struct TableArgs {
  bool v113;
  Buffer& buffer;
  const Buffer& original;
  std::size_t needed;
};

TableArgs table_args(Input& in, bool trajectories) {
  const bool v113 = in.byte() % 2 == 0;
  if (v113) {
    return {true, work().v113, pristine().v113,
            trajectories ? std::size_t{ZELK_V113_TRAJ_SIZE} : ZELK_V113_SIZE};
  }
  if (trajectories) return {false, work().traj, pristine().traj, ZELK_TRAJ_SIZE};
  return {false, work().cam, pristine().cam, ZELK_CAM_SIZE};
}

void update_trajectories(Input& in) {
  TableArgs t = table_args(in, true);
  const char* op = t.v113 ? "zelk_update_trajectory_settings_v113" : "zelk_update_trajectory_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const std::int32_t count = fuzz::count_near(in, ZELK_MAXTRAJNUM);
  const std::size_t n = fuzz::length_for(in, count, ZELK_MAXTRAJNUM + 2);
  const std::vector<ZelkTrajectoryData> records = fuzz::trajectory_records(in, n);
  std::vector<zelk_trajectory_data> items(std::max<std::size_t>(n, 1));
  std::vector<std::vector<double>> points(n);
  bool too_long = false;
  for (std::size_t i = 0; i < n; ++i) {
    const ZelkTrajectoryData& r = records[i];
    zelk_trajectory_data& item = items[i];
    item.trajID = r.trajID;
    item.timeIntervalSecs = r.timeIntervalSecs;
    item.motionAxisMode = r.motionAxisMode;
    for (std::size_t a = 0; a < 7; ++a)
      item.activeAxis[a] = r.activeAxis[a] ? static_cast<std::uint8_t>(in.byte() | 1U) : std::uint8_t{0};
    for (const Zelk7DofData& p : r.trajPoints)
      points[i].insert(points[i].end(), p.posData.begin(), p.posData.end());
    points[i].reserve(1);
    const bool description = present(in);
    const bool given_points = present(in);
    if (i < static_cast<std::size_t>(std::max(count, 0)) && !too_long) {
      call.needs_late(description);
      call.needs_late(given_points);
    }
    // The Update refuses a record longer than the pool before it looks at the next one.
    too_long = too_long || r.trajPoints.size() > static_cast<std::size_t>(Vorn_Constants::MAXTRAJBUF) *
                                                     Vorn_Constants::MAXTRAJLEN;
    static const std::uint8_t kNoBytes = 0;
    item.description = description ? (r.description.empty() ? &kNoBytes : r.description.data()) : nullptr;
    item.descriptionLength = r.description.size();
    item.trajPoints = given_points ? points[i].data() : nullptr;
    item.trajPointsLength = r.trajPoints.size();
  }
  const bool given = present(in);
  if (count > 0) call.needs(given);
  call.late_checks_reached(count <= ZELK_MAXTRAJNUM && n >= static_cast<std::size_t>(std::max(count, 0)));
  const std::int32_t code = t.v113 ? zelk_update_trajectory_settings_v113(image.data, image.size, count,
                                                                          given ? items.data() : nullptr, n)
                                   : zelk_update_trajectory_settings(image.data, image.size, count,
                                                                     given ? items.data() : nullptr, n);
  // A record the C++ Update would need but the sequence lacks is refused as
  // out of range; the missing sequences of records past it do not count.
  if (!call.check(code)) return require_untouched(op, t.buffer, t.original);
  Buffer expected = t.original;
  const Logic logic;
  t.v113 ? logic.UpdateTrajectorySettingsV113(expected, count, records)
         : logic.UpdateTrajectorySettings(expected, count, records);
  require(t.buffer == expected, op, "the image differs from the C++ Update's");
  restore(t.buffer, t.original);
}

void update_cams(Input& in) {
  TableArgs t = table_args(in, false);
  const char* op = t.v113 ? "zelk_update_cam_settings_v113" : "zelk_update_cam_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const std::int32_t count = fuzz::count_near(in, ZELK_MAXTRAJNUM);
  const std::size_t n = fuzz::length_for(in, count, ZELK_MAXTRAJNUM + 2);
  std::vector<ZelkCamData> records = fuzz::cam_records(in, n);
  std::vector<zelk_cam_data> items(std::max<std::size_t>(n, 1));
  for (std::size_t i = 0; i < n; ++i) {
    ZelkCamData& r = records[i];
    r.camPoints.reserve(1);
    zelk_cam_data& item = items[i];
    item.camID = r.camID;
    item.posIntervalm = r.posIntervalm;
    item.accelFactor = r.accelFactor;
    item.velFactor = r.velFactor;
    const bool description = present(in);
    const bool given_points = present(in);
    if (i < static_cast<std::size_t>(std::max(count, 0))) {
      call.needs_late(description);
      call.needs_late(given_points);
    }
    static const std::uint8_t kNoBytes = 0;
    item.description = description ? (r.description.empty() ? &kNoBytes : r.description.data()) : nullptr;
    item.descriptionLength = r.description.size();
    item.camPoints = given_points ? r.camPoints.data() : nullptr;
    item.camPointsLength = r.camPoints.size();
  }
  const bool given = present(in);
  if (count > 0) call.needs(given);
  call.late_checks_reached(count <= ZELK_MAXTRAJNUM && n >= static_cast<std::size_t>(std::max(count, 0)));
  const std::int32_t code =
      t.v113 ? zelk_update_cam_settings_v113(image.data, image.size, count, given ? items.data() : nullptr, n)
             : zelk_update_cam_settings(image.data, image.size, count, given ? items.data() : nullptr, n);
  if (!call.check(code)) return require_untouched(op, t.buffer, t.original);
  Buffer expected = t.original;
  const Logic logic;
  t.v113 ? logic.UpdateCamSettingsV113(expected, count, records)
         : logic.UpdateCamSettings(expected, count, records);
  require(t.buffer == expected, op, "the image differs from the C++ Update's");
  restore(t.buffer, t.original);
}

zelk_trajectory_list* const kNoTrajectories =
    reinterpret_cast<zelk_trajectory_list*>(std::uintptr_t{0x5A5A50});
zelk_cam_list* const kNoCams = reinterpret_cast<zelk_cam_list*>(std::uintptr_t{0x5A5A60});

void get_trajectories(Input& in) {
  TableArgs t = table_args(in, true);
  const char* op = t.v113 ? "zelk_get_trajectory_settings_v113" : "zelk_get_trajectory_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const bool given = present(in);
  call.needs(given);
  zelk_trajectory_list* list = kNoTrajectories;
  const std::int32_t code =
      t.v113 ? zelk_get_trajectory_settings_v113(image.data, image.size, given ? &list : nullptr)
             : zelk_get_trajectory_settings(image.data, image.size, given ? &list : nullptr);
  if (!call.check(code)) return require(list == kNoTrajectories, op, "a failing Get replaced its list");
  const zelk_trajectory_data* items = nullptr;
  std::size_t count = 0;
  const bool items_given = present(in);
  const bool count_given = present(in);
  const std::int32_t listed = zelk_trajectory_list_items(
      in.byte() % 8 == 0 ? nullptr : list, items_given ? &items : nullptr, count_given ? &count : nullptr);
  std::vector<ZelkTrajectoryData> c;
  const Logic logic;
  t.v113 ? logic.GetTrajectorySettingsV113(t.buffer, c) : logic.GetTrajectorySettings(t.buffer, c);
  if (listed == ZELK_OK) {
    require(count == c.size(), op, "the list differs from the C++ Get's");
    for (std::size_t i = 0; i < count; ++i) {
      require(items[i].trajPointsLength == c[i].trajPoints.size() && items[i].descriptionLength == 200 &&
                  items[i].trajID == c[i].trajID,
              op, "a listed trajectory differs from the C++ Get's");
    }
  } else {
    require(listed == ZELK_MISSING_ARGUMENT && items == nullptr && count == 0, "zelk_trajectory_list_items",
            "a NULL was not refused as missing, or a failure filled an output");
  }
  zelk_trajectory_list_free(list);
}

void get_cams(Input& in) {
  TableArgs t = table_args(in, false);
  const char* op = t.v113 ? "zelk_get_cam_settings_v113" : "zelk_get_cam_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const bool given = present(in);
  call.needs(given);
  zelk_cam_list* list = kNoCams;
  const std::int32_t code = t.v113
                                ? zelk_get_cam_settings_v113(image.data, image.size, given ? &list : nullptr)
                                : zelk_get_cam_settings(image.data, image.size, given ? &list : nullptr);
  if (!call.check(code)) return require(list == kNoCams, op, "a failing Get replaced its list");
  const zelk_cam_data* items = nullptr;
  std::size_t count = 0;
  const bool items_given = present(in);
  const bool count_given = present(in);
  const std::int32_t listed = zelk_cam_list_items(
      in.byte() % 8 == 0 ? nullptr : list, items_given ? &items : nullptr, count_given ? &count : nullptr);
  std::vector<ZelkCamData> c;
  const Logic logic;
  t.v113 ? logic.GetCamSettingsV113(t.buffer, c) : logic.GetCamSettings(t.buffer, c);
  if (listed == ZELK_OK) {
    require(count == c.size(), op, "the list differs from the C++ Get's");
    for (std::size_t i = 0; i < count; ++i) {
      require(items[i].camPointsLength == c[i].camPoints.size() &&
                  std::equal(c[i].camPoints.begin(), c[i].camPoints.end(), items[i].camPoints,
                             [](double a, double b) { return promise::same(a, b); }),
              op, "a listed cam differs from the C++ Get's");
    }
  } else {
    require(listed == ZELK_MISSING_ARGUMENT && items == nullptr && count == 0, "zelk_cam_list_items",
            "a NULL was not refused as missing, or a failure filled an output");
  }
  zelk_cam_list_free(list);
}

void constant_and_path(Input& in) {
  std::string name(in.below(16), '\0');
  for (char& c : name)
    c = static_cast<char>(in.byte() % 2 == 0 ? "MAXTILEZelkUCSize_"[in.below(18)] : in.byte());
  std::int32_t value = -7;
  const bool name_given = present(in);
  const bool value_given = present(in);
  Call call("zelk_constant");
  call.needs(name_given);
  call.needs(value_given);
  const std::int32_t code =
      zelk_constant(name_given ? name.c_str() : nullptr, value_given ? &value : nullptr);
  if (!call.check(code)) require(value == -7, "zelk_constant", "a failure wrote the value");
  // Only the paths that load nothing: absent and empty.
  const std::uint16_t unit = 'x';
  const bool absent = in.byte() % 2 == 0;
  const std::int32_t loaded = zelk_initialize_library(absent ? nullptr : &unit, 0);
  require(loaded == (absent ? ZELK_MISSING_ARGUMENT : ZELK_OUT_OF_RANGE), "zelk_initialize_library",
          "an absent or empty path was not refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pristine();
  work();
  return fuzz::checked([&] {
    Input in(data, size);
    for (std::size_t n = 0; n < 4 && !in.empty(); ++n) {
      switch (in.byte() % 14) {
        case 0:
        case 1:
          system_settings(in, in.byte() % 2 == 0);
          break;
        case 2:
        case 3:
        case 4:
          glidon_settings(in, static_cast<int>(in.below(3)));
          break;
        case 5:
        case 6:
          tavel_layout(in, in.byte() % 2 == 0);
          break;
        case 7:
          finalize(in);
          break;
        case 8:
          feedback(in, in.byte() % 2 == 0);
          break;
        case 9:
          update_trajectories(in);
          break;
        case 10:
          get_trajectories(in);
          break;
        case 11:
          update_cams(in);
          break;
        case 12:
          get_cams(in);
          break;
        default:
          constant_and_path(in);
          break;
      }
    }
    return 0;
  });
}
