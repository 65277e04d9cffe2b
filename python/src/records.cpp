/*
 * Moves record fields between Python objects and their C++ values, and describes the declared
 * records to Python. Going in, a field_in overload is chosen by the field's type tag, and Held
 * keeps alive the memory that the resulting pointers refer to. Going out, a field_out overload is
 * chosen by the C++ type, and arrays take over the vector they show. The registry behind
 * record_class is indexed in the order of declared_records and must be filled by register_classes
 * before records are checked or made. declaration depends on that same order to pair each field
 * with its spelling and default.
 */
#include "records.hpp"

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace zelk::python {

namespace {

// One slot per declared record, at the same index as in declared_records. A slot's type is a null
// object until register_classes has run.
std::array<RecordClass, declared_records.size()>& classes() {
  static auto* registry = new std::array<RecordClass, declared_records.size()>;  // never destroyed
  return *registry;
}

// The values a sequence of points or values may hold: a trajectory longer
// than the whole pool could not be stored on even one axis, and a cam's
// length is stored as an int32 point_count.
constexpr Extent kPoints{RecordExtents::MAXDOF,
                         std::size_t{RecordExtents::MAXTRAJBUF} * RecordExtents::MAXTRAJLEN,
                         "values of point_pool"};
constexpr Extent kValues{0, std::numeric_limits<std::int32_t>::max(), "values that point_count can hold"};

// `out` is a bare pointer, so the owner goes into `held`, which has to live as long as the pointer
// is used. `length` is written without a null test.
void take_doubles(const Doubles& values, Held& held, const double*& out, std::size_t* length) {
  held.arrays.push_back(values.owner);
  out = values.data;
  *length = values.rows;
}

}  // namespace

// An index past the declared records throws std::out_of_range from at().
RecordClass& record_class(std::size_t index) { return classes().at(index); }

// Sets the pointer and row count from the owner, under the limits for points or, for any other
// type, those for plain values. Unlike take_doubles it stores no reference, so the caller must
// keep `owner` alive while using `out`.
void settle_doubles(const Where& where, RecordFieldType type, const py::object& owner, const double*& out,
                    std::size_t* length) {
  const Doubles values = doubles_settled(where, owner, type == RecordFieldType::points ? kPoints : kValues);
  out = values.data;
  *length = values.rows;
}

void require_record(const Where& where, py::handle record, std::size_t index) {
  const py::object& type = record_class(index).type;
  // Comparing type pointers settles the common case without running Python code. Subclasses are
  // accepted further down by the isinstance test, whose own exception, if it raises one, is passed
  // on.
  if (static_cast<void*>(Py_TYPE(record.ptr())) == static_cast<void*>(type.ptr())) return;
  if (record.is_none()) raise_missing(where);
  const int is = PyObject_IsInstance(record.ptr(), type.ptr());
  if (is < 0) throw py::error_already_set();
  if (is == 0) {
    raise_type_error(where,
                     "is " + type_name(record) + ", not a " + std::string(declared_records.at(index).python));
  }
}

// Calls tp_new directly, so __init__ does not run and whatever it would set is missing; the caller
// has to give the record its fields through set_field. record_to_fill calls the class instead and
// gets an initialised record.
py::object new_record(std::size_t index) {
  // NOLINTNEXTLINE(*-reinterpret-cast): a class is a type object
  auto* cls = reinterpret_cast<PyTypeObject*>(record_class(index).type.ptr());
  const py::tuple no_arguments;
  PyObject* record = cls->tp_new(cls, no_arguments.ptr(), nullptr);
  if (record == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(record);
}

// Goes through the ordinary attribute protocol, so a setter may run Python code here, and its
// exception reaches the caller as it is.
void set_field(py::handle record, const py::str& name, py::handle value) {
  if (PyObject_SetAttr(record.ptr(), name.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

// A property getter may run here and change other objects, so nothing borrowed from the caller's
// lists should be relied on across this call.
py::object field_of(py::handle record, const py::str& name) {
  PyObject* value = PyObject_GetAttr(record.ptr(), name.ptr());
  if (value == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(value);
}

// None gives a fresh record built by the class; otherwise the result is a new reference to the
// caller's own object, so filling it changes what the caller holds.
py::object record_to_fill(const Where& where, py::handle given, std::size_t index) {
  if (given.is_none()) return record_class(index).type();
  require_record(where, given, index);
  return py::reinterpret_borrow<py::object>(given);
}

// ---------------------------------------------------------------------------
// In.

void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::int32>,
              py::handle value, std::int32_t& out, std::size_t* /*length*/, Held& /*held*/) {
  // Scalars are copied by value, so this overload and the two after it use neither `length` nor
  // `held`.
  out = to_int32(where, value);
}

void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::float64>,
              py::handle value, double& out, std::size_t* /*length*/, Held& /*held*/) {
  out = to_double(where, value);
}

void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::boolean>,
              py::handle value, std::uint8_t& out, std::size_t* /*length*/, Held& /*held*/) {
  out = to_flag(where, value);
}

void field_in(const Where& where, const RecordField& field, field_type_tag<RecordFieldType::bytes>,
              py::handle value, const std::uint8_t*& out, std::size_t* length, Held& held) {
  // Only the field's bytes are stored; the rest of a longer description is cut.
  const std::size_t keep = field.extent == 0 ? std::numeric_limits<std::size_t>::max() : field.extent;
  // The Bytes object is built inside `held` because `out` points at its data after this function
  // has returned.
  const Bytes& bytes = held.descriptions.emplace_back(where, value, keep);
  out = bytes.data();
  *length = bytes.size();
}

void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::points>,
              py::handle value, const double*& out, std::size_t* length, Held& held) {
  take_doubles(doubles_in(where, value, kPoints), held, out, length);
}

void field_in(const Where& where, const RecordField& /*field*/, field_type_tag<RecordFieldType::float64_list>,
              py::handle value, const double*& out, std::size_t* length, Held& held) {
  take_doubles(doubles_in(where, value, kValues), held, out, length);
}

void int32s_in(const Where& where, const RecordField& field, py::handle value, std::int32_t* out,
               std::size_t count) {
  // PyErr-style C strings need a terminating NUL, which a view does not promise, so the name is
  // copied into a string that lives through the call.
  const std::string name(field.name);
  int32_words_in(where, value, out, count, name.c_str());
}

void flags_in(const Where& where, const RecordField& field, py::handle value, std::uint8_t* out,
              std::size_t count) {
  if (value.is_none()) raise_missing(where);
  const Items flags = leading_items(where, value, count);
  // Extra flags are ignored, missing ones refused: with a count of 8, a list of 10 has its first 8
  // read, and a list of 5 raises. Here the sequence was read to its end, so length() is the
  // caller's true length.
  if (flags.size() < count) {
    raise_out_of_range(where, "holds " + std::to_string(flags.length()) + " flags, fewer than the " +
                                  std::to_string(count) + " of " + std::string(field.name));
  }
  // Flags are written as they are converted, so if one is refused, those before it are already in
  // `out`.
  for (std::size_t a = 0; a < count; ++a) out[a] = to_flag(element(where, a), flags[a]);
}

void int32_list_in(const Where& where, py::handle value, std::int32_t* out, std::size_t count,
                   std::size_t& length) {
  if (value.is_none()) raise_missing(where);
  // The library decides what fewer entries store; only those it reads are converted.
  const Items entries = leading_items(where, value, count);
  // Reports the caller's length, not the number converted: with a count of 4, a list of 6 gives 6
  // and its first 4 entries are stored, while a list of 2 gives 2 and leaves `out` untouched and
  // its entries unchecked. An iterator reports `count` at most.
  length = entries.length();
  if (entries.size() == count) {
    // Converting into a separate vector first means that a refused entry leaves `out` unchanged.
    const std::vector<std::int32_t> numbers = int32s(where, entries);
    std::copy(numbers.begin(), numbers.end(), out);
  }
}

// ---------------------------------------------------------------------------
// Out.

py::object field_out(std::int32_t value) { return py::int_(value); }
py::object field_out(double value) { return py::float_(value); }
py::object field_out(bool value) { return py::bool_(value); }

py::object field_out(std::vector<std::int32_t>&& values) {
  py::list list(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // PyList_SET_ITEM steals the reference that release() gives up; without release() the
    // temporary would drop it too.
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), py::int_(values[i]).release().ptr());
  }
  return list;
}

