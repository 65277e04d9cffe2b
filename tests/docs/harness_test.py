"""The page runner finds each block, runs it by its info string and markers, and
fails a page naming its line: small pages of each kind, in a source tree of their own.
The build and its installed prefix come from ZELK_DOCS_BUILD and ZELK_DOCS_PREFIX."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

RUNNER = Path(__file__).resolve().parent / "run_blocks.py"
FENCE = "```"


def run_page(tmp_path, text, harnesses=None):
    source = tmp_path / "source"
    (source / "tests" / "docs" / "harnesses").mkdir(parents=True, exist_ok=True)
    for name, body in (harnesses or {}).items():
        (source / "tests" / "docs" / "harnesses" / name).write_text(body)
    page = source / "page.md"
    page.write_text(text.replace("'''", FENCE))
    prefix = os.environ.get("ZELK_DOCS_PREFIX", str(tmp_path / "prefix"))
    build = os.environ.get("ZELK_DOCS_BUILD", str(tmp_path))
    # The page's folder (kept when a block fails) in the test's own.
    env = dict(os.environ, TMPDIR=str(tmp_path))
    return subprocess.run([sys.executable, str(RUNNER), "--source", str(source), "--build", build,
                           "--prefix", prefix, str(page)], capture_output=True, text=True, timeout=120, env=env)


PASSING = {
    "blocks share the page's folder, in order": """
'''sh
echo made > made.txt
'''
'''sh
test "$(cat made.txt)" = made
'''
""",
    "a file for a later block": """
<!-- file: data/numbers.json -->
'''json
[1, 2, 3]
'''
'''python
import json
assert json.load(open("data/numbers.json")) == [1, 2, 3]
'''
""",
    "console output as shown": """
'''console
$ printf 'a\\nb\\n'
a
b
$ true
'''
""",
    "output compared as JSON": """
'''sh
echo '{"b": 2, "a": [1]}'
'''
<!-- output -->
'''json
{"a": [1], "b": 2}
'''
""",
    "output compared as text": """
'''python
print("one")
print("two")
'''
<!-- output -->
'''text
one
two
'''
""",
    "an expected status": """
<!-- exit: 3 -->
'''sh
exit 3
'''
""",
    "a fragment in its harness": """
<!-- fragment: check.py -->
'''python
value = double(21)
'''
""",
    "JSON that is no document is only parsed": """
'''json
{"kind": "user", "file": "user.bin"}
'''
""",
    "a console block's last status": """
<!-- exit: 1 -->
'''console
$ echo shown
shown
$ false
'''
""",
    "text only shown": """
'''text
anything at all; not run
'''
""",
}

FAILING = {
    "an unknown info string": ("""
'''rust
fn main() {}
'''
""", ":2: the ```rust block: unknown info string \"rust\""),
    "a block with no info string": ("""
text

'''
ls
'''
""", ':4: the ``` block: unknown info string ""'),
    "a failing command": ("""
'''sh
true
'''

'''sh
false
true
'''
""", ":6: the ```sh block: the script ended with status 1, not 0"),
    "a console command that fails before the last": ("""
<!-- exit: 1 -->
'''console
$ false
$ false
'''
""", "`false` ended with status 1, not 0"),
    "a status other than the expected one": ("""
<!-- exit: 1 -->
'''sh
true
'''
""", ":3: the ```sh block: the script ended with status 0, not 1"),
    "console output that differs": ("""
'''console
$ echo 41
42
'''
""", "`echo 41` printed\n41\nwhere the page shows\n42"),
    "JSON output that differs": ("""
'''sh
echo '{"a": 1}'
'''
<!-- output -->
'''json
{"a": 2}
'''
""", ":6: the ```json block: the block before printed"),
    "JSON that does not parse": ("""
'''json
{"a": 1,}
'''
""", ":2: the ```json block: not JSON"),
    "a document that zelk does not build": ("""
