/*
 * Turns images into JSON documents and JSON documents back into images. Both directions rest on
 * the same mapping from a document kind to its name and to the sections it may hold. Dumping reads
 * and checks the image first, then returns a function that hands out the text piece by piece.
 * Building parses the text, settles version and kind, picks the images to make, reads the sections
 * over the values of the base images, and writes bytes last. Failures leave as exceptions, so a
 * caller gets a full result or none.
 */
#include "documents/document.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <zelk/zelk.hpp>

#include "documents/json_reader.hpp"
#include "documents/table_document.hpp"
#include "documents/user_document.hpp"
#include "files.hpp"
#include "image_view.hpp"
#include "suggest.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

// Lookup by name, the lists of names and the refusal of an unknown kind walk this array. A new
// enumerator must be added here as well as to the switches below, or its name will not be
// recognised.
constexpr std::array kDocumentKinds = {DocumentKind::user, DocumentKind::trajectory, DocumentKind::cam,
                                       DocumentKind::v113, DocumentKind::machine};

// Relies on r.fail not returning, since no value follows it. The text stays empty when the value
// is not a string, and then no suggestion is added to the message.
DocumentKind kind_of_document(const Reader& r, JsonValue kind_value, const Path& path) {
  std::string_view kind;
  if (kind_value.get_string().get(kind) == simdjson::SUCCESS) {
    if (const std::optional<DocumentKind> known = document_kind_named(kind)) return *known;
  }
  std::vector<std::string> names;
  names.reserve(kDocumentKinds.size());
  for (const DocumentKind k : kDocumentKinds) names.emplace_back(document_kind_name(k));
  r.fail(path, "expected \"user\", \"trajectory\", \"cam\", \"v113\" or \"machine\", got " +
                   r.got(kind_value, path) + (kind.empty() ? "" : did_you_mean(kind, names)));
}

// A version this reader does not know is refused by its number: a newer one
// may give a key a meaning that this reader would build differently.
void check_version(const Reader& r, JsonValue version, const Path& path) {
  const std::string reads = "version " + std::to_string(kDocumentVersion);
  // simdjson gives INT64 to an integer that fits a signed 64-bit value, so 1.0 or "1" is not
  // whole, nor is an integer too large for that type. The test must come before each int64_t
  // conversion, which throws on a value that is not an integer.
  const bool whole = version.type() == simdjson::dom::element_type::INT64;
  if (whole && int64_t(version) > kDocumentVersion) {
    r.fail(path, "version " + std::to_string(int64_t(version)) + " is newer than this zelk reads (" + reads +
                     "); a newer zelk builds it");
  }
  // Takes what the first check let through: older numbers, and values that are not whole. There is
  // no fallback to an earlier version.
  if (!whole || int64_t(version) != kDocumentVersion) {
    r.fail(path, "this zelk reads " + reads + ", got " + r.got(version, path));
  }
}

}  // namespace

std::string_view document_kind_name(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::user:
      return "user";
    case DocumentKind::trajectory:
      return "trajectory";
    case DocumentKind::cam:
      return "cam";
    case DocumentKind::v113:
      return "v113";
    case DocumentKind::machine:
      return "machine";
  }
  // Reached just for a value outside the enumerators, which gets an empty name.
  return {};
}

std::span<const DocumentKind> document_kinds() { return kDocumentKinds; }

std::optional<DocumentKind> document_kind_named(std::string_view name) {
  for (const DocumentKind k : kDocumentKinds) {
    if (name == document_kind_name(k)) return k;
  }
  return std::nullopt;
}

std::vector<std::string> document_kind_names() {
  std::vector<std::string> names;
  for (const DocumentKind kind : document_kinds()) names.emplace_back(document_kind_name(kind));
  return names;
}

// The name joins the kind and the current version: for a trajectory document it is
// "zelk-trajectory-", then the number, then ".schema.json". Raising kDocumentVersion therefore
// changes the "$schema" value that dumps write.
std::string schema_name(DocumentKind kind) {
  return "zelk-" + std::string(document_kind_name(kind)) + "-" + std::to_string(kDocumentVersion) +
         ".schema.json";
}

// The order matters little for lookup but fixes the order in which build_document asks for the
// sections. A v113 document holds two sections because both of its tables live in one image.
std::vector<std::string_view> document_sections(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::user:
      return {"user"};
    case DocumentKind::trajectory:
      return {"trajectories"};
    case DocumentKind::cam:
      return {"cams"};
    case DocumentKind::v113:
      return {"trajectories", "cams"};
    case DocumentKind::machine:
      return {"user", "trajectories", "cams"};
  }
  return {};
}

