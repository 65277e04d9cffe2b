#!/usr/bin/env bash
# The manual page and the completions as their users meet them: installed by
# `cmake --install`, the page rendered by man with no groff warning, and each
# shell's script loaded by that shell, completing what the tool's own help
# lists.
#   shell_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
zelk=$work/prefix/bin/zelk
share=$work/prefix/share
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The commands that `zelk --help` lists, which everything below must know.
mapfile -t commands < <("$zelk" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ ${#commands[@]} -ge 10 ] || fail "zelk --help lists ${#commands[@]} commands"

page=$share/man/man1/zelk.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on zelk.1"
[ -z "$warnings" ] || fail "groff warns on zelk.1: $warnings"
rendered=$(MANWIDTH=100 man -P cat -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS 'EXIT STATUS' ENVIRONMENT; do
  grep -qx "$section" <<<"$rendered" || fail "zelk(1) has no $section section"
done
for command in "${commands[@]}"; do
  grep -q "^   zelk $command" <<<"$rendered" || fail "zelk(1) does not describe zelk $command"
done
grep -q -- '--error-on' <<<"$rendered" || fail "zelk(1) does not list check's --error-on"
grep -q -- '--color' <<<"$rendered" || fail "zelk(1) does not list --color"
grep -q '^       NO_COLOR' <<<"$rendered" || fail "zelk(1) does not tell NO_COLOR"
# Each option's value is named for what it takes (FILE, WHEN), not for its C++ type.
generic=$(grep -E '\\fI(VALUE|TEXT|INT|UINT|FLOAT)\\fR' "$page") && fail "zelk(1) names a value by its type: $generic"
for command in "${commands[@]}"; do
  generic=$("$zelk" help "$command" | grep -E '^ +-.* (TEXT|INT|UINT|FLOAT)( |$)') &&
    fail "zelk help $command names a value by its type: $generic"
done

# bash: the installed script, sourced, completes commands, options and the values it knows.
complete_bash() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zelk; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$share/bash-completion/completions/zelk" "$@"
}
[ "$(complete_bash zelk "" | sort)" = "$(printf '%s\n' "${commands[@]}" | sort)" ] ||
  fail "bash completes other commands than zelk --help lists"
[ "$(complete_bash zelk check --er)" = "--error-on" ] || fail "bash: zelk check --er"
[ "$(complete_bash zelk help dif)" = "diff" ] || fail "bash: zelk help dif"
[ "$(complete_bash zelk completion f)" = "fish" ] || fail "bash: zelk completion f"
[ "$(complete_bash zelk schema ma)" = "machine" ] || fail "bash: zelk schema ma"
# --color's words, after the tool's own option and a command's, with its value apart or after '='.
[ "$(complete_bash zelk --color al)" = "always" ] || fail "bash: zelk --color al"
[ "$(complete_bash zelk check --color = n)" = "never" ] || fail "bash: zelk check --color=n"
[ "$(complete_bash zelk --color always ch)" = "check" ] || fail "bash: zelk --color always ch"
[ "$(complete_bash zelk --color = always help dif)" = "diff" ] || fail "bash: zelk --color=always help dif"
touch "$work/user.bin"
[ "$(cd "$work" && complete_bash zelk info us)" = "user.bin" ] || fail "bash: files for zelk info"

# fish: the vendor script, loaded as fish loads it, answers `complete -C`.
fish_script=$share/fish/vendor_completions.d/zelk.fish
[ "$(fish -c "source '$fish_script'; complete -C 'zelk mig'" | cut -f1)" = "migrate" ] || fail "fish: zelk mig"
options=$(fish -c "source '$fish_script'; complete -C 'zelk dump --'" | cut -f1)
grep -qx -- '--factory' <<<"$options" || fail "fish: zelk dump -- gave: $options"
words=$(fish -c "source '$fish_script'; complete -C 'zelk diff --color '" | cut -f1 | sort | tr '\n' ' ')
[ "$words" = "always auto never " ] || fail "fish: zelk diff --color gave: $words"

# zsh: the vendor script parses, and compinit registers it for zelk from its folder.
zsh -n "$share/zsh/vendor-completions/_zelk" || fail "zsh: _zelk does not parse"
registered=$(zsh -fc "fpath=('$share/zsh/vendor-completions' \$fpath); autoload -U compinit; compinit -u -D; print -- \${_comps[zelk]}")
[ "$registered" = "_zelk" ] || fail "zsh: compinit registers '$registered' for zelk"

# An option that the tool does not have gets the nearest one that it does.
if message=$("$zelk" --verison 2>&1); then fail "zelk --verison succeeded"; fi
grep -q "unknown option '--verison'; did you mean \"--version\"" <<<"$message" || fail "zelk --verison: $message"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the manual page and the bash, zsh and fish completions work as installed"
