// The C++ findings on images in files, for the bindings' tests: they hand the
// images they built to this program and compare what it prints with the
// findings their own binding gives, so that none of them restates a message.
//
//   zelk_check_reference [user=FILE] [factory=FILE] [trajectory=FILE] [cam=FILE] [v113=FILE]
//   zelk_check_reference rules
//
// One line for each finding, skipped check or rule, its parts separated by
// tabs, a part's backslashes, tabs and other control characters written
// \\, \t, \n, \r or \xHH:
//
//   finding  rule  severity  image  field  entry  id  related  message
//   skipped  rule  image  reason
//   rule     id  severity  summary
//
// `entry` and `id` are empty where the finding has none; `related` is the
// entries separated by spaces. Status 0, or 2 with a message when an
// argument or a file is wrong or the check raises.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/check.hpp>

namespace {

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      out.append("\\x").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

const char* severity_name(zelk::CheckSeverity severity) {
  return severity == zelk::CheckSeverity::error ? "error" : "warning";
}

void print_line(const std::vector<std::string>& parts) {
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line.push_back('\t');
    line += escaped(parts[i]);
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

std::vector<std::uint8_t> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "rules") {
    for (const zelk::CheckRule& r : zelk::check_rules())
      print_line({"rule", std::string(r.id), severity_name(r.severity), std::string(r.summary)});
    return 0;
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) throw std::runtime_error("not IMAGE=FILE: " + std::string(arg));
    files[std::string(arg.substr(0, equals))] = read_whole(std::string(arg.substr(equals + 1)));
  }
  zelk::MachineImages images;
  const std::pair<const char*, std::optional<std::span<const std::uint8_t>>*> members[] = {
      {"user", &images.user}, {"factory", &images.factory}, {"trajectory", &images.trajectory},
      {"cam", &images.cam},   {"v113", &images.v113},
  };
  for (const auto& file : files) {
    const std::string& name = file.first;
    const auto* member = std::find_if(std::begin(members), std::end(members),
                                      [&name](const auto& m) { return name == m.first; });
    if (member == std::end(members)) throw std::runtime_error("no image is called " + name);
    *member->second = file.second;
  }

  const zelk::CheckResult result = zelk::check_configuration(images);
  for (const zelk::CheckFinding& f : result.findings) {
    std::string related;
    for (const std::int32_t r : f.place.related) {
      if (!related.empty()) related.push_back(' ');
      related.append(std::to_string(r));
    }
    print_line({"finding", std::string(f.rule), severity_name(f.severity),
                std::string(zelk::kind_name(f.place.image)), f.place.field,
                f.place.entry >= 0 ? std::to_string(f.place.entry) : "",
                f.place.id ? std::to_string(*f.place.id) : "", related, f.message});
  }
  for (const zelk::SkippedCheck& s : result.skipped)
    print_line({"skipped", std::string(s.rule), std::string(zelk::kind_name(s.image)), s.reason});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelk_check_reference: %s\n", e.what());
    return 2;
  }
}
