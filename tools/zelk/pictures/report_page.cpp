#include "report_page.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <zelk/record_fields.hpp>
#include <zelk/shown_text.hpp>
#include <zelk/zelk.hpp>

#include "floor_analysis.hpp"
#include "floor_map.hpp"
#include "image_view.hpp"
#include "plots.hpp"
#include "svg.hpp"
#include "text.hpp"

namespace zelk::cli {
namespace {

std::string_view image_kind_title(ImageKind kind) {
  for (const ImageKindInfo& info : image_kinds) {
    if (info.kind == kind) return info.title;
  }
  return kind_name(kind);
}

// A message as a sentence of a note, with its full stop.
std::string sentence(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// Reads one part of an image through its Get. A Get that refuses the
// image's content (a count over its limit or below 0, runs that break the
// pool) gives the reason that part is not drawn: the check names the fault
// as a finding, and the page shows the rest. Any other failure stays one.
template <class F>
std::optional<std::string> refusal(F read) {
  try {
    read();
  } catch (const zelk::out_of_range& e) {
    return sentence(e.what());
  } catch (const zelk::negative_length& e) {
    return sentence(e.what());
  }
  return std::nullopt;
}

FloorInput floor_input(std::span<const std::uint8_t> user, const std::optional<PageImage>& factory) {
  const Logic logic;
  FloorInput in;
  if (const std::optional<std::string> why =
          refusal([&] { logic.GetTavelLayout(user, in.base, in.tiles); })) {
    in.base = {};
    in.tiles.clear();
    in.unreadable = *why;
  }
  in.mover_count = read_i32(user, find_field(ImageKind::user, "glidon_count").offset);
  in.mover_type = read_i32(user, find_field(ImageKind::user, "glidon_type[0]").offset);
  const std::span<const FieldEntry> catalogue = field_catalogue(ImageKind::user);
  const FieldEntry& init_x = entry_named(catalogue, "glidon_init_x");
  const FieldEntry& init_y = entry_named(catalogue, "glidon_init_y");
  for (std::size_t i = 0; i < init_x.count; ++i) {
    in.init_x.push_back(read_f64(user, init_x.offset + i * init_x.stride));
    in.init_y.push_back(read_f64(user, init_y.offset + i * init_y.stride));
  }
  MachineImages machine;
  machine.user = user;
  if (factory) {
    in.has_factory = true;
    logic.GetExtVars(user, factory->bytes, in.ext);
    machine.factory = factory->bytes;
  }
  CheckResult checked = check_configuration(machine);
  in.findings = std::move(checked.findings);
  in.skipped = std::move(checked.skipped);
  return in;
}

// ---------------------------------------------------------------------------
// Motion tables, entry by entry.

// What an axis's values are: X, Y and Z positions in metres, RX, RY and RZ
// rotations in radians; the seventh axis has its own, unnamed unit.
std::string axis_quantity(std::size_t axis) {
  if (axis < 3) return "position (m)";
  if (axis < 6) return "rotation (rad)";
  return "7th axis";
}

struct Entry {
  std::size_t index = 0;
  std::int32_t id = 0;
  double interval = 0.0;
  std::vector<std::uint8_t> description;
  std::vector<Series> series;
  bool has_xy = false;
  std::string summary;
};

// The entries of a table as its Get returns them, each series read from its
// run of the pool: no record of every point is built, so that a trajectory of
// many points and no stored axis costs no more than its descriptor. A table
// its Get refuses raises the Get's failure.
std::vector<Entry> table_entries(std::span<const std::uint8_t> image, const TableView& table) {
  const std::vector<StoredEntry> stored = stored_entries(image, table);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const StoredEntry& s = stored[i];
    const auto n = static_cast<std::size_t>(s.points);
    Entry e{i, s.id, s.interval, s.description, {}, false, {}};
    if (table.trajectories) {
      // The series in axis order; a later slot that repeats an axis holds
      // the values the Get returns for it.
      std::array<std::optional<std::int32_t>, Vorn_Constants::MAXDOF> run;
      for (std::size_t r = 0; r < s.axes.size(); ++r) run[static_cast<std::size_t>(s.axes[r])] = s.starts[r];
      for (std::size_t axis = 0; axis < run.size(); ++axis) {
        if (!run[axis]) continue;
        e.series.push_back(Series{std::string(kAxisNames[axis]), static_cast<int>(axis), axis_quantity(axis),
                                  run_values(image, table, *run[axis], s.points)});
      }
      e.has_xy = run[0] && run[1];
      e.summary = counted(n, "point", "points") + " every " + general_number(e.interval) + " s, duration " +
                  general_number(n > 0 ? static_cast<double>(n - 1) * e.interval : 0.0) + " s";
    } else {
      const double velocity = read_f32(image, table.member(i, "vel_factor"));
      const double acceleration = read_f32(image, table.member(i, "accel_factor"));
      e.series.push_back(Series{"value", 0, "value", run_values(image, table, s.starts.front(), s.points)});
      e.summary = counted(n, "value", "values") + " every " + general_number(e.interval) + " m, span " +
                  general_number(n > 0 ? static_cast<double>(n - 1) * e.interval : 0.0) +
                  " m, velocity factor " + number_text(velocity) + ", acceleration factor " +
                  number_text(acceleration);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

PlotInput plot_input(const std::string& prefix, const TableView& table, const Entry& e, int columns) {
  const char* what = table.trajectories ? "trajectory" : "cam";
  PlotInput p;
  p.id = prefix + what + "-" + std::to_string(e.index);
  p.title = std::string(what) + " " + std::to_string(e.index) + " (id " + std::to_string(e.id) + ") " +
            description_json(e.description);
  p.entry_kind = what;
  p.entry = e.index;
  p.entry_id = e.id;
  p.interval = e.interval;
  p.x_label = table.trajectories ? "time (s)" : "position (m)";
  p.series = e.series;
  p.columns = columns;
  return p;
}

// The space between pictures side by side, in pixels: the page's gap.
constexpr double kPicturesGap = 12.0;

// The pictures of an entry side by side, each scaled to the page; `width`
// is what they take at their natural sizes, with the gap between them.
std::string entry_pictures(const PlotInput& p, const Entry& e, double& width) {
  std::vector<std::string> pictures{line_plot_svg(p)};
  if (e.has_xy) {
    PlotInput xy = p;
    xy.id = p.id + "-xy";
    pictures.push_back(xy_path_svg(xy, e.series[0].values, e.series[1].values));
  }
  std::string out;
  width = 0.0;
  for (std::string& picture : pictures) {
    width += (width > 0.0 ? kPicturesGap : 0.0) + picture_size(picture, "width");
    out += scalable(std::move(picture));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The page

const char* const kStyle =
    "body{font-family:sans-serif;margin:16px;color:#000;background:#fff}"
    "h1{font-size:22px;margin:0 0 8px}h2{font-size:18px;border-bottom:2px solid #000;margin-top:28px}"
    "h3{font-size:15px;margin:18px 0 6px}table{border-collapse:collapse;margin:4px 0 12px}"
    "th,td{border:1px solid #888;padding:2px 8px;text-align:left;font-size:13px}"
    "td.number{text-align:right;font-variant-numeric:tabular-nums}th{background:#eee}"
    ".entries,.pictures{display:flex;flex-wrap:wrap;gap:12px}.entry{border:1px solid #ccc;padding:6px;flex:0 "
    "1 auto}"
    ".entry p{margin:2px 0 4px;font-size:13px}ul.warnings li{color:#A33C00;font-weight:bold}"
    "svg{display:block;width:100%;height:auto;min-width:0}.pictures>svg{flex:0 1 auto}figure{margin:8px "
    "0}.note{font-style:italic}"
    ".scroll{max-width:100%;overflow-x:auto}h1,h2,h3,p,li{overflow-wrap:anywhere}"
    ".entry{max-width:100%;box-sizing:border-box}"
    "@media print{h2,h3{break-after:avoid}.entry,figure,.table-part{break-inside:avoid}"
    "thead{display:table-header-group}.scroll{overflow:visible}}";

// The heading of the settings tables' column of each field's summary.
constexpr const char* kSummaryColumn = "What it is";

class Page {
 public:
  void raw(const std::string& html) { out_ += html; }
  void heading(int level, const std::string& text) {
    const std::string tag = "h" + std::to_string(level);
    out_ += "<" + tag + ">" + text + "</" + tag + ">\n";
  }
  void paragraph(const std::string& text, const std::string& cls = {}) {
    out_ += "<p" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + ">" + text + "</p>\n";
  }
  // A table under its heading, which stays with it in print, the texts
  // already escaped: the first column names each row, the summary column
  // (kSummaryColumn) is prose, and the others hold numbers, which stand to
  // the right. A wide table scrolls in its own box rather than widen the page.
  void table(const std::string& heading, const std::string& id, const std::vector<std::string>& head,
             const std::vector<std::vector<std::string>>& rows) {
    out_ += "<div class=\"table-part\">\n";
    if (!heading.empty()) out_ += "<h3>" + heading + "</h3>\n";
    out_ += "<div class=\"scroll\"><table id=\"" + id + "\"><thead><tr>";
    for (const std::string& h : head) out_ += "<th>" + h + "</th>";
    out_ += "</tr></thead>\n<tbody>\n";
    for (const auto& row : rows) {
      out_ += "<tr>";
      for (std::size_t i = 0; i < row.size(); ++i) {
        const bool prose = i == 0 || (i < head.size() && head[i] == kSummaryColumn);
        out_ += (prose ? "<td>" : "<td class=\"number\">") + row[i] + "</td>";
      }
      out_ += "</tr>\n";
    }
    out_ += "</tbody></table></div>\n</div>\n";
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string yes_no(bool flag) { return flag ? "yes" : "no"; }

// A field's value as the settings tables show it: numbers as `get` prints
// them, flags as yes or no, a list as its entries.
template <class T>
std::string setting_text(const RecordField& field, const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    return field.transfer == RecordTransfer::float32 ? number_text(static_cast<float>(value))
                                                     : number_text(value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return yes_no(value);
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return description_text(value);
  } else {
    std::string text;
    for (const auto& entry : value) text += (text.empty() ? "" : ", ") + setting_text(field, entry);
    return text;
  }
}

// A row for each field of the record that its dump holds, in the order of
// the declaration: the key, the value and what the field is. A field of the
// factory image is listed without its value when none is given.
template <class Record>
std::vector<std::vector<std::string>> setting_rows(const Record& record, bool factory) {
  std::vector<std::vector<std::string>> rows;
  for_each_member(record, [&](const RecordField& field, const auto& member) {
    if (field.transfer == RecordTransfer::never) return;
    const bool absent = field.from_factory() && !factory;
    rows.push_back({xml_text(std::string(field.name) + (absent ? " (no factory image)" : "")),
                    absent ? std::string() : xml_text(setting_text(field, member)), xml_text(field.summary)});
  });
  return rows;
}

// What the check found on an image, listed as the map lists it, each
// finding with its rule; or that it found nothing. Then the rules it could
// not run, and why.
void findings_list(Page& page, const std::string& prefix, const std::vector<FindingLine>& lines,
                   const std::vector<std::string>& skipped) {
  if (lines.empty()) {
    page.paragraph("No findings.", "no-findings\" id=\"" + prefix + "no-findings");
  } else {
    page.raw("<ul class=\"warnings\" id=\"" + prefix + "warnings\">\n");
    for (const FindingLine& line : lines) {
      std::string text = line.text;
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      page.raw("<li data-rule=\"" + xml_text(line.rule) + "\"><code class=\"rule\">" + xml_text(line.rule) +
               "</code>" + (line.warning ? " (warning)" : "") + ": " + xml_text(text) + ".</li>\n");
    }
    page.raw("</ul>\n");
  }
  for (const std::string& line : skipped) page.paragraph(xml_text(line) + ".", "skipped");
}

// The check of one image, with the others that it is checked against: only
// what it found and skipped on that image.
CheckResult image_check(const PageImage& image, const std::optional<std::span<const std::uint8_t>>& user,
                        const std::optional<PageImage>& factory) {
  MachineImages machine;
  machine.user = user;
  if (factory) machine.factory = factory->bytes;
  switch (image.kind) {
    case ImageKind::user:
      machine.user = image.bytes;
      break;
    case ImageKind::factory:
      machine.factory = image.bytes;
      break;
    case ImageKind::trajectory:
      machine.trajectory = image.bytes;
      break;
    case ImageKind::cam:
      machine.cam = image.bytes;
      break;
    case ImageKind::v113:
      machine.v113 = image.bytes;
      break;
  }
  CheckResult all = check_configuration(machine);
  CheckResult found;
  for (CheckFinding& f : all.findings) {
    if (f.place.image == image.kind) found.findings.push_back(std::move(f));
  }
  for (SkippedCheck& s : all.skipped) {
    if (s.image == image.kind) found.skipped.push_back(std::move(s));
  }
  return found;
}

void user_section(Page& page, const std::string& prefix, std::span<const std::uint8_t> user,
                  const std::optional<PageImage>& factory) {
  const Logic logic;
  const FloorInput in = [&] {
    FloorInput f = floor_input(user, factory);
    f.id_prefix = prefix;
    return f;
  }();
  const Floor floor = analyse_floor(in);
  const bool has_floor = in.unreadable.empty();
  if (has_floor) page.raw("<figure>\n" + scalable(floor_svg(in, floor)) + "</figure>\n");
  for (const std::string& note : floor.notes) page.paragraph(xml_text(note), "note");
  // The findings of the floor, the same list that the map shows.
  findings_list(page, prefix, floor.findings, floor.skipped);

  ZelkSysConfig sys;
  ZelkGlidonConfig movers;
  std::vector<std::int32_t> feedback;
  const std::vector<std::uint8_t> no_factory(factory ? 0 : image_size(ImageKind::factory));
  const std::span<const std::uint8_t> factory_bytes = factory ? factory->bytes : no_factory;
  const std::optional<std::string> no_system = refusal([&] { logic.GetSystemSettings(user, sys); });
  const std::optional<std::string> no_movers =
      refusal([&] { logic.GetGlidonSettings(user, factory_bytes, movers); });
  const std::optional<std::string> no_feedback = refusal([&] { logic.GetFeedbackSettings(user, feedback); });
  // A part that its Get refuses, under its heading: the note in its place.
  const auto refused = [&page](const std::string& heading, const std::string& why) {
    page.heading(3, heading);
    page.paragraph(xml_text("It cannot be shown: " + why), "note unreadable");
  };

  if (has_floor) {
    const std::string tile_size = floor.in_metres ? number_text(floor.tile_size) : "unknown";
    std::vector<std::vector<std::string>> layout = setting_rows(in.base, factory.has_value());
    layout.push_back({"tavelSize (factory image)", tile_size,
                      floor.in_metres ? "tile size, metres" : "no factory image gives it"});
    page.table("Floor", prefix + "layout", {"Field", "Value", kSummaryColumn}, layout);
    std::vector<std::vector<std::string>> tiles;
    for (const ZelkTavelGridPosition& t : in.tiles) {
      tiles.push_back({std::to_string(t.Logic_ID), std::to_string(t.TavelXGridPosition),
                       std::to_string(t.TavelYGridPosition), std::to_string(t.ZoneXID),
                       yes_no(t.IsMasterNode)});
    }
    page.table("", prefix + "tiles", {"Tile", "Grid X", "Grid Y", "Zone", "Master node"}, tiles);
  }

  std::vector<std::vector<std::string>> rows;
  const std::size_t count =
      in.mover_count <= 0 ? 0
                          : std::min<std::size_t>(static_cast<std::size_t>(in.mover_count), in.init_x.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::string> row{std::to_string(i + 1), number_text(in.init_x[i]), number_text(in.init_y[i])};
    if (i < floor.movers.size()) {
      const MoverState& m = floor.movers[i];
      std::string overlaps;
      for (const std::size_t o : m.overlaps)
        overlaps += (overlaps.empty() ? "" : ", ") + std::to_string(o + 1);
      row.push_back(m.size_known ? number_text(m.width) + " x " + number_text(m.height) : "unknown");
      row.push_back(yes_no(!m.outside));
      row.push_back(overlaps.empty() ? "none" : overlaps);
    } else {
      row.insert(row.end(), {"unknown", "unknown", "unknown"});
    }
    rows.push_back(row);
  }
  page.table("Movers", prefix + "movers",
             {"Mover", "Initial X (m)", "Initial Y (m)", "Size (m)", "On a tile", "Overlaps"}, rows);

  if (no_movers) {
    refused("Mover settings", *no_movers);
  } else {
    page.table("Mover settings", prefix + "mover-settings", {"Field", "Value", kSummaryColumn},
               setting_rows(movers, factory.has_value()));
    page.paragraph("Speeds and accelerations are in the controller's units, as stored.", "note");
  }

  if (no_system) {
    refused("System settings", *no_system);
  } else {
    page.table("System settings", prefix + "system-settings", {"Field", "Value", kSummaryColumn},
               setting_rows(sys, factory.has_value()));
  }

  if (no_feedback) {
    refused("Feedback list", *no_feedback);
  } else {
    std::vector<std::vector<std::string>> codes;
    for (std::size_t i = 0; i < feedback.size(); ++i)
      codes.push_back({std::to_string(i), std::to_string(feedback[i])});
    page.table("Feedback list", prefix + "feedback", {"Entry", "Code"}, codes);
  }
}

void factory_section(Page& page, const std::string& prefix, std::span<const std::uint8_t> factory) {
  const Logic logic;
  const std::vector<std::uint8_t> user(image_size(ImageKind::user));
  ZelkExtVars ext;
  ZelkGlidonConfig movers;
  logic.GetExtVars(user, factory, ext);
  logic.GetGlidonSettings(user, factory, movers);
  // The single values that the Gets take from the factory image; the mover
  // sizes follow as a table of their own.
  std::vector<std::vector<std::string>> rows;
  const auto factory_rows = [&rows](const auto& record) {
    for_each_member(record, [&](const RecordField& field, const auto& member) {
      using T = std::decay_t<decltype(member)>;
      if constexpr (std::is_arithmetic_v<T>) {
        if (field.from_factory())
          rows.push_back(
              {xml_text(field.name), xml_text(setting_text(field, member)), xml_text(field.summary)});
      }
    });
  };
  factory_rows(ext);
  factory_rows(movers);
  page.table("", prefix + "factory", {"Field", "Value", kSummaryColumn}, rows);
  std::vector<std::vector<std::string>> shapes;
  for (std::size_t i = 0; i < ext.glidonSizeXm.size(); ++i) {
    shapes.push_back({std::to_string(i), number_text(ext.glidonSizeXm[i]), number_text(ext.glidonSizeYm[i])});
  }
  page.table("Mover sizes by shape", prefix + "shapes", {"Shape", "glidonSizeXm (m)", "glidonSizeYm (m)"},
             shapes);
}

void table_section(Page& page, const std::string& prefix, std::span<const std::uint8_t> image,
                   const TableView& table) {
  std::vector<Entry> entries;
  const char* what = table.trajectories ? "trajectory" : "cam";
  const std::string tprefix = prefix + what + "-";
  // The table's own Get decides: a v1.13 image's other table does not.
  if (const std::optional<std::string> why = refusal([&] { entries = table_entries(image, table); })) {
    page.heading(3, table.trajectories ? "Trajectories" : "Cams");
    page.paragraph(xml_text("The entries cannot be drawn: " + *why), "note unreadable");
    return;
  }
  const std::vector<StoredEntry> stored = described_entries(image, table);
  page.heading(3, table.trajectories ? counted(entries.size(), "trajectory", "trajectories")
                                     : counted(entries.size(), "cam", "cams"));
  page.raw(scalable(pool_bar_svg(tprefix + "pool", table, stored, 720)));
  // Many entries are drawn as smaller pictures, which keeps a full pool's
  // page small and quick to render.
  const int columns = entries.size() <= 8 ? 480 : 240;
  page.raw("<div class=\"entries\">\n");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    double width = 0.0;
    const std::string pictures = entry_pictures(plot_input(prefix, table, e, columns), e, width);
    // As wide as its pictures side by side, where the page has room.
    page.raw("<div class=\"entry\" id=\"" + tprefix + std::to_string(i) +
             "-entry\" style=\"flex-basis:" + px(width + 14.0) + "px\">\n");
    page.paragraph(std::string(what) + " " + std::to_string(i) + " (id " + std::to_string(e.id) + ") " +
                   description_text(e.description) + ": " + e.summary + ", " +
                   counted(static_cast<std::size_t>(stored[i].blocks()), "block", "blocks"));
    page.raw("<div class=\"pictures\">\n" + pictures + "</div>\n");
    page.raw("</div>\n");
  }
  page.raw("</div>\n");
}

std::string section_title(ImageKind kind) {
  switch (kind) {
    case ImageKind::user:
      return "User configuration";
    case ImageKind::factory:
      return "Factory configuration";
    case ImageKind::trajectory:
      return "Trajectory table";
    case ImageKind::cam:
      return "Cam table";
    case ImageKind::v113:
      return "v1.13 combined image";
  }
  return {};
}

// A picture in place of one that cannot be drawn: why, and the check's
// findings, as the floor map lists them.
std::string note_svg(const std::string& id, const std::string& note,
                     const std::vector<FindingLine>& findings) {
  constexpr double kWidth = 640.0;
  constexpr double kLine = 18.0;
  const std::vector<std::string> note_lines = wrapped(note, kWidth - 32.0, 12.0);
  std::vector<std::vector<std::string>> finding_lines;
  std::size_t lines = note_lines.size() + (findings.empty() ? 0 : 1);
  for (const FindingLine& f : findings) {
    finding_lines.push_back(wrapped(f.worded(), kWidth - 44.0, 12.0));
    lines += finding_lines.back().size();
  }
  const double height = 22.0 + kLine * static_cast<double>(lines);
  std::string out = svg_open(id, "unreadable", kWidth, height, {}, xml_text(note));
  double y = text_lines(out, 16, 28.0, note_lines, kLine, " class=\"note\"");
  if (!findings.empty()) {
    out +=
        text_element(16, y, "Findings:", " fill=\"" + std::string(kWarningText) + "\" font-weight=\"bold\"");
    y += kLine;
    for (const auto& f : finding_lines) y = text_lines(out, 28, y, f, kLine, " class=\"warning\"");
  }
  out += "</svg>\n";
  return out;
}

// A failure on a stored image, told with the file's name.
template <class F>
void on_image(const std::string& path, F work) {
  try {
    work();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (message.starts_with(quoted_name(path))) throw;
    throw PictureError(quoted_name(path) + ": " + message);
  }
}

}  // namespace

std::string report_page(const std::vector<PageImage>& read, const std::optional<PageImage>& factory) {
  // A motion table is checked with the report's first user image, which
  // gives the mover limits its speeds are checked against.
  std::optional<std::span<const std::uint8_t>> user;
  for (const PageImage& image : read) {
    if (image.kind == ImageKind::user && !user) user = image.bytes;
  }
  Page page;
  page.raw(std::string("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\"/>\n"
                       "<title>zelk report</title>\n<style>") +
           kStyle + "</style>\n</head>\n<body>\n");
  page.heading(1, "zelk report");
  if (factory) page.paragraph("Factory image: " + xml_text(factory->name));
  for (std::size_t n = 0; n < read.size(); ++n) {
    const PageImage& image = read[n];
    const std::string path = image.name;
    const std::string prefix = "image-" + std::to_string(n + 1) + "-";
    page.raw("<section class=\"image\" id=\"image-" + std::to_string(n + 1) + "\" data-kind=\"" +
             std::string(kind_name(image.kind)) + "\" data-path=\"" + xml_text(path) + "\">\n");
    page.heading(2, section_title(image.kind) + ": " + xml_text(path));
    on_image(path, [&] {
      switch (image.kind) {
        case ImageKind::user:
          user_section(page, prefix, image.bytes, factory);
          break;
        case ImageKind::factory: {
          const CheckResult checked = image_check(image, user, std::nullopt);
          findings_list(page, prefix, finding_lines(checked.findings, {}), skipped_lines(checked.skipped));
          factory_section(page, prefix, image.bytes);
          break;
        }
        default: {
          const CheckResult checked = image_check(image, user, factory);
          findings_list(page, prefix, finding_lines(checked.findings, {}), skipped_lines(checked.skipped));
          for (const TableView& table : tables_of(image.kind)) {
            table_section(page, prefix, image.bytes, table);
          }
        }
      }
    });
    page.raw("</section>\n");
  }
  page.raw("</body>\n</html>\n");
  return page.take();
}

std::string plot_picture(const PageImage& image, std::optional<long long> entry,
                         const std::string& table_name, const std::optional<PageImage>& factory) {
  const std::string image_path = image.name;
  if (!table_name.empty() && table_name != "trajectory" && table_name != "cam") {
    throw PictureError("--table takes trajectory or cam, not " + quoted_name(table_name));
  }
  std::string svg;
  on_image(image_path, [&] {
    switch (image.kind) {
      case ImageKind::user: {
        if (entry)
          throw PictureError("--entry goes with a motion table; a user image has one picture, its floor");
        const FloorInput in = floor_input(image.bytes, factory);
        svg += floor_svg(in, analyse_floor(in));
        return;
      }
      case ImageKind::factory:
        throw PictureError(quoted_name(image_path) +
                           ": a factory image has no picture; give it as --factory");
      default:
        break;
    }
    std::vector<TableView> tables = tables_of(image.kind);
    const bool want_trajectories =
        table_name.empty() ? tables.front().trajectories : table_name == "trajectory";
    const TableView* table = &tables.front();
    for (const TableView& t : tables) {
      if (t.trajectories == want_trajectories) table = &t;
    }
    if (table->trajectories != want_trajectories) {
      throw PictureError("--table chooses a table of a v1.13 image; this is a " +
                         std::string(image_kind_title(image.kind)) + " table");
    }
    std::vector<Entry> entries;
    if (const std::optional<std::string> why =
            refusal([&] { entries = table_entries(image.bytes, *table); })) {
      const char* what = table->trajectories ? "trajectory" : "cam";
      svg += note_svg(std::string(what) + "-unreadable",
                      "The " + std::string(what) + " entries cannot be drawn: " + *why,
                      finding_lines(image_check(image, std::nullopt, factory).findings, {}));
      return;
    }
    const long long n = entry.value_or(0);
    const char* what = table->trajectories ? "trajectories" : "cams";
    if (n < 0 || static_cast<std::size_t>(n) >= entries.size()) {
      throw PictureError("--entry " + std::to_string(n) + ": the table holds " +
                         std::to_string(entries.size()) + " " + what +
                         (entries.empty() ? "" : " (0 to " + std::to_string(entries.size() - 1) + ")"));
    }
    const Entry& e = entries[static_cast<std::size_t>(n)];
    const PlotInput p = plot_input("", *table, e, 480);
    const std::string time = line_plot_svg(p);
    if (!e.has_xy) {
      svg += time;
      return;
    }
    // The plot against time and the X-Y path side by side, in one picture.
    PlotInput xy = p;
    xy.id = p.id + "-xy";
    const std::string path = xy_path_svg(xy, e.series[0].values, e.series[1].values);
    // The plot against time and the X-Y path side by side, in one picture.
    const double time_width = picture_size(time, "width");
    const double width = time_width + picture_size(path, "width");
    const double height = std::max(picture_size(time, "height"), picture_size(path, "height"));
    const std::string label = xml_text(p.title);
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + p.id + "-pictures\" width=\"" + px(width) +
           "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) +
           "\" role=\"img\" aria-label=\"" + label + "\">\n<title>" + label + "</title>\n<rect width=\"" +
           px(width) + "\" height=\"" + px(height) + "\" fill=\"#fff\"/>\n" + time +
           "<g transform=\"translate(" + px(time_width) + " 0)\">\n" + path + "</g>\n</svg>\n";
  });
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + standalone(std::move(svg));
}

std::string quoted_name(const std::string& name) {
  std::string out = "'";
  out += shown_text(name);
  out += '\'';
  return out;
}

}  // namespace zelk::cli
