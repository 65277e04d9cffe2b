// A real browser for the picture tests: headless Chromium renders the page,
// and the tests read the document it built, or look at its screenshot.
#pragma once

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::test {

// Chromium from ZELK_CHROMIUM, else `chromium` or `chromium-browser` on PATH;
// empty when there is none.
inline std::string find_chromium() {
  if (const char* chosen = std::getenv("ZELK_CHROMIUM"); chosen != nullptr && *chosen != '\0') return chosen;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs Chromium headless on `file` with `action` (--dump-dom, or
// --screenshot=PATH) and a fresh profile in `scratch`; standard output goes to
// `out`. Returns the exit status.
inline int run_chromium(const std::string& chromium, const std::string& action,
                        const std::filesystem::path& file, const std::filesystem::path& scratch,
                        const std::filesystem::path& out, const std::string& window = "1100,1400") {
  static int profiles = 0;
  const std::filesystem::path profile = scratch / ("chromium-profile-" + std::to_string(++profiles));
  std::filesystem::create_directories(profile);
  std::string command =
      "timeout 120 " + shell_quoted(chromium) +
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --hide-scrollbars --window-size=" +
      window + " --user-data-dir=" + shell_quoted(profile.string());
  // Chromium refuses to run its sandbox as root; users are not root.
  if (::geteuid() == 0) command += " --no-sandbox";
  command += " " + shell_quoted(action) + " " +
             shell_quoted("file://" + std::filesystem::absolute(file).string()) + " >" +
             shell_quoted(out.string()) + " 2>" + shell_quoted((scratch / "chromium.err").string());
  const int raw = std::system(command.c_str());
  std::filesystem::remove_all(profile);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

inline std::string resolved(std::string_view text);

// The measurements that the page itself takes in Chromium, as JSON: the
// viewport's width and the document's scroll width, the floor maps' tiles,
// movers and labels and how many pairs of labels overlap, and the pictures
// without an accessible name. At a width below Chromium's smallest window
// the page is measured in a frame of that width.
inline constexpr const char* kMeasureScript = R"(<script>
(function () {
  function boxes(selector) {
    return [].slice.call(document.querySelectorAll(selector)).map(function (e) {
      return e.getBoundingClientRect();
    });
  }
  function overlapping(a, b, same) {
    var n = 0;
    for (var i = 0; i < a.length; ++i) {
      for (var j = same ? i + 1 : 0; j < b.length; ++j) {
        var w = Math.min(a[i].right, b[j].right) - Math.max(a[i].left, b[j].left);
        var h = Math.min(a[i].bottom, b[j].bottom) - Math.max(a[i].top, b[j].top);
        if (w > 0.5 && h > 0.5) ++n;
      }
    }
    return n;
  }
  var tileLabels = boxes('.tile-label'), zoneLabels = boxes('.zone-label');
  var unnamed = [].slice.call(document.querySelectorAll('svg')).filter(function (e) {
    return e.getAttribute('role') !== 'img' || !e.getAttribute('aria-label');
  }).length;
  var wide = [].slice.call(document.querySelectorAll('body *')).filter(function (e) {
    return e.getBoundingClientRect().right > innerWidth + 0.5 && !e.closest('.scroll');
  }).slice(0, 5).map(function (e) { return e.tagName + '#' + e.id + '.' + e.getAttribute('class'); });
  var result = JSON.stringify({width: innerWidth, scrollWidth: document.documentElement.scrollWidth,
    tiles: document.querySelectorAll('.tile').length, movers: document.querySelectorAll('.mover').length,
    tileLabels: tileLabels.length, zoneLabels: zoneLabels.length,
    tileLabelOverlaps: overlapping(tileLabels, tileLabels, true),
    zoneOverTileLabels: overlapping(zoneLabels, tileLabels, false), unnamedPictures: unnamed, wide: wide});
  if (window.parent !== window) window.parent.postMessage(result, '*');
  else document.body.setAttribute('data-measure', result);
})();
</script>)";

// The measurements of every picture of a page, or of an SVG document, as
// JSON: each picture's rendered width beside its container's and its own
// natural width, the texts that stand outside it, the pairs of its labels
// (floor map labels, their boxes from getBBox in the picture's own units)
// that come within a unit of each other, the pairs of tick labels that
// overlap, and where the legend's swatches of
// the zones lie in the window.
inline constexpr const char* kPictureScript = R"(<script>//<![CDATA[
(function () {
  function within(inner, outer) {
    return inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
           inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
  }
  function near(a, b) {
    var dx = Math.max(a.x - (b.x + b.width), b.x - (a.x + a.width));
    var dy = Math.max(a.y - (b.y + b.height), b.y - (a.y + a.height));
    return dx < 1 && dy < 1;
  }
  var roots = [].slice.call(document.querySelectorAll('svg')).filter(function (e) {
    return !(e.parentNode instanceof Element && e.parentNode.closest('svg'));
  });
  var pictures = roots.map(function (svg) {
    var box = svg.getBoundingClientRect();
    var parent = svg.parentNode instanceof Element ? svg.parentNode.getBoundingClientRect().width : innerWidth;
    var outside = [].slice.call(svg.querySelectorAll('text')).filter(function (t) {
      var r = t.getBoundingClientRect();
      return r.width > 0 && !within(r, box);
    }).slice(0, 5).map(function (t) { return t.textContent; });
    var labels = [].slice.call(svg.querySelectorAll('text.label'));
    var boxes = labels.map(function (t) { return t.getBBox(); });
    var touching = [];
    for (var i = 0; i < boxes.length; ++i) {
      for (var j = i + 1; j < boxes.length; ++j) {
        if (near(boxes[i], boxes[j])) touching.push(labels[i].textContent + ' / ' + labels[j].textContent);
      }
    }
    var ticks = [].slice.call(svg.querySelectorAll('text.tick')).map(function (t) {
      return t.getBoundingClientRect();
    });
    var crossing = 0;
    for (var a = 0; a < ticks.length; ++a) {
      for (var b = a + 1; b < ticks.length; ++b) {
        if (Math.min(ticks[a].right, ticks[b].right) - Math.max(ticks[a].left, ticks[b].left) > 0.5 &&
            Math.min(ticks[a].bottom, ticks[b].bottom) - Math.max(ticks[a].top, ticks[b].top) > 0.5) ++crossing;
      }
    }
    return {id: svg.id, width: box.width, container: parent,
      natural: Number(svg.getAttribute('data-width') || svg.getAttribute('width')),
      outside: outside, labels: labels.length, touching: touching.slice(0, 5), tickOverlaps: crossing};
  });
  var swatches = [].slice.call(document.querySelectorAll('.swatch[data-zone]')).map(function (e) {
    var r = e.getBoundingClientRect();
    return {zone: e.getAttribute('data-zone'), left: r.left, top: r.top, width: r.width, height: r.height};
  });
  var result = JSON.stringify({width: innerWidth, scrollWidth: document.documentElement.scrollWidth,
    pictures: pictures, swatches: swatches});
  if (window.parent !== window) window.parent.postMessage(result, '*');
  else document.documentElement.setAttribute('data-measure', result);
})();
//]]></script>)";

// The page at `file` shown `width` pixels wide: in Chromium's window, or
// below the smallest width it lays a window out at, in a frame of that width
// at the window's left, which a screenshot of a window `width` wide shows
// whole. Returns the file to open and the window's width.
inline std::pair<std::filesystem::path, int> at_width(const std::filesystem::path& file, int width,
                                                      const std::filesystem::path& scratch) {
  constexpr int kSmallestWindow = 600;
  if (width >= kSmallestWindow) return {file, width};
  const std::filesystem::path frame = scratch / ("frame-" + file.filename().string() + ".html");
  std::ofstream(frame, std::ios::binary)
      << "<!DOCTYPE html><html><body style=\"margin:0\"><iframe src=\"" << file.filename().string()
      << "\" style=\"border:0;width:" << width
      << "px;height:4000px\"></iframe><script>addEventListener('message', function (e) {"
      << "document.body.setAttribute('data-measure', e.data); });</script></body></html>";
  return {frame, width};
}

// The page at `file` measured in a viewport `width` pixels wide: the JSON
// of `script` (kMeasureScript, or kPictureScript, which an SVG document takes
// too), or "" if Chromium failed.
inline std::string measured(const std::string& chromium, const std::filesystem::path& file, int width,
                            const std::filesystem::path& scratch, const char* script = kMeasureScript) {
  std::ifstream in(file, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t end = page.rfind("</body>");
  const bool svg = end == std::string::npos;
  if (svg) end = page.rfind("</svg>");
  if (end == std::string::npos) return {};
  page.insert(end, script);
  const std::filesystem::path copy = scratch / (svg ? "measured.svg" : "measured.html");
  std::ofstream(copy, std::ios::binary) << page;
  std::filesystem::path opened = copy;
  constexpr int kSmallestWindow = 600;
  if (width < kSmallestWindow) {
    opened = scratch / "frame.html";
    std::ofstream(opened, std::ios::binary)
        << "<!DOCTYPE html><html><body style=\"margin:0\"><iframe src=\"" << copy.filename().string()
        << "\" "
           "style=\"border:0;width:"
        << width << "px;height:900px\"></iframe><script>addEventListener('message', function (e) {"
        << "document.body.setAttribute('data-measure', e.data); });</script></body></html>";
  }
  const std::filesystem::path out = scratch / "measured.dom";
  const int status =
      run_chromium(chromium, "--dump-dom", opened, scratch, out,
                   std::to_string(std::max(width, kSmallestWindow)) + ",900 --virtual-time-budget=3000");
  if (status != 0) return {};
  std::ifstream dom(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(dom)), std::istreambuf_iterator<char>());
  const std::string key = "data-measure=\"";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  return resolved(
      std::string_view(text).substr(at + key.size(), text.find('"', at + key.size()) - at - key.size()));
}

// One start tag of a document: its name and attributes, entities resolved.
struct Element {
  std::string tag;
  std::map<std::string, std::string> attributes;

  [[nodiscard]] bool has_class(std::string_view name) const {
    const auto it = attributes.find("class");
    if (it == attributes.end()) return false;
    std::stringstream words(it->second);
    std::string word;
    while (words >> word) {
      if (word == name) return true;
    }
    return false;
  }
  [[nodiscard]] std::string get(const std::string& name) const {
    const auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
  }
  [[nodiscard]] double number(const std::string& name) const { return std::stod(get(name)); }
};

inline std::string resolved(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    const std::string_view entity = text.substr(i, end - i + 1);
    if (entity == "&amp;")
      out += '&';
    else if (entity == "&lt;")
      out += '<';
    else if (entity == "&gt;")
      out += '>';
    else if (entity == "&quot;")
      out += '"';
    else
      out += entity;
    i = end;
  }
  return out;
}

// Every start tag of an HTML or XML text, in order. The documents are the
// tool's own and Chromium's serialisation of them: attribute values are
// always quoted.
inline std::vector<Element> start_tags(const std::string& text) {
  std::vector<Element> elements;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    ++i;
    if (i >= text.size() || !(std::isalpha(static_cast<unsigned char>(text[i])) != 0)) continue;
    Element e;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) != 0 || text[i] == '-')) {
      e.tag += text[i++];
    }
    while (i < text.size() && text[i] != '>') {
      if (std::isspace(static_cast<unsigned char>(text[i])) != 0 || text[i] == '/') {
        ++i;
        continue;
      }
      std::string name;
      while (i < text.size() && text[i] != '=' && text[i] != '>' &&
             std::isspace(static_cast<unsigned char>(text[i])) == 0) {
        name += text[i++];
      }
      std::string value;
      if (i < text.size() && text[i] == '=') {
        const char quote = text[++i];
        const std::size_t end = text.find(quote, i + 1);
        value = resolved(std::string_view(text).substr(i + 1, end - i - 1));
        i = end + 1;
      }
      e.attributes[name] = value;
    }
    elements.push_back(std::move(e));
  }
  return elements;
}

// The vertices of a path drawn with M, l and v commands, each a point.
struct Point {
  double x;
  double y;
};
inline std::vector<Point> path_vertices(const std::string& d, double scale) {
  std::vector<Point> points;
  double x = 0;
  double y = 0;
  const char* p = d.c_str();
  char* end = nullptr;
  while (*p != '\0') {
    const char command = *p++;
    if (command == 'M') {
      x = std::strtod(p, &end);
      y = std::strtod(end, &end);
    } else if (command == 'l') {
      x += std::strtod(p, &end);
      y += std::strtod(end, &end);
    } else if (command == 'v') {
      y += std::strtod(p, &end);
    } else {
      continue;
    }
    p = end;
    points.push_back({x * scale, y * scale});
  }
  return points;
}

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
  [[nodiscard]] std::uint32_t colour(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[at]} << 16) | (std::uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
  }
};

inline Picture read_png(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    picture.rgb.clear();
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

}  // namespace zelk::test
