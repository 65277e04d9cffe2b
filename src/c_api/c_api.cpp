// The C ABI: every entry point checks its pointers, moves the caller's C
// records into the C++ records that the operations take (their sequences
// handed over as views, not copied), runs the operation that zelk::Logic
// runs, and turns each exception into a status code and the calling thread's
// last error. No exception leaves an entry point.

#include "zelk/zelk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "c_api/c_records.hpp"
#include "c_api/held_records.hpp"
#include "facade/operations.hpp"
#include "image/checks.hpp"
#include "zelk/fields.hpp"
#include "zelk/zelk.hpp"

// The header restates the project's version and some dimensions as macros,
// for C; they must agree. (Equal expressions are the point of the first.)
static_assert(ZELK_VERSION ==  // NOLINT(misc-redundant-expression)
              ZELK_PROJECT_VERSION_MAJOR * 10000 + ZELK_PROJECT_VERSION_MINOR * 100 +
                  ZELK_PROJECT_VERSION_PATCH);
// A C caller sizes its image buffers with these macros, so a size that drifted from the C++
// constant has to stop the build rather than give buffers of the wrong length.
static_assert(ZELK_UC_SIZE == zelk::Vorn_Constants::ZelkUCSize &&
              ZELK_FC_SIZE == zelk::Vorn_Constants::ZelkFCSize &&
              ZELK_TRAJ_SIZE == zelk::Vorn_Constants::ZelkTrajSize &&
              ZELK_CAM_SIZE == zelk::Vorn_Constants::ZelkCamSize);
// This size comes from the cam table's own description, not from Vorn_Constants, so a change to
// that table's buffer_size must be carried into the macro.
static_assert(ZELK_V113_SIZE == zelk::detail::cam_table_v113.buffer_size);
// The macros also bound loops and array extents below that index C++ records, for example
// activeAxis up to ZELK_MAXDOF. Equality here is what keeps those indices inside the C++ arrays.
static_assert(ZELK_MAXDOF == zelk::Vorn_Constants::MAXDOF && ZELK_MAXTILE == zelk::Vorn_Constants::MAXTILE &&
              ZELK_MAXTVLCONFIGSTEPS == zelk::Vorn_Constants::MAXTVLCONFIGSTEPS &&
              ZELK_MAXMOVERSHAPE == zelk::Vorn_Constants::MAXMOVERSHAPE &&
              ZELK_MAXERRCODEBATCH == zelk::Vorn_Constants::MAXERRCODEBATCH &&
              ZELK_MAXTRAJNUM == zelk::Vorn_Constants::MAXTRAJNUM);

// A list hands out pointers into the records that the C++ Get built: the
// points of a trajectory are one run of 7 doubles per point.
static_assert(std::is_standard_layout_v<zelk::Zelk7DofData> &&
              sizeof(zelk::Zelk7DofData) == ZELK_MAXDOF * sizeof(double));

// Owner and views in one handle. The items point into the records, so neither vector may change
// once the list is built, and each pointer handed out lasts only until the list is freed.
struct zelk_trajectory_list {
  // Owns the descriptions and points that the items refer to.
  std::vector<zelk::ZelkTrajectoryData> records;
  // One C view per record, in the same order; the array itself is what list_items hands out.
  std::vector<zelk_trajectory_data> items;
};

// The findings of a check, and views of them in C form.
struct zelk_check_list {
  // Owns the texts and the related entries. Both view vectors hold pointers into its strings, so
  // it must be neither moved nor altered after they are filled.
  zelk::CheckResult result;
  std::vector<zelk_finding> items;
  std::vector<zelk_skipped_check> skipped;
};

// Arranged like the trajectory list: the records hold the memory and the items borrow it, so both
// live and die together.
struct zelk_cam_list {
  std::vector<zelk::ZelkCamData> records;
  std::vector<zelk_cam_data> items;
};

