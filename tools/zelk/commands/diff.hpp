// `zelk diff`: the differences between two images of one kind.
//
// Fields are compared by their layout names, and every place is printed in a
// form that `get` takes. A motion table is compared by its entries, matched
// by id (the k-th entry of an id with the k-th of that id on the other side):
// each field of the record, and each stored value of each point, as
// trajectories[id=7].trajPoints[1033][2]; an entry or a value that one side
// holds and the other does not shows as absent there. Then every other byte
// of the image that differs (run starts, descriptors beyond the count, pool
// values that no entry holds, stretches that no operation interprets) by its
// layout name. The text is written as it is found, in bounded memory.
#pragma once

#include <string>

namespace zelk::cli {

struct DiffOptions {
  bool json = false;   // the differences as JSON, numbers as numbers, places as paths
  bool stat = false;   // a count per block and entry instead of each difference
  bool quiet = false;  // nothing printed; only the exit status
};

// 0 when the images are equal, 1 when they differ; every failure is an Error.
int diff(const std::string& a, const std::string& b, const DiffOptions& options);

}  // namespace zelk::cli
