"""Hostile arguments: Python code run by a conversion that changes what is
being converted, lengths and shapes far beyond the limits, and values that an
integer field must refuse rather than truncate. Calls that could crash the
interpreter or exhaust its memory run in a child process (python -X dev, with
faulthandler), so that a crash fails the test instead of ending the run."""

import resource
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import zelk
from conftest import i32s, patterned


def run_child(script, memory_headroom=None, timeout=60):
    """The standard output of `script` run by a fresh interpreter; fails the
    test when the child does not exit cleanly (a crash shows its signal and
    faulthandler's trace). With `memory_headroom` (bytes) the child's address
    space is capped at what it uses after importing numpy plus that much."""
    prelude = "import numpy as np\nimport zelk\n"
    if memory_headroom is not None:
        prelude += textwrap.dedent(f"""
            import resource
            used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
            resource.setrlimit(resource.RLIMIT_AS, (used + {memory_headroom}, resource.RLIM_INFINITY))
        """)
    result = subprocess.run([sys.executable, "-X", "dev", "-X", "faulthandler", "-c",
                             prelude + textwrap.dedent(script)],
                            capture_output=True, text=True, timeout=timeout)
    assert result.returncode == 0, f"exit status {result.returncode}\n{result.stderr[-4000:]}"
    return result.stdout.strip()


# ---------------------------------------------------------------------------
# Python code that a conversion runs empties or changes the sequence being
# read. Each script must run to its end and print what the image then holds.