namespace {

namespace facade = zelk::detail::facade;
using zelk::detail::kImageParameter;
using zelk::detail::require_present;
using zelk::detail::c_records::from_c;
using zelk::detail::c_records::HeldRecords;
using zelk::detail::c_records::to_c;

// ---------------------------------------------------------------------------
// The last error of each thread.

struct LastError {
  // A successful call leaves this alone, so it tells of the thread's latest failure, not of its
  // latest call. Callers must look at the returned status first.
  std::int32_t code = ZELK_OK;
  // An owned copy, because the text of an exception is gone once its handler ends.
  std::string message;
  const char* fallback = nullptr;  // when the message itself could not be kept
  // Kept as a bare pointer, so whatever is stored must outlive the exception that brought it; the
  // parameter names given in this code are string literals.
  const char* parameter = "";
};

// One per thread, so a failure on one thread cannot overwrite what another is about to read, and
// no lock is needed.
thread_local LastError last_error;

// Records a failure and returns its code, so that a handler can return the call directly. It is
// noexcept because it runs inside the handlers of guarded: the one step that may throw, copying
// the message, is caught here.
std::int32_t fail(std::int32_t code, const char* message, const char* parameter) noexcept {
  // The code and the parameter need no memory, so they are set first and are right even when the
  // message cannot be copied.
  last_error.code = code;
  last_error.parameter = parameter != nullptr ? parameter : "";
  try {
    // The copy may allocate and throw. The fallback is cleared only after it has succeeded, so a
    // stale message is not shown as the new one.
    last_error.message = message;
    last_error.fallback = nullptr;
  } catch (...) {
    // A literal needs no allocation. While it is set, zelk_last_error returns it in place of the
    // message, which may still be that of an earlier failure.
    last_error.fallback = "out of memory while recording a failure";
  }
  return code;
}

// Runs `body`, which raises on failure, and reports what it raised.
template <class Body>
std::int32_t guarded(const char* operation, Body&& body) noexcept {
  // The handlers are tried in order, so the specific types must stand before std::exception;
  // placed after it, one that derives from it would be reported as ZELK_UNEXPECTED and lose its
  // parameter.
  try {
    body();
    // Success does not clear the thread's last error.
    return ZELK_OK;
  } catch (const zelk::missing_argument& e) {
    return fail(ZELK_MISSING_ARGUMENT, e.what(), e.parameter());
  } catch (const zelk::out_of_range& e) {
    return fail(ZELK_OUT_OF_RANGE, e.what(), e.parameter());
  } catch (const zelk::negative_length& e) {
    return fail(ZELK_NEGATIVE_LENGTH, e.what(), e.parameter());
  } catch (const std::bad_alloc&) {
    // Naming the operation builds a string, which may itself run out of memory. The inner handler
    // then falls back to a fixed text, so the status is ZELK_OUT_OF_MEMORY either way.
    try {
      return fail(ZELK_OUT_OF_MEMORY, (std::string(operation) + ": out of memory for the results").c_str(),
                  "");
    } catch (...) {
      return fail(ZELK_OUT_OF_MEMORY, "out of memory", "");
    }
  } catch (const std::exception& e) {
    return fail(ZELK_UNEXPECTED, e.what(), "");
  } catch (...) {
    // Catches what does not derive from std::exception, for instance something thrown by a
    // caller's row function. Without it the noexcept on guarded would end the process.
    return fail(ZELK_UNEXPECTED, "an unexpected failure", "");
  }
}

// ---------------------------------------------------------------------------
// Pointers and lengths into spans, once checked.

template <class T>
std::span<T> needed(const char* operation, const char* parameter, T* pointer, std::size_t length) {
  // Only the pointer is tested, so NULL is refused even with a length of 0. The length is taken on
  // trust from the caller; whether it suits the operation is for the operation to judge.
  require_present(operation, parameter, pointer);
  return {pointer, length};
}

// The form for a single record or output place, giving a reference once the pointer is known to be
// present.
template <class T>
T& needed(const char* operation, const char* parameter, T* pointer) {
  require_present(operation, parameter, pointer);
  return *pointer;
}

// A sequence that a count of 0 or below does not look at may be NULL.
template <class T>
std::span<const T> counted(const char* operation, const char* parameter, const T* pointer, std::size_t length,
                           std::int64_t count) {
  // NULL passes only together with such a count, as an empty span. With a count of 0 and a pointer
  // that is not NULL, the given length is still viewed; with a count of 2, NULL is refused.
  if (count <= 0 && pointer == nullptr) return {};
  return needed(operation, parameter, pointer, length);
}

// A Get's record is built apart from the caller's and then copied out, so
// that a record lying inside the image it reads still gets what the image
// held before the call (and a failure leaves it as it was).
template <class Record, class Get>
void fill(Record& out, Get&& get) {
  // Starting from the caller's values rather than from an empty record means that a member which
  // the Get does not set keeps what the caller had in it.
  Record record = out;
  get(record);
  // Reached only when the Get did not throw, so this is the single write to the caller's record.
  out = record;
}

// A Get's sequence into the caller's places, all or nothing, each element
// as `place` makes it.
template <class T, class Place, class Make>
void deliver(const char* operation, const char* parameter, const std::vector<T>& values, Place* places,
             std::size_t capacity, std::size_t& length, Make&& place) {
  // Tested before the first write: with 5 values and room for 3 it throws, and both the places and
  // the length stay as they were. Exactly 5 places for 5 values are enough.
  if (values.size() > capacity) {
    throw zelk::out_of_range(std::string(operation) + ": " + parameter + " has room for " +
                                 std::to_string(capacity) + " elements, fewer than the " +
                                 std::to_string(values.size()) + " stored",
                             parameter);
  }
  // The length is set after the elements, so it counts elements that are already in place. With no
  // values nothing is written and the length becomes 0.
  std::transform(values.begin(), values.end(), places, place);
  length = values.size();
}

// For elements that are the same type in C and C++: the general form above with a plain copy as
// `place`.
template <class T>
void deliver(const char* operation, const char* parameter, const std::vector<T>& values, T* places,
             std::size_t capacity, std::size_t& length) {
  deliver(operation, parameter, values, places, capacity, length, [](const T& value) { return value; });
}

// An empty result sequence still gets a non-NULL pointer, so that a list can
// be handed back to an Update unchanged.
template <class T>
const T* first_of(const std::vector<T>& values) {
  // Static, so the pointer stays valid after the return, and shared by every empty sequence of the
  // same type. The length beside it is 0, so the element is there to be pointed at, not read as
  // data.
  static constexpr T kNone{};
  return values.empty() ? &kNone : values.data();
}

// Makes a C view of one record: plain values are copied, sequences are borrowed. The record must
// stay alive and unchanged for as long as the view is used.
zelk_trajectory_data view_of(const zelk::ZelkTrajectoryData& record) {
  static constexpr double kNoPoints = 0.0;
  // Zeroed first, so a member not assigned below does not hold an indeterminate value.
  zelk_trajectory_data item{};
  item.trajID = record.trajID;
  item.timeIntervalSecs = record.timeIntervalSecs;
  item.motionAxisMode = record.motionAxisMode;
  // The C record carries each flag as a number, so it is written as exactly 1 or 0.
  for (std::size_t a = 0; a < ZELK_MAXDOF; ++a) item.activeAxis[a] = record.activeAxis[a] ? 1 : 0;
  item.description = first_of(record.description);
  item.descriptionLength = record.description.size();
  // The points are laid out as one flat run, so axis a of point p is at p * ZELK_MAXDOF + a: with
  // 7 axes, axis 3 of point 2 is element 17. front() may not be called on an empty vector, hence
  // the separate case.
  item.trajPoints = record.trajPoints.empty() ? &kNoPoints : record.trajPoints.front().posData.data();
  // Counts points, not doubles: 10 points stand for 70 values behind trajPoints.
  item.trajPointsLength = record.trajPoints.size();
  return item;
}

// The cam counterpart, under the same borrowing rule. Both sequences can go through first_of
// because their element type is the same in the C view.
zelk_cam_data view_of(const zelk::ZelkCamData& record) {
  zelk_cam_data item{};
  item.camID = record.camID;
  item.posIntervalm = record.posIntervalm;
  item.accelFactor = record.accelFactor;
  item.velFactor = record.velFactor;
  item.description = first_of(record.description);
  item.descriptionLength = record.description.size();
  item.camPoints = first_of(record.camPoints);
  item.camPointsLength = record.camPoints.size();
  return item;
}

// Turns what a Get returned into a list for the caller. The views are made while the records are
// still in the incoming vector and stay right after the move, since the elements do not change
// address.
template <class List, class Record>
List* make_list(std::vector<Record>&& records) {
  // Held by a unique_ptr until the end, so that a push_back or reserve that throws frees the
  // half-built list.
  auto list = std::make_unique<List>();
  list->items.reserve(records.size());
  for (const Record& record : records) list->items.push_back(view_of(record));
  list->records = std::move(records);  // moving a vector keeps its elements where they are
  // From here on the caller owns the list and must give it to the matching free function.
  return list.release();
}

// A list's elements of one kind (`part`, its items by default) for the caller.
template <class List, class Item>
std::int32_t list_items(const char* operation, const List* list, const Item** items, std::size_t* count,
                        const char* items_name = "items", std::vector<Item> List::*part = &List::items) {
  // Hands out a pointer into the list, not a copy, so the caller must not free it and must not use
  // it after freeing the list. For a list without elements the count is 0 and the pointer may be
  // NULL.
  return guarded(operation, [&] {
    // All three pointers are checked before either output is written, so a refused call changes
    // neither.
    const List& l = needed(operation, "list", list);
    auto& items_out = needed(operation, items_name, items);
    auto& count_out = needed(operation, "count", count);
    // The member pointer chooses the vector: `items` for most callers, `skipped` for the second
    // sequence of a check list.
    items_out = (l.*part).data();
    count_out = (l.*part).size();
  });
}

// The held trajectories in parts: each copy's fields and description, with
// its points from `points_of`.
template <class Points, class PointsOf>
std::span<const zelk::detail::TrajectoryParts<Points>> trajectory_parts(
    const HeldRecords<zelk::ZelkTrajectoryData>& held,
    std::array<zelk::detail::TrajectoryParts<Points>, zelk::detail::kMaxTables>& parts,
    PointsOf&& points_of) {
  // Each part only points at the held copy and at the caller's description, so `held`, `parts` and
  // the caller's memory must all outlast the operation. held.size() must not exceed kMaxTables,
  // the extent of `parts`.
  for (std::size_t i = 0; i < held.size(); ++i) {
    const zelk_trajectory_data& record = held.record(i);
    parts[i] = {&held.fields(i), record.description, record.descriptionLength, points_of(i, record)};
  }
  // Covers only the parts just filled; the rest of the fixed array stays out of the operation's
  // sight.
  return {parts.data(), held.size()};
}

// Shared by both trajectory tables: `table` selects the layout and supplies the operation name
// used in errors. The count travels beside the records, unadjusted, so that the operation itself
// can refuse one that does not fit.
std::int32_t update_trajectories(const facade::TableOperations& table, std::uint8_t* image,
                                 std::size_t length, std::int32_t count, const zelk_trajectory_data* records,
                                 std::size_t records_length) {
  return guarded(table.update, [&] {
    const auto buffer = needed(table.update, kImageParameter, image, length);
    const HeldRecords<zelk::ZelkTrajectoryData> held(
        counted(table.update, "trajectoryData", records, records_length, count), count);
    // A fixed array on the stack, so building the parts needs no allocation. It lives until the
    // operation returns, which the span over it relies on.
    std::array<zelk::detail::TrajectoryParts<zelk::detail::FlatPoints>, zelk::detail::kMaxTables> parts{};
    facade::update_trajectories(
        table, buffer, count,
        trajectory_parts(held, parts, [](std::size_t, const zelk_trajectory_data& record) {
          // The points are passed as the caller's own flat run together with a number of points;
          // they are read in place, not copied here.
          return zelk::detail::FlatPoints{record.trajPoints, record.trajPointsLength};
        }));
  });
}

// The caller's function as the Update's source of rows.
struct CallerRows {
  // Called through fill_rows whenever the operation wants a run of points.
  zelk_trajectory_rows_fn rows;
  // Passed back to the caller's function as it was given; nothing here looks inside it.
  void* context;
};

// Adapts the caller's C function to the callback form that RowPoints takes. `source` must be the
// CallerRows set up in update_trajectories_by_rows, since the cast back is unchecked.
void fill_rows(const void* source, std::size_t trajectory, std::size_t first, std::size_t points,
               double* values) {
  const auto& caller = *static_cast<const CallerRows*>(source);
  caller.rows(caller.context, trajectory, first, points, values);
}

// Like update_trajectories, but the points are asked for piece by piece through `rows`, so the
// caller need not hold a whole trajectory in memory. Only trajPointsLength of each record says how
// many there are.
std::int32_t update_trajectories_by_rows(const facade::TableOperations& table, std::uint8_t* image,
                                         std::size_t length, std::int32_t count,
                                         const zelk_trajectory_data* records, std::size_t records_length,
                                         zelk_trajectory_rows_fn rows, void* context) {
  return guarded(table.update, [&] {
    const auto buffer = needed(table.update, kImageParameter, image, length);
    const auto sequence = counted(table.update, "trajectoryData", records, records_length, count);
    // A function pointer does not convert to an object pointer, so the test is made here and only
    // the refusal goes through require_present, which gives it the same form as the others.
    if (rows == nullptr) require_present(table.update, "rows", nullptr);
    // `rows` may change any record of the caller's between its calls: the
    // Update reads only these copies, taken before the first call, and their
    // trajPoints not at all.
    const HeldRecords<zelk::ZelkTrajectoryData> held(sequence, count);
    // Lives on this stack frame, and the row sources hold its address; that is enough because the
    // operation is finished with them when it returns.
    const CallerRows caller{rows, context};
    // One object shared by the row sources of all trajectories in this call, so it must be
    // declared outside the lambda that makes them.
    zelk::detail::PassRows pass;
    std::array<zelk::detail::TrajectoryParts<zelk::detail::RowPoints>, zelk::detail::kMaxTables> parts{};
    facade::update_trajectories(
        table, buffer, count,
        trajectory_parts(held, parts, [&](std::size_t i, const zelk_trajectory_data& record) {
          // The caller's function is told the trajectory by its position i in the sequence, not by
          // its trajID: the first record is 0 whatever its ID.
          return zelk::detail::RowPoints{{&fill_rows, &caller}, i, record.trajPointsLength, &pass};
        }));
  });
}

// The list is stored through `list` as the last step, so a failure leaves the caller's pointer as
// it was. A list that the pointer already held is overwritten, not freed.
std::int32_t get_trajectories(const facade::TableOperations& table, const std::uint8_t* image,
                              std::size_t length, zelk_trajectory_list** list) {
  return guarded(table.get, [&] {
    const auto buffer = needed(table.get, kImageParameter, image, length);
    auto& out = needed(table.get, "trajectoryData", list);
    std::vector<zelk::ZelkTrajectoryData> records;
    facade::get_trajectories(table, buffer, records);
    out = make_list<zelk_trajectory_list>(std::move(records));
  });
}

// The cam counterpart of update_trajectories: copies of the fields are held, while descriptions
// and cam points are passed on as pointers to the caller's memory.
std::int32_t update_cams(const facade::TableOperations& table, std::uint8_t* image, std::size_t length,
                         std::int32_t count, const zelk_cam_data* records, std::size_t records_length) {
  return guarded(table.update, [&] {
    const auto buffer = needed(table.update, kImageParameter, image, length);
    const HeldRecords<zelk::ZelkCamData> held(
        counted(table.update, "camData", records, records_length, count), count);
    std::array<zelk::detail::CamParts, zelk::detail::kMaxTables> parts{};
    // Fills one part per held record, so held.size() must stay within kMaxTables; the span below
    // is cut to the same number.
    for (std::size_t i = 0; i < held.size(); ++i) {
      const zelk_cam_data& record = held.record(i);
      parts[i] = {&held.fields(i), record.description, record.descriptionLength, record.camPoints,
                  record.camPointsLength};
    }
    facade::update_cams(table, buffer, count,
                        std::span<const zelk::detail::CamParts>(parts.data(), held.size()));
  });
}

// Follows get_trajectories step by step, including that the caller's pointer is set only once the
// whole list exists.
std::int32_t get_cams(const facade::TableOperations& table, const std::uint8_t* image, std::size_t length,
                      zelk_cam_list** list) {
  return guarded(table.get, [&] {
    const auto buffer = needed(table.get, kImageParameter, image, length);
    auto& out = needed(table.get, "camData", list);
    std::vector<zelk::ZelkCamData> records;
    facade::get_cams(table, buffer, records);
    out = make_list<zelk_cam_list>(std::move(records));
  });
}

// An image of the check: absent when NULL and empty, otherwise as given (the
// check refuses a wrong length, an empty one included).
std::optional<std::span<const std::uint8_t>> check_input(const char* operation, const char* parameter,
                                                         const std::uint8_t* image, std::size_t length) {
  // NULL with length 0 means the image is absent. NULL with length 8 goes on to `needed` and is
  // refused, and a pointer with length 0 is an image that is present but empty.
  if (image == nullptr && length == 0) return std::nullopt;
  return needed(operation, parameter, image, length);
}

}  // namespace

