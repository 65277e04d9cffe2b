#!/usr/bin/env python3
"""Runs every fenced code block of one documentation page, as a reader would.

A page runs in a fresh folder of its own, its blocks in their order, so that a
block may use what an earlier block of the page made (an image, a file). The
installed library (a `cmake --install` of the build into PREFIX) is on every
search path a user's machine would have it on: its `bin/` on PATH, PREFIX for
CMake and pkg-config, its libraries for the loader and Mono, and the build's
Python module on PYTHONPATH.

By its info string a block is:
  cpp      a C++20 program, compiled and linked with `pkg-config zelk`, then run
           (its own code under AddressSanitizer and UndefinedBehaviorSanitizer)
  c        a C99 program, likewise
  csharp   a C# program, compiled by Mono's mcs against ZelkLib.dll, then run
  python   a Python program, run by the interpreter that the module is built for
  sh       a shell script, run by bash with -e and pipefail
  console  `$ ` lines are commands, run in turn; the other lines are their
           output, which must be exactly what the commands print
  json     parsed as JSON; a zelk document (with "kind" and "version") is built
           by `zelk build`
  text     shown, not run: output, a layout, an example of a message
  cmake, xml  a file that later blocks use: only with file: (below)
A comment on the lines just before a block's fence changes what is done with it:
  <!-- fragment: NAME -->  the block is put in place of the line holding
                            @BLOCK@ in tests/docs/harnesses/NAME, and that is run
  <!-- file: NAME -->      the block is written to NAME in the page's folder
                            (for the later blocks) and not run by itself
  <!-- output -->          (json, text) the block is the stdout of the block
                            before it: equal as JSON, or line by line as text
  <!-- exit: N -->         the block's exit status is N, not 0 (of a console
                            block: its last command's)
  <!-- append: ARGS -->    (sh) each command runs with ARGS added: a long run
                            (a benchmark) checked for its flags and that it
                            prints something (a filter that names a case)
  <!-- in: repository -->  (sh) the block runs from the repository's root, as
                            its page says; it may write under build/ only
  <!-- run-by: TEST -->    the ctest test TEST runs these commands; here it is
                            checked that TEST exists. run-by: ci: each command
                            is a script of the repository that CI runs, or a
                            command that scripts/test.sh runs (the set-up and
                            developer commands, which build and test this tree)
A block of any other info string, or none, fails the page, and so does a link
to a file of the repository that is not there, or to a heading it lacks.

    run_blocks.py --source DIR --build DIR --prefix DIR [--python EXE] PAGE.md
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

FENCE = re.compile(r"^(?P<indent> {0,3})(?P<fence>```+|~~~+)(?P<info>[^`]*)$")
MARKER = re.compile(r"^\s*<!--\s*(?P<key>[a-z-]+)(?::\s*(?P<value>.*?))?\s*-->\s*$")
KINDS = {"cpp", "c", "csharp", "python", "sh", "console", "json", "text"}
# Files that other blocks use (a CMakeLists.txt, a project file): with file: only.
DATA_KINDS = {"cmake", "xml"}
MARKERS = {"fragment", "file", "output", "exit", "append", "run-by", "in"}
TIMEOUT = 600
# A program of the pages is one that a reader copies: its own code runs under the sanitizers.
SANITIZE = ["-fsanitize=address,undefined", "-fno-sanitize-recover=all"]


@dataclass
class Block:
    line: int  # of the opening fence, counted from 1
    info: str
    text: str
    markers: dict = field(default_factory=dict)


class BlockFailure(Exception):
    pass


def blocks_of(page: Path) -> list[Block]:
    lines = page.read_text(encoding="utf-8").split("\n")
    blocks = []
    used = set()  # the lines of the markers that precede a block
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        fence, info = opening["fence"], opening["info"].strip()
        markers = {}
        j = i - 1
        while j >= 0 and (m := MARKER.match(lines[j])):
            markers[m["key"]] = m["value"] or ""
            used.add(j)
            j -= 1
        body = []
        k = i + 1
        while k < len(lines) and not (lines[k].strip().startswith(fence[0] * len(fence))
                                      and lines[k].strip().strip(fence[0]) == ""):
            body.append(lines[k][len(opening["indent"]):] if lines[k].startswith(opening["indent"]) else lines[k])
            k += 1
        if k == len(lines):
            raise BlockFailure(f"{page.name}:{i + 1}: the block is never closed")
        blocks.append(Block(i + 1, info, "\n".join(body) + "\n", markers))
        i = k + 1
    # A marker with a blank line after it marks nothing, and its block would run unmarked.
    for n, line in enumerate(lines):
        if n not in used and (m := MARKER.match(line)) and m["key"] in MARKERS:
            raise BlockFailure(f"{page.name}:{n + 1}: the marker <!-- {m['key']} --> stands before no block")
    return blocks


class Page:
    def __init__(self, args, page: Path):
        self.args = args
        self.page = page
        self.folder = Path(tempfile.mkdtemp(prefix=f"zelk-docs-{page.stem}-"))
        self.home = Path(tempfile.mkdtemp(prefix="zelk-docs-home-"))
        self.last_output = None
        prefix = Path(args.prefix)
        libdirs = [d for d in (prefix / "lib", prefix / "lib64") if d.is_dir()]
        lib = libdirs[0] if libdirs else prefix / "lib"
        self.libdir = lib
        python_dir = Path(args.build) / "python"
        self.env = {
            "PATH": f"{prefix / 'bin'}:{Path(args.python).parent}:/usr/local/bin:/usr/bin:/bin",
            "HOME": str(self.home),
            "LANG": "C.UTF-8",
            "TMPDIR": str(self.home),
            "CMAKE_PREFIX_PATH": str(prefix),
            "PKG_CONFIG_PATH": str(lib / "pkgconfig"),
            "LD_LIBRARY_PATH": str(lib),
            "MONO_PATH": str(lib),
            "PYTHONPATH": str(python_dir),
            "PYTHONDONTWRITEBYTECODE": "1",
            "CMAKE_BUILD_PARALLEL_LEVEL": "4",
        }
        for passed in ("ZELK_CHROMIUM", "DISPLAY"):
            if passed in os.environ:
                self.env[passed] = os.environ[passed]

    def run(self, command, block, name, stdin=None, cwd=None):
        try:
            result = subprocess.run(command, cwd=cwd or self.folder, env=self.env, input=stdin,
                                    capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise BlockFailure(f"{name} did not end within {TIMEOUT} s") from None
        return result

    def expect(self, result, block, what, status=0):
        if result.returncode != status:
            raise BlockFailure(f"{what} ended with status {result.returncode}, not {status}\n"
                               f"--- stdout\n{result.stdout}--- stderr\n{result.stderr}")
        return result

    def compile_and_run(self, block, source_name, compile_command, run_command):
        source = self.folder / source_name
        source.write_text(block.text)
        self.expect(self.run(compile_command, block, "compiling"), block, "compiling")
        status = int(block.markers.get("exit", 0))
        result = self.expect(self.run(run_command, block, "the program"), block, "the program", status)
        self.last_output = result.stdout
        return result

    def check(self, block: Block):
        unknown = set(block.markers) - MARKERS
        if unknown:
            raise BlockFailure(f"unknown marker {', '.join(sorted(unknown))}")
        if block.info in DATA_KINDS and "file" not in block.markers:
            raise BlockFailure(f"a ```{block.info} block is a file: mark it <!-- file: NAME -->")
        if block.info not in KINDS | DATA_KINDS:
            raise BlockFailure(f"unknown info string \"{block.info}\": one of "
                               + ", ".join(sorted(KINDS | DATA_KINDS)))
        if block.markers.get("in", "repository") != "repository":
            raise BlockFailure(f"in: \"{block.markers['in']}\": only in: repository")
        if "run-by" in block.markers:
            return self.check_run_by(block)
        if "file" in block.markers:
            name = block.markers["file"]
            if not name or Path(name).is_absolute() or ".." in Path(name).parts:
                raise BlockFailure(f"file: \"{name}\" is no name within the page's folder")
            target = self.folder / name
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(block.text)
            if block.info == "json":
                self.parse_json(block)
            return None
        if "fragment" in block.markers:
            block = self.in_harness(block)
        return getattr(self, "run_" + block.info)(block)

    def check_run_by(self, block):
        test = block.markers["run-by"]
        if test == "ci":
            return self.check_ci(block)
        listed = subprocess.run(["ctest", "--test-dir", self.args.build, "-N", "-R", f"^{re.escape(test)}$"],
                                capture_output=True, text=True)
        if f" {test}\n" not in listed.stdout:
            raise BlockFailure(f"run-by: no test named \"{test}\" in {self.args.build}")

    def check_ci(self, block):
        source = Path(self.args.source)
        ci = (source / ".ci" / "run").read_text() + (source / "scripts" / "test.sh").read_text()
        for line in block.text.replace("\\\n", " ").split("\n"):
            words = shlex.split(line, comments=True)
            if not words:
                continue
            script = source / words[0]
            if "/" not in words[0]:
                # A tool's command (cmake, ctest) as the test script runs it.
                if " ".join(words[:3]) not in ci:
                    raise BlockFailure(f"run-by: ci: scripts/test.sh runs no `{' '.join(words[:3])}`")
                continue
            if not (script.is_file() and os.access(script, os.X_OK)):
                raise BlockFailure(f"run-by: ci: {words[0]} is no executable script of the repository")
            if words[0] != "scripts/main.sh" and words[0] not in ci:
                raise BlockFailure(f"run-by: ci: neither .ci/run nor scripts/test.sh runs {words[0]}")

    def in_harness(self, block):
        name = block.markers["fragment"]
        harness = Path(self.args.source) / "tests" / "docs" / "harnesses" / name
        if not harness.is_file():
            raise BlockFailure(f"fragment: no harness tests/docs/harnesses/{name}")
        text = harness.read_text()
        if text.count("@BLOCK@") != 1:
            raise BlockFailure(f"the harness {name} holds no single @BLOCK@ line")
        lines = text.split("\n")
        at = next(i for i, line in enumerate(lines) if "@BLOCK@" in line)
        lines[at:at + 1] = block.text.rstrip("\n").split("\n")
        return Block(block.line, block.info, "\n".join(lines), {k: v for k, v in block.markers.items()
                                                                if k != "fragment"})

    def pkg_config(self):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "zelk"], env=self.env,
                               capture_output=True, text=True)
        if flags.returncode != 0:
            raise BlockFailure("pkg-config --cflags --libs zelk failed: " + flags.stderr)
        return shlex.split(flags.stdout)

    def run_cpp(self, block):
        return self.compile_and_run(
            block, "block.cpp",
            ["g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", *SANITIZE, "block.cpp", *self.pkg_config(),
             "-o", "block"],
            ["./block"])

    def run_c(self, block):
        return self.compile_and_run(
            block, "block.c",
            ["gcc", "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *SANITIZE, "block.c",
             *self.pkg_config(), "-o", "block"],
            ["./block"])

    def run_csharp(self, block):
        dll = self.libdir / "ZelkLib.dll"
        return self.compile_and_run(
            block, "block.cs",
            ["mcs", "-sdk:4.7.2", "-warnaserror+", f"-r:{dll}", "-out:block.exe", "block.cs"],
            ["mono", "block.exe"])

    def run_python(self, block):
        (self.folder / "block.py").write_text(block.text)
        status = int(block.markers.get("exit", 0))
        result = self.expect(self.run([self.args.python, "block.py"], block, "python"), block, "python", status)
        self.last_output = result.stdout
        return result

    def run_sh(self, block):
        text = block.text
        if "append" in block.markers:
            text = append_to_commands(text, block.markers["append"])
        (self.folder / "block.sh").write_text(text)
        status = int(block.markers.get("exit", 0))
        script = self.folder / "block.sh"
        cwd = Path(self.args.source) if "in" in block.markers else self.folder
        result = self.expect(self.run(["bash", "-euo", "pipefail", str(script)], block, "the script", cwd=cwd),
                             block, "the script", status)
        if "append" in block.markers and not result.stdout.strip():
            raise BlockFailure(f"with {block.markers['append']} added, the commands printed nothing "
                               "(does a filter name no case?)")
        self.last_output = result.stdout
        return result

    def run_console(self, block):
        commands, expected = [], []
        for line in block.text.rstrip("\n").split("\n"):
            if line.startswith("$ "):
                commands.append(line[2:])
                expected.append([])
            elif commands:
                expected[-1].append(line)
            elif line.strip():
                raise BlockFailure("a console block starts with a `$ ` command")
        for n, (command, shown) in enumerate(zip(commands, expected)):
            result = self.run(["bash", "-o", "pipefail", "-c", command], block, command)
            # exit: N is the status of the last command; every other one succeeds.
            status = int(block.markers.get("exit", 0)) if n == len(commands) - 1 else 0
            if result.returncode != status:
                raise BlockFailure(f"`{command}` ended with status {result.returncode}, not {status}\n"
                                   f"{result.stderr}")
            printed = result.stdout.rstrip("\n").split("\n") if result.stdout else []
            if [s.rstrip() for s in printed] != [s.rstrip() for s in shown]:
                raise BlockFailure(f"`{command}` printed\n{result.stdout}where the page shows\n"
                                   + "\n".join(shown))
            self.last_output = result.stdout

    def parse_json(self, block):
        try:
            return json.loads(block.text)
        except json.JSONDecodeError as e:
            raise BlockFailure(f"not JSON: {e}") from None

    def run_json(self, block):
        value = self.parse_json(block)
        if "output" in block.markers:
            return self.compare_output(block, lambda printed: json.loads(printed) == value)
        if isinstance(value, dict) and "kind" in value and "version" in value:
            document = self.folder / "block.json"
            document.write_text(block.text)
            out = "built/" if value["kind"] == "machine" else "built.bin"
            self.expect(self.run(["zelk", "build", "block.json", "-o", out], block, "zelk build"),
                        block, "zelk build of the document")

    def run_text(self, block):
        if "output" in block.markers:
            return self.compare_output(
                block, lambda printed: [s.rstrip() for s in printed.rstrip("\n").split("\n")]
                == [s.rstrip() for s in block.text.rstrip("\n").split("\n")])
        return None

    def compare_output(self, block, same):
        if self.last_output is None:
            raise BlockFailure("output: no block before this one printed anything")
        try:
            agrees = same(self.last_output)
        except (json.JSONDecodeError, ValueError):
            agrees = False
        if not agrees:
            raise BlockFailure(f"the block before printed\n{self.last_output}\nwhere the page shows\n{block.text}")
        return None


def append_to_commands(script, extra):
    """ARGS added at the end of each command line of a script (its continuation lines joined)."""
    joined = script.replace("\\\n", " ")
    out = []
    for line in joined.split("\n"):
        if line.strip() and not line.lstrip().startswith("#"):
            line = line + " " + extra
        out.append(line)
    return "\n".join(out)


LINK = re.compile(r"\]\((?P<target>[^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} (?P<title>.+?)\s*$")


def anchors_of(page: Path) -> set[str]:
    """The anchors of a page's headings, as a Markdown viewer makes them."""
    anchors, fenced = set(), False
    for line in page.read_text(encoding="utf-8").split("\n"):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced and (m := HEADING.match(line)):
            anchor = re.sub(r"[^\w\- ]", "", m["title"].lower()).replace(" ", "-")
            # A second heading of the same words is ANCHOR-1, a third ANCHOR-2.
            suffix = 0
            unique = anchor
            while unique in anchors:
                suffix += 1
                unique = f"{anchor}-{suffix}"
            anchors.add(unique)
    return anchors


