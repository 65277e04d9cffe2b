"""Shared helpers: fresh images and reads at the layouts' literal offsets."""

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