extern "C" {

// Two decimal digits each for minor and patch, so a version 1.2.3 would read 10203 and later
// versions compare greater.
int32_t zelk_version(void) { return ZELK_VERSION; }

// The pointer belongs to the calling thread's record and holds until that thread's next failure,
// which may replace the text. The fallback goes first because, when it is set, the message is not
// that of the latest failure.
const char* zelk_last_error(void) {
  return last_error.fallback != nullptr ? last_error.fallback : last_error.message.c_str();
}

// Not reset by a success, so it is meaningful only after a call on the same thread returned a
// failure.
int32_t zelk_last_error_code(void) { return last_error.code; }

// An empty string, not NULL, when the failure concerns no single parameter or none has happened
// yet.
const char* zelk_last_error_parameter(void) { return last_error.parameter; }

// Severities are handed to C by a plain cast in zelk_check_configuration, so the numbers on both
// sides must be equal.
static_assert(static_cast<int>(zelk::CheckSeverity::error) == ZELK_SEVERITY_ERROR &&
              static_cast<int>(zelk::CheckSeverity::warning) == ZELK_SEVERITY_WARNING);
// Image kinds cross in both directions by cast: out in the findings of a check, and in through the
// kind given to zelk_find_field.
static_assert(static_cast<int>(zelk::ImageKind::user) == ZELK_IMAGE_USER &&
              static_cast<int>(zelk::ImageKind::factory) == ZELK_IMAGE_FACTORY &&
              static_cast<int>(zelk::ImageKind::trajectory) == ZELK_IMAGE_TRAJECTORY &&
              static_cast<int>(zelk::ImageKind::cam) == ZELK_IMAGE_CAM &&
              static_cast<int>(zelk::ImageKind::v113) == ZELK_IMAGE_V113);
// zelk_find_field returns the type as a cast number, so each C value must match its enumerator.
static_assert(static_cast<int>(zelk::FieldType::int32) == ZELK_FIELD_INT32 &&
              static_cast<int>(zelk::FieldType::float32) == ZELK_FIELD_FLOAT32 &&
              static_cast<int>(zelk::FieldType::float64) == ZELK_FIELD_FLOAT64 &&
              static_cast<int>(zelk::FieldType::bytes) == ZELK_FIELD_BYTES &&
              static_cast<int>(zelk::FieldType::int16) == ZELK_FIELD_INT16);
// A C caller can only learn these counts from the macros, for instance as the end of a loop over
// zelk_constant_at.
static_assert(ZELK_CONSTANT_COUNT == zelk::published_constants.size() &&
              ZELK_IMAGE_KIND_COUNT == zelk::image_kinds.size() &&
              ZELK_FIELD_TYPE_COUNT == zelk::field_types.size());

int32_t zelk_find_field(int32_t kind, const char* name, zelk_field* field) {
  constexpr const char* op = "zelk_find_field";
  return guarded(op, [&] {
    // Must come before the cast below: it makes sure that the number lies between the first and
    // the last image kind before it is used as an ImageKind.
    zelk::detail::require_within(op, "kind", "kind", kind, ZELK_IMAGE_USER, ZELK_IMAGE_V113);
    require_present(op, "name", name);
    auto& out = needed(op, "field", field);
    const zelk::Field found = zelk::find_field(static_cast<zelk::ImageKind>(kind), name);
    // Written only when the lookup has returned, so an unknown name leaves the caller's field
    // untouched.
    out = {found.offset, found.size, static_cast<int32_t>(found.type), found.interpreted ? 1 : 0};
  });
}

int32_t zelk_constant(const char* name, int32_t* value) {
  constexpr const char* op = "zelk_constant";
  return guarded(op, [&] {
    require_present(op, "name", name);
    // Building the view measures the text up to its NUL, so it must follow the check for NULL.
    const std::string_view wanted = name;
    auto& out = needed(op, "value", value);
    // A linear search by exact name. The first match ends the body, and with it the call, as a
    // success; running off the end is what leads to the throw.
    for (const zelk::PublishedConstant& constant : zelk::published_constants) {
      if (constant.name == wanted) {
        out = constant.value;
        return;
      }
    }
    throw zelk::out_of_range(
        std::string(op) + ": name " + zelk::quoted_text(wanted) + " is no constant of Vorn_Constants",
        "name");
  });
}

// Reports how the C records are laid out, so that code in another language can compare its own
// declaration with them. Both outputs are optional: without `member` only the size is given, and
// the index is then ignored.
int32_t zelk_record_layout(const char* record, size_t index, size_t* size, zelk_member_layout* member) {
  constexpr const char* op = "zelk_record_layout";
  return guarded(op, [&] {
    require_present(op, "record", record);
    const std::string_view wanted = record;
    const auto& layouts = zelk::detail::c_records::c_record_layouts;
    const auto* found = std::find_if(layouts.begin(), layouts.end(),
                                     [wanted](const auto& layout) { return layout.record == wanted; });
    if (found == layouts.end()) {
      throw zelk::out_of_range(
          std::string(op) + ": record " + zelk::quoted_text(wanted) + " is no record of the library",
          "record");
    }
    // The message names the last valid index: for a record of 4 fields, index 4 is refused as
    // exceeding 3.
    if (member != nullptr && index >= found->members.size()) {
      throw zelk::out_of_range(std::string(op) + ": index " + std::to_string(index) + " exceeds the " +
                                   std::to_string(found->members.size() - 1) + " of " + std::string(wanted) +
                                   "'s fields",
                               "index");
    }
    // Written after every check, so a refused index does not leave the size filled in on its own.
    if (size != nullptr) *size = found->size;
    if (member != nullptr) {
      // The name is handed out as a pointer into the layout table, not copied, so the caller must
      // not free it.
      const auto& m = found->members[index];
      *member = {m.name.data(), m.offset, m.size};
    }
  });
}

// Walks the constants by position, from 0 up to ZELK_CONSTANT_COUNT - 1, where zelk_constant looks
// one up by name.
int32_t zelk_constant_at(size_t index, const char** name, int32_t* value) {
  constexpr const char* op = "zelk_constant_at";
  return guarded(op, [&] {
    const char*& name_out = needed(op, "name", name);
    int32_t& value_out = needed(op, "value", value);
    // The index is unsigned, so this one comparison also refuses a negative number that a caller
    // converted to size_t.
    if (index >= zelk::published_constants.size()) {
      throw zelk::out_of_range(std::string(op) + ": index " + std::to_string(index) + " exceeds the " +
                                   std::to_string(zelk::published_constants.size() - 1) +
                                   " of the published constants",
                               "index");
    }
    // The names are string literals of the declaration, so they end in a NUL.
    name_out = zelk::published_constants[index].name.data();
    value_out = zelk::published_constants[index].value;
  });
}

int32_t zelk_update_system_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                    const zelk_sys_config* sysSettings) {
  constexpr const char* op = "UpdateSystemSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    const zelk_sys_config settings = needed(op, "sysSettings", sysSettings);  // read once
    zelk::ZelkSysConfig fields;
    // The address is not taken from `fields`: it goes to the operation as a span of its own, which
    // keeps the length the caller gave.
    from_c(settings, fields);
    // Views the local copy, cut to the array's extent so that a larger EIPAddressLength cannot
    // reach past it. A smaller length stays small, for the operation to judge.
    const std::span<const std::int32_t> address =
        std::span(settings.EIPAddress)
            .first(std::min<std::size_t>(settings.EIPAddressLength, ZELK_EIP_ADDRESS_ENTRIES));
    facade::update_system_settings(image, fields, address);
  });
}

