"""The configuration check: the images a machine has, looked at together
before they go to a controller, for what the Updates accept silently but the
machine cannot use. The library does the check (zelk/check.hpp); this module
gives its results as frozen records.

Every rule, with what breaks it, is listed in docs/check.md and by
``check_rules()``.
"""

from __future__ import annotations

import dataclasses
import enum
from typing import Any, NamedTuple

from . import _zelk
from ._types import ImageKind

__all__ = ["CheckSeverity", "CheckFinding", "SkippedCheck", "CheckResult", "CheckRule", "check_configuration",
           "check_rules"]


class CheckSeverity(str, enum.Enum):
    """How serious a finding is."""

    # The controller would get a configuration that contradicts itself or breaks a limit.
    ERROR = "error"
    # The library's reading rules give the image a meaning, though probably not the intended one.
    WARNING = "warning"


@dataclasses.dataclass(frozen=True, slots=True)
class CheckFinding:
    """A rule that an image breaks, where, and with which values.

    ``field`` names the field as ``find_field`` takes it
    ("tavel_link[3].tvl_id", "traj_block.point_pool[12][7]"), "" when no one
    field is at fault. ``entry`` counts from 0 as the field catalogue counts
    slots (a mover, a tile, a link record, an address entry, a trajectory, a
    cam), None when the finding is about no one entry. ``id`` is the entry's
    id where it has one (a tile's Logic_ID, a link record's tvl_id, a
    trajectory's trajID, a cam's camID), else None. ``related`` holds the
    other entries, counted as ``entry`` is, that share the finding's cause:
    the earlier movers a mover overlaps, the tile on whose cell a tile lies,
    the earlier record, trajectory or cam with the same id, the entries whose
    runs share blocks with this one; empty for the other rules."""

    rule: str
    severity: CheckSeverity
    image: ImageKind
    field: str
    entry: int | None
    id: int | None
    message: str
    related: tuple[int, ...] = ()


@dataclasses.dataclass(frozen=True, slots=True)
class SkippedCheck:
    """A rule that could not run for want of an input (no factory image for
    the tile and mover sizes, no user image for the mover limits, a limit of
    0), and why."""

    rule: str
    image: ImageKind
    reason: str


@dataclasses.dataclass(frozen=True, slots=True)
class CheckResult:
    """The findings, in the order of the images and then of the rules, and
    the rules that could not run."""

    findings: tuple[CheckFinding, ...]
    skipped: tuple[SkippedCheck, ...]


class CheckRule(NamedTuple):
    """One rule: its stable id, which tools and scripts match on, its
    severity and what breaking it means."""

    id: str
    severity: CheckSeverity
    summary: str


def check_configuration(user: Any = None, factory: Any = None, trajectory: Any = None, cam: Any = None,
                        v113: Any = None) -> CheckResult:
    """Checks the images given (each optional, each any C-contiguous buffer,
    read in place and never written) against every rule.

    The factory image lends the user image its tile and mover sizes and
    MaxXYSpeedRO; the user image lends the motion tables its mover limits.
    Content that the Gets refuse is a finding, never an exception. An image
    of another length than its kind's raises OutOfRangeError, with
    ``.parameter`` the keyword ("user", "factory", "trajectory", "cam",
    "v113"); what is not a buffer raises ArgumentTypeError."""
    findings, skipped = _zelk._check_configuration(user, factory, trajectory, cam, v113)
    return CheckResult(
        tuple(CheckFinding(rule, CheckSeverity(severity), ImageKind(image), field, entry, id_, message, related)
              for rule, severity, image, field, entry, id_, message, related in findings),
        tuple(SkippedCheck(rule, ImageKind(image), reason) for rule, image, reason in skipped))


_RULES = tuple(CheckRule(rule, CheckSeverity(severity), summary) for rule, severity, summary in _zelk._check_rules())


def check_rules() -> tuple[CheckRule, ...]:
    """Every rule, in the order in which findings are given."""
    return _RULES
