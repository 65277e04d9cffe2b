// Values of layout fields typed on the command line, as `set` takes them.
#pragma once

#include <string>
#include <zelk/fields.hpp>

namespace zelk::cli {

// The value that `text` gives the field: a whole number for an int32, a
// number or NaN, Infinity or -Infinity for a float (a float32 narrowed by the
// rule that a document's float32 values follow, so that a value is stored
// alike by either name of its field, or refused alike), and a JSON string
// whose characters U+0000 to U+00FF are the bytes for bytes. An Error names
// the assignment, the field and what it takes.
FieldValue parse_field_value(const Field& field, const std::string& text);

}  // namespace zelk::cli