int32_t zelk_get_system_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                 zelk_sys_config* sysSettings) {
  constexpr const char* op = "GetSystemSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    // Through fill, so the caller's record may lie inside the image and is written only if the
    // whole read succeeds.
    fill(needed(op, "sysSettings", sysSettings), [&](zelk_sys_config& record) {
      zelk::ZelkSysConfig got;
      facade::get_system_settings(image, got);
      to_c(got, record);
      // The address is an array in the C record and is copied apart from the fields that to_c
      // moves. The read must have left at least ZELK_EIP_ADDRESS_ENTRIES entries in it.
      std::copy_n(got.EIPAddress.begin(), ZELK_EIP_ADDRESS_ENTRIES, record.EIPAddress);
      // A Get reports the full number of entries, whatever length the record held before.
      record.EIPAddressLength = ZELK_EIP_ADDRESS_ENTRIES;
    });
  });
}

int32_t zelk_update_glidon_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                    const zelk_glidon_config* glidonSettings) {
  constexpr const char* op = "UpdateGlidonSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    zelk::ZelkGlidonConfig settings;
    from_c(needed(op, "glidonSettings", glidonSettings), settings);  // read once
    facade::update_glidon_settings(image, settings);
  });
}

int32_t zelk_get_glidon_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                 const uint8_t* VornFaConfig, size_t VornFaConfigLength,
                                 zelk_glidon_config* glidonSettings) {
  constexpr const char* op = "GetGlidonSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    // This Get reads two images, the user's and the factory's. The factory one is checked under
    // its own parameter name, so the last error tells which of them was NULL.
    const auto factory = needed(op, facade::kFactoryParameter, VornFaConfig, VornFaConfigLength);
    fill(needed(op, "glidonSettings", glidonSettings), [&](zelk_glidon_config& record) {
      zelk::ZelkGlidonConfig got;
      facade::get_glidon_settings(image, factory, got);
      to_c(got, record);
    });
  });
}