namespace {

// Values that a vector of the Get's result holds, as a float64 array that
// owns the vector: each record's arrays keep only that record's memory.
template <class Vector>
py::object array_owning(Vector& values, const double* first, const std::vector<py::ssize_t>& shape) {
  static constexpr double kNoValue = 0.0;
  // An empty vector may have a null data pointer, and a capsule cannot hold null. The array
  // therefore refers to a static value that is never read, since the shape has zero rows, and the
  // capsule's destructor does nothing.
  if (values.empty()) return array_over(&kNoValue, shape, py::capsule(&kNoValue, [](void*) {}));
  // Moving a vector hands over its buffer without relocating the elements, so `first`, taken by
  // the caller before the move, still points at them.
  auto owned = std::make_unique<std::remove_cvref_t<Vector>>(std::move(values));
  py::capsule owner(owned.get(),
                    [](void* pointer) { delete static_cast<std::remove_cvref_t<Vector>*>(pointer); });
  // Released only once the capsule exists: had creating it thrown, the unique_ptr would still have
  // freed the vector.
  owned.release();  // NOLINT(bugprone-unused-return-value): the capsule owns it now
  return array_over(first, shape, std::move(owner));
}

}  // namespace

py::object field_out(std::vector<double>&& values) {
  // Must be read before array_owning moves the vector away, after which `values` no longer holds
  // the data.
  const double* first = values.data();
  const auto size = static_cast<py::ssize_t>(values.size());
  return array_owning(values, first, {size});
}

