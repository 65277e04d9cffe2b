// The JSON Schema of each kind of document, made from the same record
// declaration and the same rules as the reader (record_json.hpp), so that
// the two cannot drift. A validator refuses what `build` refuses, apart from
// what JSON Schema cannot say: a key given twice (a JSON reader keeps one),
// a whole number written with a fraction (5.0) for an int32, more tiles or
// link records than basicInfo's tavelCount, and the library's own refusals
// of values it reads.
#pragma once

#include <string>

#include "documents/document.hpp"

namespace zelk::cli {

// The schema (JSON Schema 2020-12) of documents of `kind`, as JSON text.
std::string document_schema(DocumentKind kind);

}  // namespace zelk::cli