int32_t zelk_get_ext_vars(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                          const uint8_t* VornFaConfig, size_t VornFaConfigLength, zelk_ext_vars* extVars) {
  constexpr const char* op = "GetExtVars";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    const auto factory = needed(op, facade::kFactoryParameter, VornFaConfig, VornFaConfigLength);
    fill(needed(op, "extVars", extVars), [&](zelk_ext_vars& record) {
      zelk::ZelkExtVars got;
      facade::get_ext_vars(image, factory, got);
      to_c(got, record);
      // Both size arrays are copied whole, one entry per mover shape up to ZELK_MAXMOVERSHAPE, so
      // no length goes with them.
      std::copy_n(got.glidonSizeXm.begin(), ZELK_MAXMOVERSHAPE, record.glidonSizeXm);
      std::copy_n(got.glidonSizeYm.begin(), ZELK_MAXMOVERSHAPE, record.glidonSizeYm);
    });
  });
}

int32_t zelk_update_tavel_layout(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                 const zelk_tavel_layout_base* basicInfo,
                                 const zelk_tavel_grid_position* layoutInfo, size_t layoutInfoLength,
                                 const zelk_tavel_link_params* tavelLinkInfo, size_t tavelLinkInfoLength) {
  constexpr const char* op = "UpdateTavelLayout";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    // Read once: the count that decides what the sequences must hold is the
    // one the Update stores.
    zelk::ZelkTavelLayoutBase basic;
    from_c(needed(op, "basicInfo", basicInfo), basic);
    // Judged by the copied count, not by the caller's record, which could differ by now. Both
    // sequences may be NULL only when that count is 0 or below.
    const auto tiles = counted(op, "layoutInfo", layoutInfo, layoutInfoLength, basic.tavelCount);
    const auto links = counted(op, "tavelLinkInfo", tavelLinkInfo, tavelLinkInfoLength, basic.tavelCount);
    // Those of the tiles that the Update reads, as C++ records: none for a
    // count that it refuses or stores no tile for; a sequence shorter than
    // the count stays as short, so that the Update refuses it alike.
    const bool counted_tiles = basic.tavelCount > 0 && basic.tavelCount <= ZELK_MAXTILE;
    // For a count of 3, 5 given tiles are cut to 3 and 2 stay 2; for a count of 0, below 0 or
    // above ZELK_MAXTILE the answer is 0.
    const auto held = [&](std::size_t given) {
      return counted_tiles ? std::min(given, static_cast<std::size_t>(basic.tavelCount)) : 0;
    };
    // Sized for the largest count that `held` lets through, which is why the loop below needs no
    // bound of its own.
    std::array<zelk::ZelkTavelGridPosition, ZELK_MAXTILE> tile_fields{};
    for (std::size_t i = 0; i < held(tiles.size()); ++i) from_c(tiles[i], tile_fields[i]);
    // A link is moved into a C++ record as the Update reads it.
    const zelk::detail::user_image::TileLinks link_records(
        links.data(), links.size(), sizeof(zelk_tavel_link_params), [](const void* source, std::size_t i) {
          // The view carries no type, so this function casts the source back and converts one link
          // at a time. It captures nothing; the links are reached only through the pointer and
          // index it is given.
          zelk::ZelkTavelLinkParams link;
          from_c(static_cast<const zelk_tavel_link_params*>(source)[i], link);
          return link;
        });
    // The tiles are passed cut to what `held` allows, the links at the full length given. Both are
    // views of memory that lasts until this call returns.
    facade::update_tavel_layout(image, basic, std::span(tile_fields).first(held(tiles.size())), link_records);
  });
}