MUTATING_HOOKS = {
    "feedback codes emptied by __index__": ("""
        codes = []
        class Empties:
            def __index__(self):
                codes.clear()
                return 1
        codes += [Empties(), 2, 3]
        image = bytearray(zelk.ZelkUCSize)
        zelk.update_feedback_settings(image, codes)
        print(zelk.get_feedback_settings(image))
    """, "[1, 2, 3]"),
    "eip_address emptied by __index__": ("""
        address = []
        class Empties:
            def __index__(self):
                address.clear()
                return 192
        address += [Empties(), 168, 0, 1]
        image = bytearray(zelk.ZelkUCSize)
        zelk.update_system_settings(image, zelk.ZelkSysConfig(eip_address=address))
        print(zelk.get_system_settings(image).eip_address)
    """, "[192, 168, 0, 1]"),
    "active_axis emptied by __bool__": ("""
        flags = []
        class Empties:
            def __bool__(self):
                flags.clear()
                return True
        flags += [Empties()] + [False, True] * 3
        image = bytearray(zelk.ZelkTrajSize)
        zelk.update_trajectory_settings(image, 1, [
            zelk.ZelkTrajectoryData(active_axis=flags, traj_points=np.ones((2, 7)))])
        print(zelk.get_trajectory_settings(image)[0].active_axis)
    """, "[True, False, True, False, True, False, True]"),
    "cam records emptied by a property of a record subclass": ("""
        cams = []
        class Emptying(zelk.ZelkCamData):
            __slots__ = ()
            @property
            def cam_id(self):
                cams.clear()
                return 7
            @cam_id.setter
            def cam_id(self, value):
                pass
        cams += [Emptying(cam_points=np.ones(3)), zelk.ZelkCamData(cam_id=8)]
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 2, cams)
        print([c.cam_id for c in zelk.get_cam_settings(image)])
    """, "[7, 8]"),
    "tiles emptied by a property of a record subclass": ("""
        tiles = []
        class Emptying(zelk.ZelkTavelGridPosition):
            __slots__ = ()
            @property
            def tavel_x_grid_position(self):
                tiles.clear()
                return 4
            @tavel_x_grid_position.setter
            def tavel_x_grid_position(self, value):
                pass
        tiles += [Emptying(logic_id=1), zelk.ZelkTavelGridPosition(tavel_x_grid_position=5, logic_id=2)]
        links = [zelk.ZelkTavelLinkParams(tvl_id=1), zelk.ZelkTavelLinkParams(tvl_id=2)]
        image = bytearray(zelk.ZelkUCSize)
        zelk.update_tavel_layout(image, zelk.ZelkTavelLayoutBase(tavel_count=2), tiles, links)
        print([t.tavel_x_grid_position for t in zelk.get_tavel_layout(image)[1]])
    """, "[4, 5]"),
    # numpy fills an array from a list where the list is, and looks up
    # __array__ and its kin on each item while it does: here that lookup, or
    # __float__, empties the list.
    "cam values emptied by __float__ or an attribute lookup": ("""
        values = []
        class Empties:
            def __getattr__(self, name):
                values.clear()
                raise AttributeError(name)
            def __float__(self):
                values.clear()
                return 1.0
        values += [Empties(), 2.0, 3.0]
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 1, [zelk.ZelkCamData(cam_points=values)])
        print(zelk.get_cam_settings(image)[0].cam_points.tolist())
    """, "[1.0, 2.0, 3.0]"),
    "a row of points emptied by __float__ or an attribute lookup": ("""
        row = []
        class Empties:
            def __getattr__(self, name):
                row.clear()
                raise AttributeError(name)
            def __float__(self):
                row.clear()
                return 1.0
        row += [Empties()] + [2.0] * 6
        image = bytearray(zelk.ZelkTrajSize)
        zelk.update_trajectory_settings(image, 1, [
            zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=[row, [3.0] * 7])])
        print(zelk.get_trajectory_settings(image)[0].traj_points[:, :2].tolist())
    """, "[[1.0, 2.0], [3.0, 3.0]]"),
    "link words emptied by __index__ or an attribute lookup": ("""
        words = []
        class Empties:
            def __getattr__(self, name):
                words.clear()
                raise AttributeError(name)
            def __index__(self):
                words.clear()
                return 9
        words += [Empties()] + list(range(1, 128))
        image = bytearray(zelk.ZelkUCSize)
        zelk.update_tavel_layout(image, zelk.ZelkTavelLayoutBase(tavel_count=1), [zelk.ZelkTavelGridPosition()],
                                 [zelk.ZelkTavelLinkParams(data=words)])
        print(list(memoryview(image)[24016:24028].cast("i")))
    """, "[9, 1, 2]"),
    "an object array whose item drops itself from it": ("""
        values = np.empty(3, dtype=object)
        class DropsItself:
            def __float__(self):
                values[0] = None
                return 1.0
        values[:] = [DropsItself(), 2.0, 3.0]
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 1, [zelk.ZelkCamData(cam_points=values)])
        print(zelk.get_cam_settings(image)[0].cam_points.tolist())
    """, "[1.0, 2.0, 3.0]"),
    "a Get's list reached through gc by a patched setter": ("""
        import gc
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 2, [zelk.ZelkCamData(cam_id=1), zelk.ZelkCamData(cam_id=2)])
        def walks_every_list(self, name, value):
            object.__setattr__(self, name, value)
            for found in gc.get_objects():
                if type(found) is list:
                    list(found)
        zelk.ZelkCamData.__setattr__ = walks_every_list
        print([c.cam_id for c in zelk.get_cam_settings(image)])
    """, "[1, 2]"),
}


@pytest.mark.parametrize("script, expected", MUTATING_HOOKS.values(), ids=MUTATING_HOOKS.keys())
def test_python_code_run_by_a_conversion_cannot_pull_items_from_under_it(script, expected):
    assert run_child(script) == expected


# ---------------------------------------------------------------------------
# Lengths and counts are refused before what they count is converted: the
# child's address space leaves 256 MiB, far less than any of these would
# take if converted first.

