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
    """How serious a finding is: a ``str`` enumeration of "error" and "warning".

    Examples
    --------
    >>> zelk.CheckSeverity("error") is zelk.CheckSeverity.ERROR
    True
    """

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
    runs share blocks with this one; empty for the other rules.

    Parameters
    ----------
    rule : str
        The rule's stable id ("not-finalized").
    severity : CheckSeverity
        How serious it is.
    image : ImageKind
        The image at fault.
    field : str
        The field at fault, as ``find_field`` takes it, or "".
    entry : int or None
        The entry at fault, from 0, or None.
    id : int or None
        The entry's id, or None.
    message : str
        What is wrong, with the values and the limit.
    related : tuple of int, optional
        The other entries that share the finding's cause.

    Examples
    --------
    >>> finding = zelk.check_configuration(user=bytes(zelk.ZelkUCSize)).findings[0]
    >>> finding.rule, finding.severity.value, finding.image.value
    ('not-finalized', 'error', 'user')
    """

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
    0), and why.

    Parameters
    ----------
    rule : str
        The rule's id.
    image : ImageKind
        The image it would have looked at.
    reason : str
        What it lacked.

    Examples
    --------
    >>> skipped = zelk.check_configuration(user=bytes(zelk.ZelkUCSize)).skipped
    >>> all(s.image is zelk.ImageKind.USER for s in skipped)
    True
    """

    rule: str
    image: ImageKind
    reason: str


@dataclasses.dataclass(frozen=True, slots=True)
class CheckResult:
    """The findings, in the order of the images and then of the rules, and
    the rules that could not run.

    Parameters
    ----------
    findings : tuple of CheckFinding
        What the images break.
    skipped : tuple of SkippedCheck
        The rules that could not run.

    Examples
    --------
    >>> result = zelk.check_configuration(cam=bytes(zelk.ZelkCamSize))
    >>> result.findings
    ()
    """

    findings: tuple[CheckFinding, ...]
    skipped: tuple[SkippedCheck, ...]


class CheckRule(NamedTuple):
    """One rule: its stable id, which tools and scripts match on, its
    severity and what breaking it means.

    Parameters
    ----------
    id : str
        The stable id.
    severity : CheckSeverity
        The severity of its findings.
    summary : str
        What breaking it means.

    Examples
    --------
    >>> rule = next(r for r in zelk.check_rules() if r.id == "not-finalized")
    >>> rule.severity
    <CheckSeverity.ERROR: 'error'>
    """

    id: str
    severity: CheckSeverity
    summary: str


Buffer = Any


def check_configuration(user: Buffer | None = None, factory: Buffer | None = None,
                        trajectory: Buffer | None = None, cam: Buffer | None = None,
                        v113: Buffer | None = None) -> CheckResult:
    """Check the images given against every rule, reading each in place and writing none.

    The factory image lends the user image its tile and mover sizes and
    MaxXYSpeedRO; the user image lends the motion tables its mover limits.
    Content that the Gets refuse is a finding, never an exception.

    Parameters
    ----------
    user : Buffer, optional
        A user configuration image.
    factory : Buffer, optional
        A factory configuration image.
    trajectory : Buffer, optional
        A trajectory table image.
    cam : Buffer, optional
        A cam table image.
    v113 : Buffer, optional
        A v1.13 combined image.

    Returns
    -------
    CheckResult
        The findings and the rules that could not run.

    Raises
    ------
    OutOfRangeError
        An image of another length than its kind's, with ``.parameter`` the
        keyword ("user", "factory", "trajectory", "cam", "v113").
    ArgumentTypeError
        What is given is no buffer.

    Examples
    --------
    >>> result = zelk.check_configuration(user=bytes(zelk.ZelkUCSize))
    >>> [f.rule for f in result.findings]
    ['not-finalized']
    """
    findings, skipped = _zelk._check_configuration(user, factory, trajectory, cam, v113)
    return CheckResult(
        tuple(CheckFinding(rule, CheckSeverity(severity), ImageKind(image), field, entry, id_, message, related)
              for rule, severity, image, field, entry, id_, message, related in findings),
        tuple(SkippedCheck(rule, ImageKind(image), reason) for rule, image, reason in skipped))


_RULES = tuple(CheckRule(rule, CheckSeverity(severity), summary) for rule, severity, summary in _zelk._check_rules())


def check_rules() -> tuple[CheckRule, ...]:
    """Every rule, in the order in which findings are given.

    Returns
    -------
    tuple of CheckRule
        Each rule's id, severity and summary.

    Examples
    --------
    >>> "not-finalized" in [rule.id for rule in zelk.check_rules()]
    True
    """
    return _RULES
