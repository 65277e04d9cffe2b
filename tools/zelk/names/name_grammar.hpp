// The grammar of names: name[index]... separated by dots, where an index is
// a position or, for a table entry, id=N; and the patterns that `fields`
// matches names with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

struct Index {
  bool by_id = false;
  std::int64_t value = 0;
};

struct Segment {
  std::string name;
  std::vector<Index> indices;
};

// The segments of `text`, or none for a text that is no name.
std::optional<std::vector<Segment>> segments_of(std::string_view text);
// "[3]" or "[id=7]".
std::string index_text(const Index& index);
// A name with each index as [i], for finding the nearest known name.
std::string generic_name(std::string_view name);
// The generic name again with the indices that `typed` gave, in order.
std::string with_indices(std::string generic, std::string_view typed);
// Why the first index of `name` that is none is not one.
std::string bad_index(std::string_view name);
// Where NAME=VALUE divides: the first '=' outside brackets ([id=7] is part
// of the name); npos for none.
std::size_t assignment_sign(std::string_view assignment);
// The name of a table entry's place: "trajectories[id=7]".
std::string entry_place(const char* section, std::int32_t id);

// '*' matches any run of characters and '?' any one; brackets are literal,
// as in the field names.
bool name_matches(std::string_view pattern, std::string_view name);

}  // namespace zelk::cli
