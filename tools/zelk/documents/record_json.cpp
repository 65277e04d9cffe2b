#include "documents/record_json.hpp"

#include <limits>

namespace zelk::cli {

std::vector<std::string> document_keys(const RecordInfo& record) {
  std::vector<std::string> keys;
  for (const RecordField& field : record.fields) {
    if (field.transfer != RecordTransfer::never) keys.emplace_back(field.name);
  }
  return keys;
}

double per_mille_input(double shown) {
  // The factor of the per_mille rule (records.def).
  constexpr double kMilli = 1000.0;
  if (!std::isfinite(shown)) return shown;
  const auto shows = [&](double stored) { return stored * kMilli == shown; };
  double stored = shown / kMilli;
  if (!shows(stored)) {
    double down = stored;
    double up = stored;
    for (int step = 0; step < 4 && !shows(stored); ++step) {
      down = std::nextafter(down, -std::numeric_limits<double>::infinity());
      up = std::nextafter(up, std::numeric_limits<double>::infinity());
      if (shows(down)) stored = down;
      if (shows(up)) stored = up;
    }
    if (!shows(stored)) return shown;
  }
  double input = stored * kMilli;
  double down = input;
  double up = input;
  for (int step = 0; step < 8 && input / kMilli != stored; ++step) {
    down = std::nextafter(down, -std::numeric_limits<double>::infinity());
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    if (down / kMilli == stored) input = down;
    if (up / kMilli == stored) input = up;
  }
  return input;
}

}  // namespace zelk::cli
