// The library's promise about hostile input, checked after each call: any
// buffer and any record values give either success or one of the library's
// failures (missing_argument, out_of_range, negative_length, std::bad_alloc),
// never an access outside the buffer and nothing changed on failure. After a
// failure the buffer is byte-identical and the caller's outputs hold what they
// held before; after a success a Get agrees with the stored counts and values,
// and an Update reads back through the Gets as its records say.
//
// The fuzz targets and the corruption sweep both run their calls through
// these checks, so the rule lives here once. A broken promise raises
// promise::Broken, which no check catches. Which record field an operation
// moves, and how, comes from the records' declaration (<zelk/record_fields.hpp>),
// where it lies from the public field catalogue (<zelk/fields.hpp>), so that a
// field added to both is checked with no edit here; only the fields with rules
// of their own are checked by hand. The values are read here byte by byte,
// not through the library's own byte layer.
//
// Its parts, each for one job: outcome (the verdict), bytes (reading values),
// layouts (where fields lie), guarded_image, records (comparing records),
// gets and updates (the checks of each operation).
#pragma once

#include "support/promise/updates.hpp"