int32_t zelk_get_tavel_layout(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                              zelk_tavel_layout_base* basicInfo, zelk_tavel_grid_position* layoutInfo,
                              size_t layoutInfoCapacity, size_t* layoutInfoLength) {
  constexpr const char* op = "GetTavelLayout";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    zelk_tavel_layout_base& basic_out = needed(op, "basicInfo", basicInfo);
    const auto places = needed(op, "layoutInfo", layoutInfo, layoutInfoCapacity);
    auto& length_out = needed(op, "layoutInfoLength", layoutInfoLength);
    zelk::ZelkTavelLayoutBase basic;
    std::vector<zelk::ZelkTavelGridPosition> tiles;
    facade::get_tavel_layout(image, basic, tiles);
    // The tiles go out before the basic info because too little room is found here: the throw then
    // leaves basicInfo untouched as well.
    deliver(op, "layoutInfo", tiles, places.data(), places.size(), length_out,
            [](const zelk::ZelkTavelGridPosition& tile) {
              // Zeroed before the conversion, so the element copied to the caller has no
              // indeterminate member.
              zelk_tavel_grid_position place{};
              to_c(tile, place);
              return place;
            });
    // Begins as the caller's own record, as in fill, so a member that to_c does not set keeps its
    // value.
    zelk_tavel_layout_base basic_c = basic_out;
    to_c(basic, basic_c);
    basic_out = basic_c;
  });
}

int32_t zelk_finalize_user_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength, double tavelSize) {
  constexpr const char* op = "FinalizeUserSettings";
  return guarded(op, [&] {
    // Nothing but the image pointer is checked here; tavelSize reaches the operation as given, and
    // it is there that its value is judged.
    facade::finalize_user_settings(needed(op, kImageParameter, VornUserConfig, VornUserConfigLength),
                                   tavelSize);
  });
}

int32_t zelk_update_feedback_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                      const int32_t* feedbackAry, size_t feedbackAryLength) {
  constexpr const char* op = "UpdateFeedbackSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    // No count goes with this sequence, so its length is the only measure and NULL is refused even
    // for a length of 0.
    const std::span<const std::int32_t> codes = needed(op, "feedbackAry", feedbackAry, feedbackAryLength);
    facade::update_feedback_settings(image, codes);
  });
}

