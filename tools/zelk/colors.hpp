// Colour on a terminal: `--color=auto|always|never`. Auto colours a stream
// only when it is a terminal, and never when NO_COLOR is set to anything but
// the empty text or TERM is "dumb"; always colours even then. JSON is never
// coloured: only the text for people passes through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

enum class ColorWhen { automatic, always, never };

// The words --color takes: "auto", "always", "never".
std::vector<std::string> color_words();
// Chooses for the rest of the process; `word` is one of color_words().
void set_color_when(std::string_view word);

enum class Stream { output, error };  // standard output, standard error

// What a coloured text stands for.
enum class Paint {
  error,    // an error: a message's lead, a finding's rule
  warning,  // a warning
  removed,  // the first side of a difference
  added,    // the second side of a difference
};

// Whether text for `stream` is coloured, as --color and the environment say.
bool colors_on(Stream stream);

// The environment variables that auto reads, each with what it does, for the
// manual page.
struct EnvironmentVariable {
  std::string_view name;
  std::string_view meaning;
};
std::vector<EnvironmentVariable> color_environment();

// `text` in the paint's colour when `stream` is coloured, else as it stands.
std::string painted(std::string_view text, Paint paint, Stream stream);

}  // namespace zelk::cli