'''json
{"kind": "user", "version": 1, "sysSettings": {"OperationMode": "one"}}
'''
""", "zelk build of the document ended with status 2"),
    "a C program that writes past its array": ("""
'''c
int main(void) {
  int a[2] = {0, 0};
  volatile int i = 2;
  a[i] = 1;
  return a[0];
}
'''
""", "block.c:4:4: runtime error"),
    "a failing Python program": ("""
'''python
raise SystemExit("stale example")
'''
""", "stale example"),
    "a fragment whose harness is missing": ("""
<!-- fragment: absent.py -->
'''python
pass
'''
""", "fragment: no harness tests/docs/harnesses/absent.py"),
    "a file outside the page's folder": ("""
<!-- file: ../escape.txt -->
'''text
x
'''
""", 'file: "../escape.txt" is no name within the page\'s folder'),
    "a CMake file that is no file": ("""
'''cmake
project(x)
'''
""", "a ```cmake block is a file: mark it <!-- file: NAME -->"),
    "an unknown marker": ("""
<!-- skip -->
'''sh
true
'''
""", "unknown marker skip"),
    "a block that is never closed": ("""
'''sh
true
""", "page.md:2: the block is never closed"),
    "a benchmark's listing that names nothing": ("""
<!-- append: --list -->
'''sh
true
'''
""", "the commands printed nothing"),
}

HARNESSES = {"check.py": "def double(x):\n    return 2 * x\n@BLOCK@\nassert value == 42\n"}


@pytest.mark.parametrize("text", PASSING.values(), ids=PASSING.keys())
def test_a_good_page_passes(tmp_path, text):
    result = run_page(tmp_path, text, HARNESSES)
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize("text,message", FAILING.values(), ids=FAILING.keys())
def test_a_bad_page_fails_naming_its_line(tmp_path, text, message):
    result = run_page(tmp_path, text, HARNESSES)
    assert result.returncode == 1, result.stdout
    assert message in result.stderr, result.stderr
    assert "page.md:" in result.stderr


def test_a_fragment_is_checked_in_its_harness(tmp_path):
    # The harness's assertion after the fragment fails: the fragment really ran inside it.
    result = run_page(tmp_path, "<!-- fragment: check.py -->\n'''python\nvalue = double(20)\n'''\n", HARNESSES)
    assert result.returncode == 1
    assert "AssertionError" in result.stderr


def test_the_first_failure_stops_the_page(tmp_path):
    result = run_page(tmp_path, "'''sh\nfalse\n'''\n'''sh\ntouch later\n'''\n")
    assert result.returncode == 1
    assert not list(tmp_path.rglob("later"))


def test_a_marker_that_stands_before_no_block_fails_the_page(tmp_path):
    # Unmarked, the block would run: here the command that runs the whole suite.
    result = run_page(tmp_path, "<!-- run-by: ci -->\n\n'''sh\ntouch ran\n'''\n")
    assert result.returncode == 1
    assert "page.md:1: the marker <!-- run-by --> stands before no block" in result.stderr
    assert not list(tmp_path.rglob("ran"))


@pytest.mark.parametrize("link,message", [
    ("[gone](gone.md)", "page.md:1: the link gone.md names no file"),
    ("[nowhere](page.md#nowhere)", "page.md:1: the link page.md#nowhere names no heading of page.md"),
    ("[nowhere](#nowhere)", "page.md:1: the link #nowhere names no heading of page.md"),
])
def test_a_broken_link_fails_the_page(tmp_path, link, message):
    result = run_page(tmp_path, f"See {link}.\n\n## A `heading`: here\n")
    assert result.returncode == 1
    assert message in result.stderr


def test_links_to_files_headings_and_the_web_pass(tmp_path):
    text = ("[here](#a-heading-here), [self](page.md#a-heading-here), [web](https://example.org/x#y)\n\n"
            "## A `heading`: here\n")
    result = run_page(tmp_path, text)
    assert result.returncode == 0, result.stderr