int32_t zelk_get_feedback_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                   int32_t* feedbackAry, size_t feedbackAryCapacity,
                                   size_t* feedbackAryLength) {
  constexpr const char* op = "GetFeedbackSettings";
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    const auto places = needed(op, "feedbackAry", feedbackAry, feedbackAryCapacity);
    auto& length_out = needed(op, "feedbackAryLength", feedbackAryLength);
    std::vector<std::int32_t> codes;
    facade::get_feedback_settings(image, codes);
    // The capacity counts elements, not bytes. If the stored codes do not fit, neither the array
    // nor its length is changed.
    deliver(op, "feedbackAry", codes, places.data(), places.size(), length_out);
  });
}

int32_t zelk_update_trajectory_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                        int32_t trajectoryCount, const zelk_trajectory_data* trajectoryData,
                                        size_t trajectoryDataLength) {
  // This function and its v113 twin differ only in the table they name; checks, conversion and
  // errors are shared.
  return update_trajectories(facade::kTrajectories, VornUserConfig, VornUserConfigLength, trajectoryCount,
                             trajectoryData, trajectoryDataLength);
}

int32_t zelk_update_trajectory_settings_v113(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                             int32_t trajectoryCount,
                                             const zelk_trajectory_data* trajectoryData,
                                             size_t trajectoryDataLength) {
  return update_trajectories(facade::kTrajectoriesV113, VornUserConfig, VornUserConfigLength, trajectoryCount,
                             trajectoryData, trajectoryDataLength);
}

int32_t zelk_update_trajectory_settings_rows(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                             int32_t trajectoryCount,
                                             const zelk_trajectory_data* trajectoryData,
                                             size_t trajectoryDataLength, zelk_trajectory_rows_fn rows,
                                             void* context) {
  // The trajPoints of the records may be left unset here, since the points come from `rows`;
  // trajPointsLength must still be right.
  return update_trajectories_by_rows(facade::kTrajectories, VornUserConfig, VornUserConfigLength,
                                     trajectoryCount, trajectoryData, trajectoryDataLength, rows, context);
}

int32_t zelk_update_trajectory_settings_rows_v113(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                                  int32_t trajectoryCount,
                                                  const zelk_trajectory_data* trajectoryData,
                                                  size_t trajectoryDataLength, zelk_trajectory_rows_fn rows,
                                                  void* context) {
  return update_trajectories_by_rows(facade::kTrajectoriesV113, VornUserConfig, VornUserConfigLength,
                                     trajectoryCount, trajectoryData, trajectoryDataLength, rows, context);
}

int32_t zelk_update_trajectory_axes(uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                    const zelk_trajectory_data* trajectory, const double* const axisValues[],
                                    size_t pointCount) {
  constexpr const char* op = facade::kUpdateAxes;
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    // Read once: the description checked here is the one the Update stores.
    const zelk_trajectory_data record = needed(op, "trajectory", trajectory);
    // The description is checked on its own because it is passed on as a raw pointer and length,
    // apart from the fields that from_c moves.
    zelk::detail::require_present_as(op, "trajectory", "trajectory.description", record.description);
    zelk::ZelkTrajectoryData fields;
    from_c(record, fields);
    require_present(op, "axisValues", axisValues);
    // A count above the pool is refused before any array is looked at, so
    // no view is longer than what the Update may read.
    const std::size_t viewed = std::min(pointCount, zelk::detail::kAcceptedTrajectoryPoints);
    std::array<std::span<const double>, ZELK_MAXDOF> axes{};
    // Reads ZELK_MAXDOF entries of axisValues, so the caller's array must have that many even when
    // few axes are used. A NULL entry leaves an empty span, which stands for an axis without
    // values.
    for (std::size_t a = 0; a < axes.size(); ++a) {
      if (axisValues[a] != nullptr) axes[a] = {axisValues[a], viewed};
    }
    // Gets the caller's pointCount, not the capped one, so that a count that is too large is
    // refused instead of being quietly shortened.
    facade::update_trajectory_axes(image, fields, record.description, record.descriptionLength, axes,
                                   pointCount);
  });
}

int32_t zelk_get_trajectory_axes(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                 int32_t trajectory, double* const axisValues[], size_t axisValuesCapacity,
                                 size_t* pointCount) {
  constexpr const char* op = facade::kGetAxes;
  return guarded(op, [&] {
    const auto image = needed(op, kImageParameter, VornUserConfig, VornUserConfigLength);
    require_present(op, "axisValues", axisValues);
    auto& count_out = needed(op, "pointCount", pointCount);
    // No trajectory has more points than the pool has values, so room beyond
    // them is never written and not looked at.
    const std::size_t room = std::min(axisValuesCapacity, zelk::detail::kAcceptedTrajectoryPoints);
    std::array<std::span<double>, ZELK_MAXDOF> axes{};
    // As in the update, all ZELK_MAXDOF entries are looked at, and a NULL one asks for no values
    // of that axis.
    for (std::size_t a = 0; a < axes.size(); ++a) {
      if (axisValues[a] != nullptr) axes[a] = {axisValues[a], room};
    }
    // The assignment follows the read, so a failure leaves the caller's count alone.
    count_out = facade::get_trajectory_axes(image, trajectory, axes);
  });
}

int32_t zelk_get_trajectory_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                     zelk_trajectory_list** trajectoryData) {
  return get_trajectories(facade::kTrajectories, VornUserConfig, VornUserConfigLength, trajectoryData);
}

int32_t zelk_get_trajectory_settings_v113(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                          zelk_trajectory_list** trajectoryData) {
  return get_trajectories(facade::kTrajectoriesV113, VornUserConfig, VornUserConfigLength, trajectoryData);
}

int32_t zelk_trajectory_list_items(const zelk_trajectory_list* list, const zelk_trajectory_data** items,
                                   size_t* count) {
  return list_items("zelk_trajectory_list_items", list, items, count);
}

// Frees the records and the views together, so pointers from zelk_trajectory_list_items end here.
// NULL is allowed, as delete ignores it.
void zelk_trajectory_list_free(zelk_trajectory_list* list) { delete list; }

int32_t zelk_update_cam_settings(uint8_t* VornUserConfig, size_t VornUserConfigLength, int32_t camCount,
                                 const zelk_cam_data* camData, size_t camDataLength) {
  return update_cams(facade::kCams, VornUserConfig, VornUserConfigLength, camCount, camData, camDataLength);
}