REFUSED_BEFORE_CONVERTED = {
    "points of a broadcast view": ("""
        points = np.broadcast_to(np.ones(7), (40_000_000, 7))
        zelk.update_trajectory_settings(bytearray(zelk.ZelkTrajSize), 1, [zelk.ZelkTrajectoryData(traj_points=points)])
    """, "OutOfRangeError: UpdateTrajectorySettings: trajectoryData[0].traj_points length 40000000 exceeds the "
         "1835008 values of point_pool"),
    "cam values of a broadcast view": ("""
        values = np.broadcast_to(np.ones(1), (2**31,))
        zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 1, [zelk.ZelkCamData(cam_points=values)])
    """, "OutOfRangeError: UpdateCamSettings: camData[0].cam_points length 2147483648 exceeds the 2147483647 "
         "values that point_count can hold"),
    "a count above the descriptors, of records that are costly to convert": ("""
        heavy = zelk.ZelkCamData(cam_points=np.broadcast_to(np.ones(1), (2**28,)))
        zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 65, [heavy] * 65)
    """, "OutOfRangeError: UpdateCamSettings: camCount 65 exceeds the 64 cam descriptors"),
    "an endless feedback list": ("""
        import itertools
        zelk.update_feedback_settings(bytearray(zelk.ZelkUCSize), itertools.repeat(1))
    """, "OutOfRangeError: UpdateFeedbackSettings: feedbackAry length above 7 exceeds the 7 feedback slots"),
    "a feedback list whose length alone refuses it": ("""
        class Endless:
            def __len__(self):
                return 2**40
            def __iter__(self):
                while True:
                    yield 1
        zelk.update_feedback_settings(bytearray(zelk.ZelkUCSize), Endless())
    """, "OutOfRangeError: UpdateFeedbackSettings: feedbackAry length 1099511627776 exceeds the 7 feedback slots"),
}


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
@pytest.mark.parametrize("script, expected", REFUSED_BEFORE_CONVERTED.values(), ids=REFUSED_BEFORE_CONVERTED.keys())
def test_lengths_beyond_the_limits_are_refused_before_anything_is_converted(script, expected):
    wrapped = "try:\n" + textwrap.indent(textwrap.dedent(script), "    ") + \
              "\nexcept Exception as error:\n    print(f'{type(error).__name__}: {error}')\n"
    assert run_child(wrapped, memory_headroom=256 * 2**20) == expected


ONLY_WHAT_IS_READ_IS_CONVERTED = {
    "the first 128 of a billion link words": ("""
        words = np.broadcast_to(np.int64(1), (10**9,))
        image = bytearray(zelk.ZelkUCSize)
        zelk.update_tavel_layout(image, zelk.ZelkTavelLayoutBase(tavel_count=1), [zelk.ZelkTavelGridPosition()],
                                 [zelk.ZelkTavelLinkParams(data=words)])
        print(list(memoryview(image)[24016:24024].cast("i")))
    """, "[1, 1]"),
    "the records a count asks for, of an endless iterator": ("""
        import itertools
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 2, itertools.repeat(zelk.ZelkCamData(cam_id=3)))
        print([c.cam_id for c in zelk.get_cam_settings(image)])
    """, "[3, 3]"),
}


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
@pytest.mark.parametrize("script, expected", ONLY_WHAT_IS_READ_IS_CONVERTED.values(),
                         ids=ONLY_WHAT_IS_READ_IS_CONVERTED.keys())
def test_an_update_converts_only_what_it_reads(script, expected):
    assert run_child(script, memory_headroom=256 * 2**20) == expected


# ---------------------------------------------------------------------------
# Integer fields take integers: a float is refused whatever its value, never
# truncated, and a value is shown as the caller gave it.

def layout_with_words(words):
    return (zelk.ZelkTavelLayoutBase(tavel_count=1), [zelk.ZelkTavelGridPosition()],
            [zelk.ZelkTavelLinkParams(data=words)])


@pytest.mark.parametrize("call, error, message", [
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words([1.9] * 128)),
     TypeError, r"UpdateTavelLayout: tavelLinkInfo\[0\]\.data\[0\] is float 1\.9, not an integer"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words([7] * 127 + [float("inf")])),
     TypeError, r"tavelLinkInfo\[0\]\.data\[127\] is float inf, not an integer"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words(np.full(128, 1.9))),
     TypeError, r"tavelLinkInfo\[0\]\.data\[0\] is float64 1\.9, not an integer"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words(np.full(128, np.nan))),
     TypeError, r"data\[0\] is float64 nan, not an integer"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words(np.zeros(128))),
     TypeError, r"data\[0\] is float64 0\.0, not an integer"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words([0] * 5 + [2**40] + [0] * 122)),
     zelk.OutOfRangeError, r"data\[5\] 1099511627776 lies outside -2147483648 to 2147483647"),
    (lambda img: zelk.update_tavel_layout(img, *layout_with_words(np.array([-2**70] + [0] * 127, dtype=object))),
     zelk.OutOfRangeError, r"data\[0\] -1180591620717411303424 lies outside"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_id=float("nan"))]),
     TypeError, r"UpdateCamSettings: camData\[0\]\.cam_id is float nan, not an integer"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_id=10**5000)]),
     zelk.OutOfRangeError, r"camData\[0\]\.cam_id an integer of 16610 bits lies outside -2147483648 to 2147483647"),
    (lambda img: zelk.update_cam_settings(img, 1.0, []), TypeError, r"camCount is float 1\.0, not an integer"),
    (lambda img: zelk.update_feedback_settings(img, [3, np.float64(2.5)]),
     TypeError, r"feedbackAry\[1\] is numpy\.float64 2\.5, not an integer"),
    (lambda img: zelk.update_system_settings(img, zelk.ZelkSysConfig(eip_address=[192, 168, 0.5, 1])),
     TypeError, r"sysSettings\.eip_address\[2\] is float 0\.5, not an integer"),
])
def test_an_integer_field_refuses_what_is_not_an_integer_and_changes_nothing(call, error, message):
    image = patterned(max(zelk.ZelkUCSize, zelk.ZelkCamSize))
    before = bytes(image)
    with pytest.raises(error, match=message):
        call(image)
    assert image == before


