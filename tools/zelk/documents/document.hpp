// The JSON document of an image's records, and building images from one.
//
// A document has a "kind" ("user", "trajectory", "cam", "v113" or "machine")
// and a "version" (kDocumentVersion), optionally the "$schema" that describes
// it, then the sections its kind holds: "user" (the records of the user
// image's Gets, the tile link records and the finalize fields),
// "trajectories" and "cams". A "machine" document holds any of the three and
// builds one image per section.
//
// A key that a document lacks takes the value of the base image, or the
// record's default without one: a document written before a field was added
// builds as it did. A field added to a record keeps the version; a change
// that an older reader would build differently (a key's meaning or unit)
// takes the next one, which this reader refuses by its number.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files.hpp"

namespace zelk::cli {

inline constexpr int kDocumentVersion = 1;

enum class DocumentKind { user, trajectory, cam, v113, machine };

std::string_view document_kind_name(DocumentKind kind);
std::optional<DocumentKind> document_kind_named(std::string_view name);
std::span<const DocumentKind> document_kinds();
// Their names, in that order.
std::vector<std::string> document_kind_names();
// The sections a document of the kind holds: all of them, or (machine) any.
std::vector<std::string_view> document_sections(DocumentKind kind);
// The file name of the kind's JSON Schema, which each dump names in "$schema".
std::string schema_name(DocumentKind kind);

// The document of `image`, handed on piece by piece as it is written (its
// trajectories' points are never held whole); the factory image adds what the
// Gets take from it. An image whose Gets refuse it is refused here, before
// the first piece; `image` and `factory` must outlive the pieces.
Output::Pieces dump_document(const Image& image, const Bytes* factory);
// ...and as one text, for a document known to be short.
std::string dump_text(const Image& image, const Bytes* factory);

struct BuildOptions {
  std::vector<Image> bases;        // at most one per kind built; a key the document lacks keeps its value
  const Bytes* factory = nullptr;  // the tile size for `finalize`
  bool finalize = false;
  bool strict = false;  // refuse a missing key rather than take the default or the base's value
};

struct BuiltImage {
  ImageKind kind;
  Bytes bytes;
};

// The images that `text` describes, in the order user, trajectory, cam,
// v1.13. `name` names the document in messages.
std::vector<BuiltImage> build_document(const std::string& name, std::string_view text,
                                       const BuildOptions& options);

}  // namespace zelk::cli