// The returned function keeps a view of image.bytes, not a copy, so the image must outlive it. It
// also carries on with the one JsonWriter begun here and closes its object, so it serves a single
// call.
Output::Pieces dump_document(const Image& image, const Bytes* factory) {
  if (image.kind == ImageKind::factory) {
    throw Error(in_quotes(image.path.string()) + ": a factory image is only read; `zelk info` shows it");
  }
  const DocumentKind kind = image.kind == ImageKind::user         ? DocumentKind::user
                            : image.kind == ImageKind::trajectory ? DocumentKind::trajectory
                            : image.kind == ImageKind::cam        ? DocumentKind::cam
                                                                  : DocumentKind::v113;
  // What the document holds is read, and what a Get refuses is refused,
  // before the first piece: only the trajectories' points are written as
  // they are handed on.
  struct Parts {
    JsonWriter w;
    std::vector<TableView> tables;
    std::vector<StoredEntry> trajectories;
    std::optional<std::vector<ZelkCamData>> cams;
  };
  // Held by a shared pointer so that the returned function still owns the writer and the records
  // after this call ends, and copies of it share them.
  auto parts = std::make_shared<Parts>();
  JsonWriter& w = parts->w;
  w.begin_object();
  w.key("$schema");
  w.value(schema_name(kind));
  w.key("kind");
  w.value(document_kind_name(kind));
  w.key("version");
  w.value(std::int64_t{kDocumentVersion});
  try {
    const Logic logic;
    parts->tables = tables_of(image.kind);
    for (const TableView& table : parts->tables) {
      if (table.trajectories) {
        parts->trajectories = stored_entries(image.bytes, table);
      } else {
        // The optional is filled just when a cam table exists; the returned function dereferences
        // it under the same test, so the two loops must agree.
        std::vector<ZelkCamData>& c = parts->cams.emplace();
        image.kind == ImageKind::v113 ? logic.GetCamSettingsV113(image.bytes, c)
                                      : logic.GetCamSettings(image.bytes, c);
      }
    }
    if (image.kind == ImageKind::user) dump_user(w, image.bytes, factory);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(in_quotes(image.path.string()) + ": " + e.what());
  }
  return [parts, bytes = std::span<const std::uint8_t>(image.bytes)](
             const std::function<void(std::string_view)>& put) {
    JsonWriter& out = parts->w;
    for (const TableView& table : parts->tables) {
      if (table.trajectories) {
        dump_trajectories(out, bytes, table, parts->trajectories, put);
      } else {
        dump_cams(out, *parts->cams, table);
      }
    }
    out.end_object();
    // The last piece carries the closing brace and whatever text the writer still holds, such as
    // the part dump_user wrote before the function was returned.
    put(out.take());
  };
}

std::string dump_text(const Image& image, const Bytes* factory) {
  std::string text;
  // The function is used up within this statement, while the image is still alive.
  dump_document(image, factory)([&text](std::string_view piece) { text += piece; });
  return text;
}