def test_a_field_name_is_not_cut_short_at_a_nul():
    with pytest.raises(zelk.OutOfRangeError, match=r'find_field: "glidon_type\[3\]\\0x" names no field') as raised:
        zelk.find_field("user", "glidon_type[3]\0x")
    assert raised.value.parameter == "name"


@pytest.mark.parametrize("words", [
    pytest.param(list(range(128)), id="list of ints"),
    pytest.param(range(128), id="range"),
    pytest.param(np.arange(128, dtype=np.uint16), id="uint16 array"),
    pytest.param(np.arange(128, dtype=object), id="object array of ints"),
    pytest.param([np.int64(k) for k in range(128)], id="numpy integers"),
])
def test_integers_of_every_kind_are_stored_as_given(user_image, words):
    zelk.update_tavel_layout(user_image, *layout_with_words(words))
    assert i32s(user_image, 24016, 127) == list(range(127))  # word 127 takes the tile's zone id


# ---------------------------------------------------------------------------
# Many hostile arguments at random (a fixed seed, 2100 calls): every call ends
# in success or in a typed error (or the hook's own exception), and a call that
# raises leaves the image as it was.

STRESS = r"""
import dataclasses
import random

rng = random.Random(14)


class Boom(Exception):
    pass


class Hook:
    '''Stands for `plain`; converting it does something to `container` first.'''

    def __init__(self, plain, container, action):
        self.plain, self.container, self.action = plain, container, action

    def _act(self):
        act(self.action, self.container)
        return self.plain

    def __index__(self):
        return int(self._act())

    def __float__(self):
        return float(self._act())

    def __bool__(self):
        return bool(self._act())


scratch = bytearray(zelk.ZelkCamSize)


def act(action, container):
    if action == "clear":
        container.clear()
    elif action == "append":
        container.extend(container[:3] * 50)
    elif action == "replace":
        container[:] = [object()] * len(container)
    elif action == "delete":
        del container[:1]
    elif action == "raise":
        raise Boom()
    elif action == "reenter":
        zelk.update_cam_settings(scratch, 1, [zelk.ZelkCamData(cam_points=[1.0, 2.0])])
        zelk.get_cam_settings(scratch)
    elif action == "collect":
        import gc
        gc.collect()


ACTIONS = ["clear", "append", "replace", "delete", "raise", "reenter", "collect", "none"]


class Lying:
    '''A sequence whose length and iteration misbehave.'''

    def __init__(self, items, mode):
        self.items, self.mode = items, mode

    def __len__(self):
        if self.mode == "len-raises":
            raise Boom()
        return 10**12 if self.mode == "len-huge" else len(self.items)

    def __iter__(self):
        if self.mode == "iter-raises":
            raise Boom()
        if self.mode == "next-raises":
            yield from self.items[:1]
            raise Boom()
        yield from self.items


def hostile_sequence(items):
    '''The list itself, or (sometimes) a misbehaving sequence around it.'''
    if rng.random() < 0.2:
        return Lying(items, rng.choice(["len-raises", "len-huge", "iter-raises", "next-raises", "fine"]))
    return items


def hostile_list(plains):
    '''A list of `plains`, one of them (mostly) a hook acting on the list.'''
    items = list(plains)
    if items and rng.random() < 0.8:
        k = rng.randrange(len(items))
        items[k] = Hook(items[k], items, rng.choice(ACTIONS))
    return hostile_sequence(items)


def hostile_scalar(plain, container):
    return Hook(plain, container, rng.choice(ACTIONS)) if rng.random() < 0.5 else plain


def record_class(base, records):
    '''A subclass of `base` whose every field is a property that acts on the
    record list before it answers (or raises).'''
    action = rng.choice(ACTIONS)
    fields = {}
    for name in (field.name for field in dataclasses.fields(base)):
        def getter(self, name=name):
            act(action, records)
            return self._values[name]

        def setter(self, value, name=name):
            if action == "raise" and getattr(self, "_armed", False):
                raise Boom()
            self._values[name] = value

        fields[name] = property(getter, setter)

    def init(self, **given):
        object.__setattr__(self, "_values", {})
        base.__init__(self, **given)
        object.__setattr__(self, "_armed", True)

    fields["__init__"] = init
    return type("Hostile" + base.__name__, (base,), fields)


def records_of(base, count, make):
    '''A list of records, some of a class whose properties act on the list.'''
    records = []
    for i in range(count):
        cls = record_class(base, records) if rng.random() < 0.3 else base
        records.append(make(cls, i))
    return records


def trajectory(cls, i):
    rows = [hostile_list([0.5 * i] * 7) for _ in range(rng.randrange(3))]
    points = rows if rng.random() < 0.5 else np.ones((rng.randrange(4), 7))
    return cls(traj_id=i, active_axis=hostile_list([True, False] * 3 + [True]),
               description=b"t", traj_points=points)


def cam(cls, i):
    values = hostile_list([1.0 * i] * rng.randrange(5)) if rng.random() < 0.7 else np.arange(3.0)
    return cls(cam_id=hostile_scalar(i, values if isinstance(values, list) else []), description=b"c",
               cam_points=values)


def link(cls, i):
    words = hostile_list(list(range(128))) if rng.random() < 0.7 else np.arange(128)
    return cls(tvl_id=i + 1, data=words)


def tile(cls, i):
    return cls(logic_id=i + 1, is_master_node=hostile_scalar(True, []))


user, traj, cams = (bytearray(size) for size in (zelk.ZelkUCSize, zelk.ZelkTrajSize, zelk.ZelkCamSize))


def operations():
    n = rng.randrange(4)
    yield user, lambda: zelk.update_feedback_settings(user, hostile_list(range(rng.randrange(9))))
    yield user, lambda: zelk.update_system_settings(
        user, zelk.ZelkSysConfig(eip_address=hostile_list([10, 0, 0, rng.randrange(5)])))
    yield user, lambda: zelk.update_tavel_layout(
        user, zelk.ZelkTavelLayoutBase(tavel_count=n),
        hostile_sequence(records_of(zelk.ZelkTavelGridPosition, n, tile)),
        hostile_sequence(records_of(zelk.ZelkTavelLinkParams, n, link)))
    yield traj, lambda: zelk.update_trajectory_settings(
        traj, n, hostile_sequence(records_of(zelk.ZelkTrajectoryData, n, trajectory)))
    yield cams, lambda: zelk.update_cam_settings(cams, n, hostile_sequence(records_of(zelk.ZelkCamData, n, cam)))
    yield user, lambda: zelk.get_system_settings(user, records_of(zelk.ZelkSysConfig, 1, lambda c, i: c())[0])
    yield user, lambda: zelk.get_tavel_layout(user, records_of(zelk.ZelkTavelLayoutBase, 1, lambda c, i: c())[0])


calls = 0
outcomes = {}
for _ in range(300):
    for image, call in operations():
        before = bytes(image)
        try:
            call()
            outcome = "ok"
        except (TypeError, zelk.OutOfRangeError, Boom) as error:
            outcome = type(error).__name__
            assert image == before, f"a call that raised {error!r} changed its image"
        outcomes[outcome] = outcomes.get(outcome, 0) + 1
        calls += 1
assert len(outcomes) == 4, outcomes  # each of success, TypeError, OutOfRangeError and Boom happened
print("ok")
"""


def test_hostile_objects_at_random_never_crash_and_fail_cleanly():
    assert run_child(STRESS, timeout=120) == "ok"
