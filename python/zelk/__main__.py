"""python -m zelk: the everyday read-only questions about image files.

    python -m zelk info user.bin trajectory.bin
    python -m zelk check user.bin trajectory.bin --factory factory.bin
    python -m zelk dump user.bin

Each image is told by its length; nothing is written. The exit status is 0
on success, 1 when ``check`` finds an error (or a warning, with
``--error-on warning``), and 2 when an image cannot be read.
"""

from __future__ import annotations

import argparse
import dataclasses
import json
import sys
from collections.abc import Sequence
from typing import Any

import numpy as np

import zelk
from zelk import _zelk  # type: ignore[attr-defined]  # the image kinds' lengths, from the library

_FAILURE = 2


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python -m zelk",
        description="Read-only questions about the controller's image files, each told by its length: "
                    + ", ".join(f"{name} {size}" for name, size in _zelk._kinds) + " bytes.",
        epilog="Exit status: 0 success, 1 check found a failing finding, 2 an image could not be read.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    info = commands.add_parser("info", help="the kind of each image and what it holds",
                               description="The kind of each image and what it holds.")
    info.add_argument("images", nargs="+", metavar="IMAGE")
    info.add_argument("--json", action="store_true", help="one JSON object per image")

    check = commands.add_parser("check", help="whether a machine's images make sense together",
                                description="The configuration check of a machine's images, given together.")
    check.add_argument("images", nargs="+", metavar="IMAGE", help="user, trajectory, cam or v1.13 images")
    check.add_argument("--factory", metavar="IMAGE", help="the factory image: tile and mover sizes, XY speed limit")
    check.add_argument("--json", action="store_true", help="the findings and the checks skipped as JSON")
    check.add_argument("--error-on", choices=("error", "warning"), default="error",
                       help="the least severity that fails (default: error)")

    dump = commands.add_parser("dump", help="an image's records as JSON",
                               description="A user image's settings records, or a table's entries "
                                           "(their descriptors, without their points), as JSON.")
    dump.add_argument("image", metavar="IMAGE")
    dump.add_argument("--factory", metavar="IMAGE", help="the factory image, for a user image's mover settings")
    return parser


def _plain(value: Any) -> Any:
    # A record's values as JSON holds them: arrays as lists, descriptions as
    # their text (the bytes up to the first zero).
    if dataclasses.is_dataclass(value) and not isinstance(value, type):
        fields = {f.name: _plain(getattr(value, f.name)) for f in dataclasses.fields(value)}
        if "description" in fields:
            fields["description"] = value.description_text
        return fields
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    if isinstance(value, bytes):
        return value.decode("latin-1")
    return value


def _entries(image: zelk.Image) -> list[dict[str, Any]]:
    return [{key: (value.item() if hasattr(value, "item") else value) for key, value in row.items()}
            for row in zelk.summary(image).to_dict("records")]


def _info(images: Sequence[zelk.Image], as_json: bool) -> int:
    for image in images:
        facts: dict[str, Any] = {"file": str(image.path), "kind": image.kind.value, "bytes": len(image)}
        if image.kind.value == "user":
            system = zelk.get_system_settings(image.buffer)
            base, _tiles = zelk.get_tavel_layout(image.buffer)
            facts.update({"tiles": base.tavel_count, "operation_mode": system.operation_mode})
        elif image.kind.value != "factory":
            counts: dict[str, int] = {}
            for row in _entries(image):
                counts[row["table"]] = counts.get(row["table"], 0) + 1
            facts.update(counts)
        if as_json:
            print(json.dumps(facts))
        else:
            rest = ", ".join(f"{key} {value}" for key, value in facts.items() if key not in ("file", "kind", "bytes"))
            print(f"{facts['file']}: {facts['kind']} image, {facts['bytes']} bytes" + (f"; {rest}" if rest else ""))
    return 0


def _check(images: Sequence[zelk.Image], factory: zelk.Image | None, as_json: bool, error_on: str) -> int:
    given: dict[str, Any] = {}
    for image in list(images) + ([factory] if factory is not None else []):
        if image.kind.value in given:
            raise zelk.ArgumentTypeError(f"check: two {image.kind.value} images ({given[image.kind.value].path} and "
                                         f"{image.path})", "images")
        given[image.kind.value] = image
    result = zelk.check_configuration(**{kind: image.buffer for kind, image in given.items()})
    failing = {"error"} if error_on == "error" else {"error", "warning"}
    if as_json:
        print(json.dumps({
            "findings": [dict(dataclasses.asdict(f), severity=f.severity.value, image=f.image.value,
                              file=str(given[f.image.value].path)) for f in result.findings],
            "skipped": [dict(dataclasses.asdict(s), image=s.image.value) for s in result.skipped]}, indent=2))
    else:
        for f in result.findings:
            print(f"{given[f.image.value].path}: {f.severity.value}: {f.rule}: {f.message}")
        for s in result.skipped:
            print(f"{given[s.image.value].path}: skipped {s.rule}: {s.reason}")
    return 1 if any(f.severity.value in failing for f in result.findings) else 0


def _dump(image: zelk.Image, factory: zelk.Image | None) -> int:
    document: dict[str, Any] = {"kind": image.kind.value}
    if image.kind.value == "user":
        base, tiles = zelk.get_tavel_layout(image.buffer)
        document["sysSettings"] = _plain(zelk.get_system_settings(image.buffer))
        if factory is not None:  # the mover settings' limits come from the factory image
            document["glidonSettings"] = _plain(zelk.get_glidon_settings(image.buffer, factory.buffer))
        document.update({
            "basicInfo": _plain(base),
            "layoutInfo": _plain(tiles),
            "feedbackAry": zelk.get_feedback_settings(image.buffer),
        })
    elif image.kind.value == "factory":
        raise zelk.ArgumentTypeError(f"dump: {image.path} is a factory image, which is only read; info shows it",
                                     "image")
    else:
        document["entries"] = _entries(image)
    print(json.dumps(document, indent=2))
    return 0


def main(argv: Sequence[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    try:
        if args.command == "info":
            with_images = [zelk.open(path) for path in args.images]
            return _info(with_images, args.json)
        if args.command == "check":
            factory = zelk.open(args.factory) if args.factory else None
            return _check([zelk.open(path) for path in args.images], factory, args.json, args.error_on)
        return _dump(zelk.open(args.image), zelk.open(args.factory) if args.factory else None)
    except (zelk.Error, OSError) as error:
        print(f"python -m zelk {args.command}: {error}", file=sys.stderr)
        return _FAILURE


if __name__ == "__main__":
    sys.exit(main())
