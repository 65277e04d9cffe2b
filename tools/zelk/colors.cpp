/*
 * Decides whether text bound for standard output or standard error is coloured, and wraps it in
 * escape sequences when it is. One process-wide choice, set by set_color_when, governs both
 * streams. painted asks colors_on, which answers at once for always and never, and for automatic
 * looks at the environment and the terminal. That answer is kept per stream, so later changes to
 * NO_COLOR or TERM go unnoticed, while a new choice still takes effect.
 */
#include "colors.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace zelk::cli {
namespace {

ColorWhen chosen = ColorWhen::automatic;
// What auto found for each stream, asked once: a difference prints a line at a time.
std::array<std::optional<bool>, 2> found;

bool terminal_allows_color(Stream stream) {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return isatty(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

// SGR sequences: bold red, bold yellow, red, green.
std::string_view sequence(Paint paint) {
  switch (paint) {
    case Paint::error:
      return "\x1b[1;31m";
    case Paint::warning:
      return "\x1b[1;33m";
    case Paint::removed:
      return "\x1b[31m";
    case Paint::added:
      return "\x1b[32m";
  }
  return "";
}

}  // namespace

std::vector<EnvironmentVariable> color_environment() {
  return {{"NO_COLOR", "Set to anything but the empty text: no colour where --color is auto, the default."},
          {"TERM", "dumb: no colour where --color is auto."}};
}

std::vector<std::string> color_words() { return {"auto", "always", "never"}; }

void set_color_when(std::string_view word) {
  // Any word other than always and never selects automatic.
  chosen = word == "always" ? ColorWhen::always : word == "never" ? ColorWhen::never : ColorWhen::automatic;
}

bool colors_on(Stream stream) {
  switch (chosen) {
    case ColorWhen::always:
      return true;
    case ColorWhen::never:
      return false;
    case ColorWhen::automatic:
      break;
  }
  std::optional<bool>& known = found[stream == Stream::output ? 0 : 1];
  // An empty optional means not asked yet, so a stored false is not asked again.
  if (!known) known = terminal_allows_color(stream);
  return *known;
}

std::string painted(std::string_view text, Paint paint, Stream stream) {
  // Empty text gets no escape codes, even under always.
  if (text.empty() || !colors_on(stream)) return std::string(text);
  std::string out(sequence(paint));
  out += text;
  out += "\x1b[0m";
  return out;
}

}  // namespace zelk::cli
