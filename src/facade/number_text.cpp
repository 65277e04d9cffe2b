// The library's number printing, public (zelk/number_text.hpp).
#include "zelk/number_text.hpp"

#include <string>

#include "image/number_text.hpp"

namespace zelk {

std::string number_text(double value) { return detail::shortest_text(value); }
std::string number_text(float value) { return detail::shortest_text(value); }
std::string rounded_number_text(double value, int precision) {
  return detail::general_text(value, precision);
}

}  // namespace zelk