def check_links(page: Path) -> list[str]:
    """Each link to a file of the repository names one that is there, and an anchor a heading of it."""
    broken, fenced = [], False
    for n, line in enumerate(page.read_text(encoding="utf-8").split("\n"), start=1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        for m in [] if fenced else LINK.finditer(line):
            target = m["target"]
            if re.match(r"^[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            file = (page.parent / path).resolve() if path else page
            if not file.exists():
                broken.append(f"{page.name}:{n}: the link {target} names no file")
            elif anchor and file.suffix == ".md" and anchor not in anchors_of(file):
                broken.append(f"{page.name}:{n}: the link {target} names no heading of {file.name}")
    return broken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--keep", action="store_true", help="keep the page's folder")
    parser.add_argument("page")
    parser.add_argument("--verbose", action="store_true", help="print what each block prints")
    args = parser.parse_args()
    args.source, args.build, args.prefix = (str(Path(d).resolve()) for d in (args.source, args.build, args.prefix))
    args.page = str(Path(args.page).resolve())
    page_path = Path(args.page)
    name = page_path.relative_to(args.source) if page_path.is_relative_to(args.source) else page_path
    try:
        blocks = blocks_of(page_path)
    except BlockFailure as e:
        print(e, file=sys.stderr)
        return 1
    broken = check_links(page_path)
    if broken:
        print("\n".join(broken), file=sys.stderr)
        return 1
    page = Page(args, page_path)
    try:
        for block in blocks:
            try:
                page.check(block)
            except BlockFailure as e:
                print(f"{name}:{block.line}: the ```{block.info} block: {e}", file=sys.stderr)
                print(f"(the page's folder: {page.folder})", file=sys.stderr)
                args.keep = True
                return 1
            print(f"{name}:{block.line}: ```{block.info} ok")
            if args.verbose and page.last_output:
                print(page.last_output, end="")
    finally:
        if not args.keep:
            shutil.rmtree(page.folder, ignore_errors=True)
            shutil.rmtree(page.home, ignore_errors=True)
    print(f"{name}: {len(blocks)} blocks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
