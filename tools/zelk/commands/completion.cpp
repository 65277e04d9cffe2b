// zelk completion: the shell completion script, made from the command table.

#include "commands/command.hpp"
#include "commands/shell.hpp"
#include "files.hpp"

namespace zelk::cli {

// CLI11 keeps a reference to the string and runs the callback after this function has returned, so
// both share ownership of it. The script is made in the callback because the later rows of the
// table are not yet defined at this point.
void define_completion(CLI::App& command, CommandContext& context) {
  const auto shell = std::make_shared<std::string>();
  command.add_option("SHELL", *shell, "bash, zsh or fish")
      ->required()
      ->check(CLI::IsMember(completion_shells()));
  command.footer(
      "`cmake --install` puts each script where its shell looks. By hand:\n"
      "  bash: source <(zelk completion bash)\n"
      "  zsh:  zelk completion zsh > \"${fpath[1]}/_zelk\"\n"
      "  fish: zelk completion fish > ~/.config/fish/completions/zelk.fish\n"
      "Example:\n  zelk completion bash > ~/.local/share/bash-completion/completions/zelk");
  command.callback([shell, &context] { write_standard_output(completion_script(context.tool, *shell)); });
}

}  // namespace zelk::cli
