// Names of the places of an image, as `get`, `set`, `fields` and `diff` take
// and print them. Two kinds of name reach the same values:
//
//   layout names, the field catalogue's: glidon_count, glidon_init_x[3],
//     tavel_link[3].config_words[127], traj_desc[1].time_interval,
//     point_pool[4][9] (in a v1.13 image traj_block.… and cam_block.…);
//   document names, the keys of the image's document: GlidonCount (a field
//     of the user image's single records, also as sysSettings.EIPAddress[2]),
//     layoutInfo[3].ZoneXID, tavelLinkInfo[0].data[127], feedbackAry[1],
//     trajectories[1].trajID, trajectories[id=7].trajPoints[1033][2],
//     cams[id=4].camPoints[5] (an entry by its position, or by its id).
//
// A layout name reads and writes those bytes and no others. A document name
// reads what the dump holds there, and `set` changes it as an edited dump
// would: the record's block is stored again through its Update, as `build
// --base` stores it.
#pragma once

#include <string>
#include <vector>

#include "files.hpp"

namespace zelk::cli {

// The value at `name`, as `get` prints it.
std::string value_at(const Image& image, const std::string& name);

// NAME=VALUE assignments, in order, on `image`: first every layout name,
// then every document name. All or nothing: an Error leaves `image` as it
// was.
void assign(Image& image, const std::vector<std::string>& assignments);

// The document names whose values a layout field stores, for `fields`; ""
// for a field that no record holds one to one (a pool value, a derived
// zone id).
std::string document_name_of(ImageKind kind, const std::string& layout_name);

// The name of a table entry's place: "trajectories[id=7]".
std::string entry_place(const char* section, std::int32_t id);

}  // namespace zelk::cli