std::vector<BuiltImage> build_document(const std::string& name, std::string_view text,
                                       const BuildOptions& options) {
  ParsedDocument parsed;
  parse_document(name, text, parsed);
  const Reader r(name, parsed.unheld);
  const Path top;

  // The kind decides which sections the document may hold; until it is
  // known to be one, any section may stand.
  std::optional<DocumentKind> stated;
  simdjson::dom::object root_object;
  std::string_view stated_name;
  // A quiet first look at the kind: a root that is no object, or a missing or misspelt kind,
  // raises nothing here and is left to the checks further down.
  if (parsed.root.get_object().get(root_object) == simdjson::SUCCESS &&
      root_object.at_key("kind").get_string().get(stated_name) == simdjson::SUCCESS) {
    stated = document_kind_named(stated_name);
  }
  std::vector<std::string> keys = {"$schema", "kind", "version"};
  // A document of kind "cam" may thus hold "$schema", "kind", "version" and "cams". With an
  // unknown kind the machine's list applies, which covers the sections of the other kinds.
  for (const std::string_view section : document_sections(stated.value_or(DocumentKind::machine))) {
    keys.emplace_back(section);
  }
  const Object doc(r, parsed.root, top, keys);
  if (const std::optional<JsonValue> schema = doc.optional("$schema"))
    (void)r.string(*schema, top / "$schema");
  // Checked before the kind, so a document of a newer version that also names an unknown kind is
  // refused for its version.
  check_version(r, doc.required("version"), top / "version");
  const DocumentKind kind = kind_of_document(r, doc.required("kind"), top / "kind");
  const bool machine = kind == DocumentKind::machine;
  const bool v113 = kind == DocumentKind::v113;

  // A machine's sections choose its images; a section of another kind that
  // the document lacks is as the base image holds it, or empty.
  std::optional<JsonValue> user;
  std::optional<JsonValue> trajectories;
  std::optional<JsonValue> cams;
  for (const std::string_view section : document_sections(kind)) {
    const std::optional<JsonValue> value =
        machine ? doc.optional(section) : doc.given(section, options.strict);
    if (section == "user") user = value;
    if (section == "trajectories") trajectories = value;
    if (section == "cams") cams = value;
  }
  if (machine && !user && !trajectories && !cams) {
    r.fail(top, "a machine document holds at least one of \"user\", \"trajectories\" and \"cams\"");
  }

  // The order here is the order of the result. A machine with just "cams" gives one cam image,
  // while a user, trajectory or cam document gives its image even when its section is absent.
  std::vector<ImageKind> kinds;
  if (v113) {
    kinds = {ImageKind::v113};
  } else {
    if (user || kind == DocumentKind::user) kinds.push_back(ImageKind::user);
    if (trajectories || kind == DocumentKind::trajectory) kinds.push_back(ImageKind::trajectory);
    if (cams || kind == DocumentKind::cam) kinds.push_back(ImageKind::cam);
  }
  const auto base_of = [&](ImageKind k) -> const Image* {
    for (const Image& base : options.bases) {
      if (base.kind == k) return &base;
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < options.bases.size(); ++i) {
    const Image& base = options.bases[i];
    if (std::find(kinds.begin(), kinds.end(), base.kind) == kinds.end()) {
      throw Error("--base " + in_quotes(base.path.string()) + " is a " + kind_title(base.kind) +
                  " image, which this document does not build");
    }
    // base_of finds the first base of a kind, so a second one of the same kind has another address
    // and is refused.
    if (base_of(base.kind) != &base) throw Error("--base names two " + kind_title(base.kind) + " images");
  }

  // What a key the document lacks takes: the base image's value, or none.
  const Image* user_base = base_of(ImageKind::user);
  // For v113 both pointers name the same base image, from which the trajectories and the cams are
  // each read.
  const Image* traj_base = base_of(v113 ? ImageKind::v113 : ImageKind::trajectory);
  const Image* cam_base = base_of(v113 ? ImageKind::v113 : ImageKind::cam);
  const UserRecords user_under = user_base != nullptr ? base_user_records(user_base->bytes) : UserRecords{};
  const std::vector<ZelkTrajectoryData> traj_under =
      traj_base != nullptr ? base_trajectories(traj_base->bytes, v113) : std::vector<ZelkTrajectoryData>{};
  const std::vector<ZelkCamData> cam_under =
      cam_base != nullptr ? base_cams(cam_base->bytes, v113) : std::vector<ZelkCamData>{};

  // Everything is read and checked before any image is touched.
  const std::vector<TableView> traj_tables = tables_of(v113 ? ImageKind::v113 : ImageKind::trajectory);
  const std::vector<TableView> cam_tables = tables_of(v113 ? ImageKind::v113 : ImageKind::cam);
  // These references point into the two vectors above, which must stay alive. In a v113 image the
  // trajectory table is taken from the front and the cam table from the back, so tables_of has to
  // keep that order.
  const TableView& traj_table = traj_tables.front();
  const TableView& cam_table = cam_tables.back();
  std::optional<UserRecords> user_records;
  std::optional<std::vector<ZelkTrajectoryData>> traj_records;
  std::optional<std::vector<ZelkCamData>> cam_records;
  const bool strict = options.strict;
  if (user) {
    user_records = read_user(r, *user, top / "user", strict, user_under);
  } else if (kind == DocumentKind::user) {
    user_records = user_under;
  }
  if (trajectories) {
    traj_records = read_trajectories(r, *trajectories, top / "trajectories", traj_table, strict, traj_under);
  } else if (kind == DocumentKind::trajectory || v113) {
    traj_records = traj_under;
  }
  if (cams) {
    cam_records = read_cams(r, *cams, top / "cams", cam_table, strict, cam_under);
  } else if (kind == DocumentKind::cam || v113) {
    cam_records = cam_under;
  }

  std::vector<BuiltImage> built;
  for (const ImageKind k : kinds) {
    // Starts from a copy of the base, so bytes that the build steps leave alone keep the base's
    // values, and the base itself is not changed. Without a base it starts from a fresh buffer of
    // image_size(k) bytes.
    BuiltImage out{k, base_of(k) != nullptr ? base_of(k)->bytes : Bytes(image_size(k))};
    if (k == ImageKind::user) {
      // The dereference needs no test: a user image is chosen under the same condition that fills
      // user_records.
      build_user(r, top / "user", *user_records, out.bytes, options.factory, options.finalize);
    }
    // For v113 this step and the cam step below both run, one after the other, on the same
    // out.bytes.
    if (traj_records && (k == ImageKind::trajectory || k == ImageKind::v113)) {
      build_trajectories(r, top / "trajectories", *traj_records, out.bytes, traj_table, v113);
    }
    if (cam_records && (k == ImageKind::cam || k == ImageKind::v113)) {
      build_cams(r, top / "cams", *cam_records, out.bytes, cam_table, v113);
    }
    built.push_back(std::move(out));
  }
  return built;
}

}  // namespace zelk::cli
