#!/usr/bin/python3
"""The shapes of `--json` on fields, get and schema, and `--color`, as a
script and a terminal meet them.

    json_and_color_test.py ZELK EXAMPLES_DIR

Every JSON text is read by Python's json module, so a name, a path or a
description that would break the text fails here; colour is looked for on a
pseudo-terminal, where `--color=auto` must find one, and in pipes, where it
must not.
"""

import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import unittest

ZELK = ""
EXAMPLES = ""
ESC = "\x1b["


def zelk(*args, env=None, check=True):
    done = subprocess.run([ZELK, *args], capture_output=True, env=env, check=False)
    if check and done.returncode not in (0, 1):
        raise AssertionError(f"zelk {' '.join(args)}: {done.stderr.decode(errors='replace')}")
    return done


def on_terminal(*args, env=None):
    """Standard output and error on one pseudo-terminal: what it shows, and the status."""
    master, slave = pty.openpty()
    process = subprocess.Popen([ZELK, *args], stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closed with the process
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    return shown.decode(errors="replace"), process.wait()


def environment(**changes):
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    env["TERM"] = "xterm"
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


class Machine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        zelk("build", os.path.join(EXAMPLES, "machine.json"), "-o", cls.at("machine") + "/")
        cls.user = cls.at("machine/user.bin")
        cls.traj = cls.at("machine/trajectory.bin")
        # An unfinalized user image: findings of both severities for `check`.
        cls.unchecked = cls.at("unchecked.bin")
        zelk("set", cls.user, "glidon_count=9", "-o", cls.unchecked)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def at(cls, name):
        return os.path.join(cls.dir, name)


class JsonShapes(Machine):
    def fields(self, image, *pattern):
        done = zelk("fields", "--json", image, *pattern)
        self.assertEqual(done.returncode, 0)
        return json.loads(done.stdout)

    def test_fields_lists_each_field_with_the_keys_of_its_kind(self):
        listing = self.fields(self.user)
        self.assertEqual(set(listing), {"file", "kind", "fields"})
        self.assertEqual((listing["file"], listing["kind"]), (self.user, "user"))
        # A stretch no operation reads counts its set bytes; a field of any
        # of the layout's types (a number or bytes) gives its value.
        offset = 0
        for field in listing["fields"]:
            keys = {"nonZeroBytes"} if field["type"] == "unused" else {"value", "documentNames"}
            self.assertEqual(set(field) - {"name", "offset", "size", "type"}, keys, field)
            # In offset order, covering the image without a gap.
            self.assertEqual(field["offset"], offset, field)
            offset += field["size"]
        self.assertEqual(offset, os.path.getsize(self.user))
        by_name = {f["name"]: f for f in listing["fields"]}
        self.assertEqual(by_name["glidon_count"]["value"], 8)
        self.assertEqual(by_name["glidon_count"]["documentNames"], ["GlidonCount"])
        # A stretch no operation reads: named by its offset, only its size and zero count.
        spare = next(f for f in listing["fields"] if f["type"] == "unused")
        self.assertEqual(spare["name"], f"unused_{spare['offset']}")
        self.assertEqual(set(spare), {"name", "offset", "size", "type", "nonZeroBytes"})
        self.assertEqual(spare["nonZeroBytes"], 0)

    def test_fields_sums_up_a_pool_without_a_pattern_and_lists_its_values_with_one(self):
        pool = [f for f in self.fields(self.traj)["fields"] if f["type"] == "pool"]
        self.assertEqual(len(pool), 1)
        self.assertEqual(pool[0]["size"], pool[0]["blocks"] * pool[0]["blockValues"] * 4)
        values = self.fields(self.traj, "point_pool[0][1?]")["fields"]
        self.assertEqual([v["name"] for v in values], [f"point_pool[0][{i}]" for i in range(10, 20)])
        self.assertTrue(all(v["type"] == "float32" and v["documentNames"] == [] for v in values))
        self.assertEqual(self.fields(self.traj, "no_such_*")["fields"], [])

    def test_get_gives_each_name_its_value_in_order_and_non_finite_numbers_as_strings(self):
        patched = self.at("nan.bin")
        zelk("set", self.user, "glidon_init_x[0]=NaN", "glidon_init_y[0]=-Infinity", "-o", patched)
        names = ["glidon_init_x[0]", "GlidonCount", "glidon_init_y[0]", "sysSettings.EIPAddress", "glidon_count"]
        values = json.loads(zelk("get", "--json", patched, *names).stdout)
        self.assertEqual(set(values), {"file", "kind", "values"})
        self.assertEqual([v["name"] for v in values["values"]], names)
        self.assertEqual([v["value"] for v in values["values"]][:3], ["NaN", 8, "-Infinity"])
        self.assertIsInstance(values["values"][3]["value"], list)
        # The text form is the value JSON holds, but for the bare NaN.
        text = zelk("get", patched, *names).stdout.decode().splitlines()
        self.assertEqual(text[:3], ["NaN", "8", "-Infinity"])
        self.assertEqual([json.loads(t) for t in text[3:]], [v["value"] for v in values["values"]][3:])

    def test_get_gives_a_whole_record_as_an_object(self):
        entry = json.loads(zelk("get", "--json", self.traj, "trajectories[id=1]").stdout)["values"][0]["value"]
        self.assertEqual(entry["trajID"], 1)
        self.assertEqual(entry["description"], "circle 1")

    def test_hostile_names_descriptions_and_paths_stay_inside_their_strings(self):
        # A quote, a backslash, a line break, an escape sequence, a C1 control
        # and bytes that are no UTF-8: each one byte of the description.
        hostile = "a\"b\\c\nd\x1b[31me\u0085f\u00ff\u0080"
        path = self.at("odd \"name\"\n\x1b[2J.bin")
        zelk("set", self.traj, "trajectories[0].description=" + json.dumps(hostile), "-o", path)
        got = json.loads(zelk("get", "--json", path, "trajectories[0].description",
                              "traj_desc[0].description").stdout)
        self.assertEqual(got["file"], path)
        self.assertEqual([v["value"] for v in got["values"]], [hostile, hostile])
        fields = json.loads(zelk("fields", "--json", path, "traj_desc[0].description").stdout)
        self.assertEqual(fields["file"], path)
        self.assertEqual([f["value"] for f in fields["fields"]], [hostile])
        # A hostile name that names nothing is refused on one escaped line.
        refused = zelk("get", "--json", path, "x\n\x1b[2Jy", check=False)
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(refused.stdout, b"")
        message = refused.stderr.decode()
        self.assertEqual(message.count("\n"), 1, message)
        self.assertNotIn("\x1b", message)
        self.assertIn("x\\n\\u001b[2Jy", message)

    def test_schema_lists_the_kinds_that_it_describes(self):
        listing = json.loads(zelk("schema", "--json").stdout)
        self.assertEqual(listing["version"], 1)
        kinds = [k["kind"] for k in listing["kinds"]]
        self.assertEqual(kinds, ["user", "trajectory", "cam", "v113", "machine"])
        for kind in listing["kinds"]:
            self.assertEqual(set(kind), {"kind", "sections", "schema"})
            schema = json.loads(zelk("schema", kind["kind"]).stdout)
            self.assertEqual(schema["properties"]["kind"]["const"], kind["kind"])
        text = zelk("schema").stdout.decode().splitlines()
        self.assertEqual([line.split()[0] for line in text], ["KIND", *kinds])


class Colors(Machine):
    def test_auto_colours_a_terminal_unless_no_color_says_not(self):
        for no_color, colored in ((None, True), ("", True), ("1", False)):
            with self.subTest(NO_COLOR=no_color):
                shown, status = on_terminal("check", self.unchecked, env=environment(NO_COLOR=no_color))
                self.assertEqual(status, 1)
                self.assertIn("not-finalized", shown)
                self.assertEqual(ESC in shown, colored, shown)
        shown, _ = on_terminal("check", self.unchecked, env=environment(TERM="dumb"))
        self.assertNotIn(ESC, shown)

    def test_auto_leaves_pipes_plain_and_always_and_never_decide(self):
        env = environment()
        self.assertNotIn(ESC.encode(), zelk("check", self.unchecked, env=env).stdout)
        for args in (["--color=always", "check"], ["--color", "always", "check"], ["check", "--color=always"]):
            with self.subTest(args=args):
                out = zelk(*args, self.unchecked, env=environment(NO_COLOR="1")).stdout.decode()
                self.assertIn("\x1b[1;31mnot-finalized\x1b[0m", out)
        shown, _ = on_terminal("check", "--color=never", self.unchecked, env=env)
        self.assertNotIn(ESC, shown)

    def test_the_severities_and_the_sides_of_a_difference_have_their_colours(self):
        warned = self.at("warned.bin")
        # No link record is the master node any more.
        zelk("set", self.user, "tavel_link[0].node_id=5", "-o", warned)
        out = zelk("check", "--color=always", "--error-on=warning", warned).stdout.decode()
        warnings = [line for line in out.splitlines() if "warning" in line]
        self.assertTrue(warnings, out)
        self.assertTrue(all("\x1b[1;33mwarning:\x1b[0m" in line for line in warnings), out)
        out = zelk("diff", "--color=always", self.user, self.unchecked).stdout.decode()
        self.assertIn("glidon_count: \x1b[31m8\x1b[0m -> \x1b[32m9\x1b[0m", out)

    def test_json_is_never_coloured(self):
        for args in (["check", "--json", self.unchecked], ["diff", "--json", self.user, self.unchecked],
                     ["info", "--json", self.user], ["fields", "--json", self.user, "glidon_count"],
                     ["get", "--json", self.user, "glidon_count"], ["schema", "--json"]):
            with self.subTest(command=args[0]):
                shown, _ = on_terminal("--color=always", *args, env=environment())
                self.assertNotIn(ESC, shown)
                json.loads(shown.replace("\r\n", "\n"))

    def test_messages_on_a_terminal_lead_in_the_colour_of_an_error(self):
        env = environment()
        shown, status = on_terminal("get", self.at("missing.bin"), "x", env=env)
        self.assertEqual(status, 2)
        self.assertTrue(shown.startswith("\x1b[1;31mzelk get:\x1b[0m "), shown)
        self.assertNotIn(ESC, zelk("get", self.at("missing.bin"), "x", env=env, check=False).stderr.decode())
        refused = zelk("--color", "sometimes", "info", self.user, env=env, check=False)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("sometimes", refused.stderr.decode())


if __name__ == "__main__":
    ZELK, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