py::object field_out(std::vector<std::uint8_t>&& bytes) {
  // NOLINTNEXTLINE(*-reinterpret-cast): bytes are chars to Python
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A point is MAXDOF doubles and nothing else, so the points of a vector are
// one run of doubles, as the C ABI hands them out too.
static_assert(sizeof(Zelk7DofData) == sizeof(double) * RecordExtents::MAXDOF &&
              std::is_standard_layout_v<Zelk7DofData>);

py::object field_out(std::vector<Zelk7DofData>&& points) {
  // front() on an empty vector is undefined, hence the null; array_owning ignores `first` in that
  // case.
  const double* first = points.empty() ? nullptr : points.front().posData.data();
  const auto rows = static_cast<py::ssize_t>(points.size());
  return array_owning(points, first, {rows, py::ssize_t{RecordExtents::MAXDOF}});
}

py::object int32s_out(const std::int32_t* values, std::size_t size) { return int32_array(values, size); }

py::object flags_out(const bool* flags, std::size_t size) {
  py::list list(size);
  for (std::size_t a = 0; a < size; ++a) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(a), py::bool_(flags[a]).release().ptr());
  }
  return list;
}

// ---------------------------------------------------------------------------
// The declaration.

namespace {

// The declaration's own spelling of each field's type, extent and transfer.
struct Spelling {
  // The views refer to string literals made by the preprocessor, so they stay valid for the life
  // of the process.
  std::string_view type, extent, transfer;
};

// One flat list over the fields of every record, in the order of records.def. The # operator keeps
// the text as written there, so an extent given by a constant's name stays a name, whereas
// RecordField::extent holds its number.
constexpr std::array kSpellings{
#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) \
  Spelling{#type, #extent, #transfer},
#include "zelk/records.def"
};

// The fields of a default-constructed record, as the Python objects a Get would give.
template <class Record>
std::vector<py::object> defaults_of() {
  std::vector<py::object> values;
  Record record{};
  for_each_member(record, [&](const RecordField& /*field*/, auto& value) {
    // The record is a local made just for this, so its members can be moved out; field_out takes
    // vectors only as rvalues.
    values.push_back(field_out(std::move(value)));
  });
  return values;
}

// Bridges a run-time index to a compile-time type: the result is empty for each Record except the
// one whose index matches.
template <class Record>
std::vector<py::object> defaults_at(std::size_t index) {
  return record_index<Record>() == index ? defaults_of<Record>() : std::vector<py::object>{};
}

std::vector<py::object> defaults(std::size_t index) {
  std::vector<py::object> found;
// Expands to one test per declared record; once a match has filled `found`, the remaining tests
// are skipped.
#define ZELK_RECORD(Record, CRecord, python, summary) \
  if (found.empty()) found = defaults_at<Record>(index);
#include "zelk/records.def"
  return found;
}

}  // namespace

py::tuple declaration() {
  py::list records;
  std::size_t spelled = 0;
  for (std::size_t r = 0; r < declared_records.size(); ++r) {
    const RecordInfo& info = declared_records[r];
    const std::vector<py::object> values = defaults(r);
    py::list fields;
    for (std::size_t f = 0; f < info.fields.size(); ++f) {
      const RecordField& field = info.fields[f];
      // `spelled` runs on across records and is not reset: if the first record has 3 fields, it
      // uses entries 0 to 2 and the second record starts at 3. Skipping a field without advancing
      // it would shift every later spelling.
      const Spelling& spelling = kSpellings.at(spelled++);
      fields.append(py::make_tuple(py::str(field.name.data(), field.name.size()),
                                   py::str(field.python.data(), field.python.size()),
                                   py::str(spelling.type.data(), spelling.type.size()), field.extent,
                                   py::str(spelling.extent.data(), spelling.extent.size()),
                                   py::str(spelling.transfer.data(), spelling.transfer.size()),
                                   py::str(field.stored.data(), field.stored.size()),
                                   py::str(field.summary.data(), field.summary.size()), values.at(f)));
    }
    records.append(py::make_tuple(py::str(info.name.data(), info.name.size()),
                                  py::str(info.c_name.data(), info.c_name.size()),
                                  py::str(info.python.data(), info.python.size()),
                                  py::str(info.summary.data(), info.summary.size()), py::tuple(fields)));
  }
  return py::tuple(records);
}

void register_classes(const py::sequence& given) {
  // Checked before any slot is touched, so a wrong count leaves the earlier registration intact.
  // Only the number is tested; the order is the caller's duty.
  if (static_cast<std::size_t>(py::len(given)) != declared_records.size()) {
    throw py::value_error("register_classes: one class per declared record, in declared order");
  }
  for (std::size_t r = 0; r < declared_records.size(); ++r) {
    RecordClass& cls = classes().at(r);
    cls.type = given[r];
    // Without this, registering again would append a second set of names behind the first, and the
    // positions would no longer match the fields.
    cls.attributes.clear();
    for (const RecordField& field : declared_records[r].fields) {
      const std::string python(field.python);
      // Interned names let attribute lookups usually match by pointer. The registry holds a
      // reference to each, so a borrowed pointer to one stays valid until the classes are
      // registered again.
      cls.attributes.push_back(py::reinterpret_steal<py::str>(PyUnicode_InternFromString(python.c_str())));
    }
  }
}

}  // namespace zelk::python