int32_t zelk_update_cam_settings_v113(uint8_t* VornUserConfig, size_t VornUserConfigLength, int32_t camCount,
                                      const zelk_cam_data* camData, size_t camDataLength) {
  return update_cams(facade::kCamsV113, VornUserConfig, VornUserConfigLength, camCount, camData,
                     camDataLength);
}

int32_t zelk_get_cam_settings(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                              zelk_cam_list** camData) {
  return get_cams(facade::kCams, VornUserConfig, VornUserConfigLength, camData);
}

int32_t zelk_get_cam_settings_v113(const uint8_t* VornUserConfig, size_t VornUserConfigLength,
                                   zelk_cam_list** camData) {
  return get_cams(facade::kCamsV113, VornUserConfig, VornUserConfigLength, camData);
}

int32_t zelk_cam_list_items(const zelk_cam_list* list, const zelk_cam_data** items, size_t* count) {
  return list_items("zelk_cam_list_items", list, items, count);
}

// Ends the life of the items and of the descriptions and cam points behind them; NULL does
// nothing.
void zelk_cam_list_free(zelk_cam_list* list) { delete list; }

int32_t zelk_initialize_library(const uint16_t* path, size_t pathLength) {
  return guarded("InitializeLibrary", [&] {
    if (path == nullptr) {
      // The cast chooses the overload that takes a pointer, so a missing path reaches the C++
      // function as NULL and is answered there, not here.
      zelk::Logic::InitializeLibrary(static_cast<const char16_t*>(nullptr));
      return;
    }
    // The loader reads the path up to its first U+0000, and so does this
    // copy (keeping that U+0000): no unit after it is read, however long
    // pathLength says the text is.
    std::u16string text;
    for (std::size_t i = 0; i < pathLength; ++i) {
      // Converted unit by unit because uint16_t and char16_t are distinct types, and reading one
      // array through a pointer to the other is not allowed.
      text.push_back(static_cast<char16_t>(path[i]));
      // Tested after the unit was added, so the U+0000 is kept: for the units a, b, 0, c with a
      // pathLength of 4, the text has 3 units.
      if (path[i] == 0) break;
    }
    // The view is made from the string and its size, so a U+0000 kept at the end is part of what
    // is passed.
    zelk::Logic::InitializeLibrary(std::u16string_view(text));
  });
}

int32_t zelk_check_configuration(const uint8_t* user, size_t userLength, const uint8_t* factory,
                                 size_t factoryLength, const uint8_t* trajectory, size_t trajectoryLength,
                                 const uint8_t* cam, size_t camLength, const uint8_t* v113, size_t v113Length,
                                 zelk_check_list** findings) {
  constexpr const char* op = "zelk_check_configuration";
  return guarded(op, [&] {
    // Checked before the images, so no check is run when there is nowhere to put its result.
    auto& out = needed(op, "findings", findings);
    zelk::MachineImages images;
    images.user = check_input(op, "user", user, userLength);
    images.factory = check_input(op, "factory", factory, factoryLength);
    images.trajectory = check_input(op, "trajectory", trajectory, trajectoryLength);
    images.cam = check_input(op, "cam", cam, camLength);
    images.v113 = check_input(op, "v113", v113, v113Length);
    auto list = std::make_unique<zelk_check_list>();
    // The result must be in the list before any view is made: a short std::string keeps its
    // characters inside the object, so moving it afterwards would leave the pointers behind.
    list->result = zelk::check_configuration(images);
    // The views point into the result, which the list keeps where it is.
    for (const zelk::CheckFinding& f : list->result.findings) {
      // The id is split into a flag and a value, because an ID of 0 is possible: no id gives 0 and
      // 0, an id of 0 gives 1 and 0. The order of the values must follow the members of
      // zelk_finding.
      list->items.push_back({f.rule.data(), static_cast<int32_t>(f.severity),
                             static_cast<int32_t>(f.place.image), f.place.field.c_str(), f.place.entry,
                             f.place.id.has_value() ? 1 : 0, f.place.id.value_or(0), f.message.c_str()});
    }
    // Checks that were not run are listed apart from the findings, each with its reason, so that
    // an empty list of findings is not mistaken for a full check.
    for (const zelk::SkippedCheck& k : list->result.skipped) {
      list->skipped.push_back({k.rule.data(), static_cast<int32_t>(k.image), k.reason.c_str()});
    }
    // The last step, so the caller's pointer changes only when the list is complete. Until then
    // the unique_ptr would free it.
    out = list.release();
  });
}

int32_t zelk_check_list_items(const zelk_check_list* list, const zelk_finding** items, size_t* count) {
  return list_items("zelk_check_list_items", list, items, count);
}

int32_t zelk_check_list_skipped(const zelk_check_list* list, const zelk_skipped_check** skipped,
                                size_t* count) {
  // Names the second vector explicitly, along with the parameter name that an error should report
  // for it.
  return list_items("zelk_check_list_skipped", list, skipped, count, "skipped", &zelk_check_list::skipped);
}

int32_t zelk_check_list_related(const zelk_check_list* list, size_t index, const int32_t** entries,
                                size_t* count) {
  constexpr const char* op = "zelk_check_list_related";
  return guarded(op, [&] {
    const zelk_check_list& l = needed(op, "list", list);
    auto& entries_out = needed(op, "entries", entries);
    auto& count_out = needed(op, "count", count);
    const std::vector<zelk::CheckFinding>& findings = l.result.findings;
    // With 3 findings the range is 0 to 2. With none the upper bound is -1, so every index is
    // refused, 0 included.
    zelk::detail::require_within(op, "index", "index", index, 0,
                                 static_cast<std::int64_t>(findings.size()) - 1);
    // The items were built in the order of the findings, so an index into zelk_check_list_items
    // names the same finding here.
    const std::vector<std::int32_t>& related = findings[index].place.related;
    // Points into the list and lasts as long as it does. A finding without related entries gives a
    // count of 0, and the pointer may then be NULL.
    entries_out = related.data();
    count_out = related.size();
  });
}

// Frees the findings, the skipped checks and the texts and related entries they point to; NULL
// does nothing.
void zelk_check_list_free(zelk_check_list* list) { delete list; }

}  // extern "C"
