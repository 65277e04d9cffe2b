"""A record's description as text beside its exact bytes."""

import numpy as np
import pytest

import zelk


@pytest.mark.parametrize("stored, text", [
    (b"circle 1", "circle 1"),
    (b"", ""),
    (b"before\0after", "before"),             # text ends at the first zero byte
    (bytes(range(1, 256))[:199], bytes(range(1, 200)).decode("latin-1")),  # every byte some character
    (b"caf\xc3\xa9", "caf\u00c3\u00a9"),         # bytes, not UTF-8: each byte its character, as the tool shows it
])
def test_description_text_of_a_stored_description(stored: bytes, text: str) -> None:
    image = bytearray(zelk.ZelkTrajSize)
    record = zelk.ZelkTrajectoryData(traj_id=1, description=stored, active_axis=[True] + [False] * 6,
                                     traj_points=np.zeros((2, 7)))
    zelk.update_trajectory_settings(image, 1, [record])
    back = zelk.get_trajectory_settings(bytes(image))[0]
    assert back.description_text == text
    assert len(back.description) == 200 and back.description.startswith(stored.split(b"\0")[0])
    assert back.description_text.encode("latin-1") == back.description.split(b"\0")[0]


def test_cams_have_the_text_view_and_other_records_do_not() -> None:
    assert zelk.ZelkCamData(description=b"lift\0").description_text == "lift"
    assert not hasattr(zelk.ZelkSysConfig(), "description_text")
