"""What a numpy and pandas user writes with zelk, for mypy --strict: every
read array is an NDArray, every write takes an ArrayLike, every record and
function is typed."""

from __future__ import annotations

import dataclasses
import warnings

import numpy as np
import numpy.typing as npt

import zelk


def stored_x(image: bytes) -> npt.NDArray[np.float64]:
    record = zelk.get_trajectory_settings(image)[0]
    x: npt.NDArray[np.float64] = record.traj_points[:, 0]
    return x * 2.0 + float(record.traj_points[:, 1].mean())


def cams_of(values: list[list[float]]) -> list[zelk.ZelkCamData]:
    return [zelk.ZelkCamData(cam_id=i, pos_interval_m=0.001, cam_points=v) for i, v in enumerate(values)]


def round_trip() -> bool:
    image = bytearray(zelk.ZelkCamSize)
    cams = cams_of([[0.1, 0.2], [0.3]])
    with warnings.catch_warnings():
        warnings.simplefilter("error", zelk.PoolFullWarning)
        stored: int = zelk.update_cam_settings(image, len(cams), cams)
    back = zelk.get_cam_settings(image)
    total = float(np.sum([c.cam_points.sum() for c in back]))
    moved = dataclasses.replace(back[0], cam_id=9)
    return stored == 2 and total > 0 and all(zelk.equal_as_stored(a, b) for a, b in zip(cams, back)) \
        and moved.cam_id == 9


def user_image() -> tuple[int, list[int]]:
    image = bytearray(zelk.ZelkUCSize)
    zelk.update_system_settings(image, zelk.ZelkSysConfig(operation_mode=1, eip_address=[192, 168, 1, 20]))
    zelk.update_feedback_settings(image, np.array([1, 2], dtype=np.int32))
    words: npt.NDArray[np.int32] = zelk.ZelkTavelLinkParams().data
    zelk.update_tavel_layout(image, zelk.ZelkTavelLayoutBase(tavel_count=1), [zelk.ZelkTavelGridPosition()],
                             [zelk.ZelkTavelLinkParams(data=words + 1)])
    base, tiles = zelk.get_tavel_layout(image)
    return base.tavel_count + len(tiles), zelk.get_feedback_settings(image)


def failures() -> str:
    try:
        zelk.get_feedback_settings(bytearray(3))
    except zelk.Error as error:
        return error.parameter
    return ""


def kinds(buffer: bytes) -> str:
    kind = zelk.detect_kind(buffer)
    field = zelk.find_field(zelk.ImageKind.TRAJECTORY, "traj_count")
    return ("none" if kind is None else kind.value) + str(field.offset)


def tables(path: str) -> int:
    with zelk.open(path) as image:
        first: zelk.ZelkTrajectoryData = image.trajectories[0]
        frame = zelk.to_frame(first)
        points: npt.NDArray[np.float64] = image.trajectories[0].traj_points
        summary = image.summary()
        return len(frame) + len(summary) + len(image.entries) + len(points)



def errors_found(user: bytes, factory: bytearray) -> list[str]:
    result: zelk.CheckResult = zelk.check_configuration(user=user, factory=factory)
    errors = [f"{f.image.value}: {f.rule}: {f.field}: {f.message}" for f in result.findings
              if f.severity is zelk.CheckSeverity.ERROR]
    entries: list[int] = [f.entry for f in result.findings if f.entry is not None]
    reasons = [s.reason for s in zelk.open(user).check(factory=factory).skipped]
    rules: dict[str, zelk.CheckSeverity] = {rule.id: rule.severity for rule in zelk.check_rules()}
    return errors + [str(e) for e in entries] + reasons + list(rules)

if __name__ == "__main__":
    image = bytearray(zelk.ZelkTrajSize)
    zelk.update_trajectory_settings(image, 1, [zelk.ZelkTrajectoryData(
        active_axis=[True] * 7, traj_points=np.ones((3, 7)))])
    print(stored_x(bytes(image)), round_trip(), user_image(), failures(), kinds(bytes(image)))
    print(errors_found(bytes(zelk.ZelkUCSize), bytearray(zelk.ZelkFCSize)))
