// Names of the places of an image, as `get`, `set`, `fields` and `diff` take
// and print them. Two kinds of name reach the same values:
//
//   layout names, the field catalogue's: glidon_count, glidon_init_x[3],
//     tavel_link[3].config_words[127], traj_desc[1].time_interval,
//     point_pool[4][9] (in a v1.13 image traj_block.… and cam_block.…);
//   document names, the keys of the image's document (document_names.hpp).
//
// A layout name reads and writes those bytes and no others. A document name
// reads what the dump holds there, and `set` changes it as an edited dump
// would.
#pragma once

#include <string>
#include <vector>

#include "files.hpp"

namespace zelk::cli {

// The value at `name`, as `get` prints it, or (`json`) as JSON, a non-finite
// number as a string as documents hold it.
std::string value_at(const Image& image, const std::string& name, bool json = false);

// NAME=VALUE assignments, in order, on `image`: first every layout name,
// then every document name. All or nothing: an Error leaves `image` as it
// was.
void assign(Image& image, const std::vector<std::string>& assignments);

}  // namespace zelk::cli
