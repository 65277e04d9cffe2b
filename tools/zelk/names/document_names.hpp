// Places of an image by document name: the keys of the image's document,
// GlidonCount (a field of the user image's single records, also as
// sysSettings.EIPAddress[2]), layoutInfo[3].ZoneXID, tavelLinkInfo[0].data[127],
// feedbackAry[1], trajectories[1].trajID, trajectories[id=7].trajPoints[1033][2],
// cams[id=4].camPoints[5] (an entry by its position, or by its id).
//
// A document name reads what the dump holds there, and a change is stored as
// an edited dump would be: the record's block is stored again through its
// Update, as `build --base` stores it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files.hpp"

namespace zelk::cli {

// The value at document name `name`, as JSON (`json`: a non-finite number as
// a string, as documents hold it) or as `get` prints it (NaN and the
// infinities without quotes); none if `name` is no document name of the
// image. Raises an Error for a document name whose index names no entry.
std::optional<std::string> document_value(const Image& image, const std::string& name, bool json);

// Stores `value` (JSON, as `get` prints it) at document name `name` of
// `image`, whose text `assignment` messages show; false if `name` is no
// document name of the image. Either stores the whole change or raises.
bool set_document_value(Image& image, const std::string& assignment, const std::string& name,
                        const std::string& value);

// Every document name of the kind with each index as [i], for suggestions.
std::vector<std::string> document_generic_names(ImageKind kind);

// The document names whose values a layout field stores, for `fields`; ""
// for a field that no record holds one to one (a pool value, a derived
// zone id).
std::string document_name_of(ImageKind kind, const std::string& layout_name);

}  // namespace zelk::cli
