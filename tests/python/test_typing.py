"""The Python examples of the README and of docs/python.md and typing/uses_the_api.py
under mypy --strict, against the package's stub; and the page's examples run as they
are written."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

import zelk

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = Path(__file__).resolve().parent / "typing" / "uses_the_api.py"


def page_examples(page="docs/python.md"):
    return re.findall(r"^```python\n(.*?)^```", (ROOT / page).read_text(), re.S | re.M)


def test_the_pages_have_python_examples():
    assert len(page_examples()) >= 2
    assert page_examples("README.md")


def test_mypy_strict_finds_nothing_in_the_examples_and_the_typed_script(tmp_path):
    files = []
    for i, example in enumerate(page_examples() + page_examples("README.md")):
        files.append(tmp_path / f"page_example_{i}.py")
        files[-1].write_text(example)
    files.append(SCRIPT)
    # python -m zelk is written against the typed API too.
    files.append(Path(zelk.__file__).resolve().parent / "__main__.py")
    # Debian's pandas carries no types: it is Any to mypy, as without pandas-stubs.
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\n[mypy-pandas.*]\nignore_missing_imports = True\n")
    package = Path(zelk.__file__).resolve().parent.parent
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--config-file", str(config), "--cache-dir",
         str(tmp_path / "cache"), *map(str, files)],
        capture_output=True, text=True, cwd=tmp_path, env={"MYPYPATH": str(package), "PATH": "/usr/bin:/bin"},
        timeout=240)
    assert result.returncode == 0, result.stdout + result.stderr


def test_the_examples_and_the_script_run(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    for example in page_examples():
        exec(compile(example, "docs/python.md", "exec"), {})
    assert (tmp_path / "stretched.img").stat().st_size == zelk.ZelkTrajSize
    result = subprocess.run([sys.executable, str(SCRIPT)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize("name", ["update_cam_settings", "get_system_settings", "open", "to_frame"])
def test_functions_have_their_signatures(name):
    import inspect

    assert list(inspect.signature(getattr(zelk, name)).parameters)[0] in (
        "vorn_user_config", "source", "trajectory")
