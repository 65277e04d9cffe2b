"""Shared helpers: fresh images and reads at the layouts' literal offsets."""

import ast
import struct
import sys
from pathlib import Path

import pytest

# The plain-numpy second implementation, for cross-checks.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench" / "python"))

import zelk  # noqa: E402


def i32(buffer, offset):
    return struct.unpack_from("<i", buffer, offset)[0]


def f32(buffer, offset):
    return struct.unpack_from("<f", buffer, offset)[0]


def f64(buffer, offset):
    return struct.unpack_from("<d", buffer, offset)[0]


def i32s(buffer, offset, count):
    return list(struct.unpack_from(f"<{count}i", buffer, offset))


def f32s(buffer, offset, count):
    return list(struct.unpack_from(f"<{count}f", buffer, offset))


def package_stub():
    """The package's typing stub as one module: each star import of a stub of
    the package (the declaration's records, kinds and constants) replaced by
    that stub's statements."""
    package = Path(zelk.__file__).parent
    body = []
    for node in ast.parse((package / "__init__.pyi").read_text()).body:
        if isinstance(node, ast.ImportFrom) and node.level == 1 and [a.name for a in node.names] == ["*"]:
            body += ast.parse((package / f"{node.module}.pyi").read_text()).body
        else:
            body.append(node)
    return ast.Module(body=body, type_ignores=[])


def patterned(size):
    """A buffer of non-zero bytes that differ from their neighbours, so that a stray write shows."""
    return bytearray((bytes(range(1, 256)) * (size // 255 + 1))[:size])


@pytest.fixture
def user_image():
    return bytearray(zelk.ZelkUCSize)


@pytest.fixture
def factory_image():
    return bytearray(zelk.ZelkFCSize)


@pytest.fixture
def trajectory_image():
    return bytearray(zelk.ZelkTrajSize)


@pytest.fixture
def cam_image():
    return bytearray(zelk.ZelkCamSize)
