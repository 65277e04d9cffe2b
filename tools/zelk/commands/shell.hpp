// The shell completions and the manual page of the tool, made from its
// command definitions, so that neither can name a command or an option that
// the tool does not have.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

// The shells that `zelk completion` writes a script for.
std::vector<std::string> completion_shells();

// The completion script of `shell` (one of completion_shells()) for the tool
// that `app` defines.
std::string completion_script(const CLI::App& app, std::string_view shell);

// zelk(1) in man(7) markup: every command with its arguments, options and
// examples, the exit statuses and the environment.
std::string manual_page(const CLI::App& app, std::string_view version);

}  // namespace zelk::cli
