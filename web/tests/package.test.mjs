// The npm package against the native build: the images that the zelk tool
// builds from examples/machine.json, built again here through the package's
// Updates, byte for byte; the Gets of the native example's images; the array
// path; and the failures, each of which leaves the image as it was.
//
// Environment: ZELK_PACKAGE (the package's zelk.mjs), ZELK_MACHINE
// (examples/machine.json), ZELK_NATIVE (the folder of the tool's build and
// migrate of it, and the stand-in factory image), ZELK_TOOL (the zelk tool).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const zelkModule = await import(process.env.ZELK_PACKAGE);
const zelk = await zelkModule.load();
const machine = JSON.parse(readFileSync(process.env.ZELK_MACHINE, "utf8"));
const native = (name) => new Uint8Array(readFileSync(join(process.env.ZELK_NATIVE, name)));
const factory = native("factory_config.bin");

// The machine document's records as the package takes them: a description is
// text whose characters are its bytes, a point an array of its axes' values.
const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const trajectories = machine.trajectories.map((t) => ({
  ...t,
  description: bytesOf(t.description),
  trajPoints: t.trajPoints.map((posData) => ({ posData })),
}));
const cams = machine.cams.map((c) => ({ ...c, description: bytesOf(c.description) }));

function firstDifference(a, b) {
  if (a.length !== b.length) return `lengths ${a.length} and ${b.length}`;
  const at = a.findIndex((x, i) => x !== b[i]);
  return at < 0 ? null : `byte ${at}: ${a[at]} and ${b[at]}`;
}
function assertSameBytes(got, want, what) {
  assert.equal(firstDifference(got, want), null, `${what} differs from the native build's`);
}

function builtUserImage() {
  const image = new Uint8Array(zelk.imageSize("user"));
  const u = machine.user;
  zelk.updateSystemSettings(image, u.sysSettings);
  zelk.updateGlidonSettings(image, u.glidonSettings);
  zelk.updateTavelLayout(image, u.basicInfo, u.layoutInfo, u.tavelLinkInfo);
  zelk.updateFeedbackSettings(image, u.feedbackAry);
  zelk.finalizeUserSettings(image, zelk.getExtVars(image, factory).tavelSize);
  return image;
}

test("the Updates build the images that the native build writes, byte for byte", () => {
  assertSameBytes(builtUserImage(), native("machine/user.bin"), "the user image");

  const trajectory = new Uint8Array(zelk.imageSize("trajectory"));
  assert.equal(zelk.updateTrajectorySettings(trajectory, trajectories.length, trajectories), 0);
  assertSameBytes(trajectory, native("machine/trajectory.bin"), "the trajectory image");

  const cam = new Uint8Array(zelk.imageSize("cam"));
  zelk.updateCamSettings(cam, cams.length, cams);
  assertSameBytes(cam, native("machine/cam.bin"), "the cam image");

  const v113 = new Uint8Array(zelk.imageSize("v113"));
  zelk.updateTrajectorySettingsV113(v113, trajectories.length, trajectories);
  zelk.updateCamSettingsV113(v113, cams.length, cams);
  assertSameBytes(v113, native("machine/v113.bin"), "the v1.13 image");
});

test("the Gets read the native images back into the records they were built from", () => {
  const user = native("machine/user.bin");
  const system = zelk.getSystemSettings(user);
  for (const [field, value] of Object.entries(machine.user.sysSettings)) assert.deepEqual(system[field], value, field);
  assert.equal(system.XScanMode, 3);
  const movers = zelk.getGlidonSettings(user, factory);
  for (const [field, value] of Object.entries(machine.user.glidonSettings)) assert.equal(movers[field], value, field);
  const { basicInfo, layoutInfo } = zelk.getTavelLayout(user);
  assert.deepEqual(basicInfo, machine.user.basicInfo);
  assert.deepEqual(layoutInfo, machine.user.layoutInfo);
  assert.deepEqual(zelk.getFeedbackSettings(user), machine.user.feedbackAry);
  const ext = zelk.getExtVars(user, factory);
  assert.equal(ext.tavelSize, 0.24);
  assert.equal(ext.glidonSizeXm.length, zelk.constants.MAXMOVERSHAPE);

  const narrowed = (v) => Math.fround(v);
  for (const [read, table] of [
    [zelk.getTrajectorySettings(native("machine/trajectory.bin")), "trajectory"],
    [zelk.getTrajectorySettingsV113(native("machine/v113.bin")), "v1.13"],
  ]) {
    assert.equal(read.length, trajectories.length, table);
    read.forEach((t, i) => {
      const want = trajectories[i];
      assert.equal(t.trajID, want.trajID);
      assert.equal(t.timeIntervalSecs, narrowed(want.timeIntervalSecs));
      assert.deepEqual(t.activeAxis, want.activeAxis);
      assert.deepEqual([...t.description.subarray(0, want.description.length)], [...want.description]);
      assert.equal(t.description.length, zelk.constants.MAXTRJLABELSIZE);
      assert.equal(t.trajPoints.length, want.trajPoints.length);
      t.trajPoints.forEach((p, k) =>
        assert.deepEqual(p.posData, want.trajPoints[k].posData.map((v, a) => (want.activeAxis[a] ? narrowed(v) : 0))));
    });
  }
  const readCams = zelk.getCamSettings(native("machine/cam.bin"));
  assert.deepEqual(readCams.map((c) => c.camPoints), cams.map((c) => c.camPoints.map(narrowed)));
  assert.deepEqual(zelk.getCamSettingsV113(native("machine/v113.bin")).map((c) => c.camID), cams.map((c) => c.camID));
});

test("the array path writes and reads what the records path does", () => {
  const t = trajectories[0];
  const n = t.trajPoints.length;
  const axes = Array.from({ length: 7 }, (_, a) => Float64Array.from(t.trajPoints, (p) => p.posData[a]));
  const byAxes = new Uint8Array(zelk.imageSize("trajectory"));
  zelk.updateTrajectoryAxes(byAxes, t, axes, n);
  const byRecords = new Uint8Array(zelk.imageSize("trajectory"));
  zelk.updateTrajectorySettings(byRecords, 1, [t]);
  assertSameBytes(byAxes, byRecords, "the array path's image");

  const read = zelk.getTrajectoryAxes(native("machine/trajectory.bin"), 1);
  const want = zelk.getTrajectorySettings(native("machine/trajectory.bin"))[1];
  assert.equal(read.length, 7);
  read.forEach((values, a) => {
    assert.ok(values instanceof Float64Array);
    assert.deepEqual([...values], want.trajPoints.map((p) => p.posData[a]));
  });
  // Into the caller's arrays: a null one skips its axis, a longer one keeps its tail.
  const into = [new Float64Array(want.trajPoints.length + 1).fill(-1), null];
  const filled = zelk.getTrajectoryAxes(native("machine/trajectory.bin"), 1, into);
  assert.equal(filled[0], into[0]);
  assert.deepEqual([...into[0]], [...read[0], -1]);
  assert.deepEqual(filled.slice(1), Array(6).fill(null));
  assert.throws(() => zelk.getTrajectoryAxes(native("machine/trajectory.bin"), 1, [new Float64Array(2)]),
    (e) => e instanceof zelkModule.OutOfRangeError && e.parameter === "into");
});

test("points are narrowed to float32 as IEEE rounds them, at every length of a pass's tail", () => {
  // Ties to even, overflow to infinity, subnormals, signed zero, NaN.
  const special = [1 + 2 ** -24, 1 + 3 * 2 ** -24, 3.4028235677973366e38, 3.4028235677973362e38, 1e39, -1e39, -0,
    1e-45, 1e-46, 2 ** -149 * 1.5, NaN, Infinity, -Infinity, 0.1, -123456.789, 16777217];
  const image = new Uint8Array(zelk.imageSize("trajectory"));
  for (let count = 1; count <= special.length; ++count) {
    const axes = Array.from({ length: 7 }, (_, a) => Float64Array.from({ length: count },
      (_, p) => special[(p + a) % special.length]));
    const t = { trajID: 1, activeAxis: Array(7).fill(true), description: new Uint8Array(0) };
    for (const write of [() => zelk.updateTrajectoryAxes(image, t, axes, count),
      () => zelk.updateTrajectorySettings(image, 1,
        [{ ...t, trajPoints: Array.from({ length: count }, (_, p) => ({ posData: axes.map((x) => x[p]) })) }])]) {
      write();
      zelk.getTrajectoryAxes(image, 0).forEach((values, a) => values.forEach((v, p) => {
        const want = Math.fround(axes[a][p]);
        assert.ok(Object.is(v, want) || (Number.isNaN(v) && Number.isNaN(want)),
          `${count} points, axis ${a}, point ${p}: ${axes[a][p]} became ${v}, not ${want}`);
      }));
    }
  }
});

// The native check's findings, from the zelk tool's JSON, without the file names.
function nativeCheck(files) {
  const args = ["check", "--json", ...files.user ? [files.user] : [], ...files.trajectory ? [files.trajectory] : [],
    ...files.cam ? [files.cam] : [], "--factory", join(process.env.ZELK_NATIVE, "factory_config.bin")];
  const run = spawnSync(process.env.ZELK_TOOL, args, { encoding: "utf8" });
  assert.ok(run.status === 0 || run.status === 1, run.stderr);
  const result = JSON.parse(run.stdout);
  return { findings: result.findings.map(({ file, ...finding }) => finding), skipped: result.skipped };
}

test("the check finds what the native check finds, message for message", () => {
  const files = { user: "machine/user.bin", trajectory: "machine/trajectory.bin", cam: "machine/cam.bin" };
  const images = Object.fromEntries(Object.entries(files).map(([k, f]) => [k, native(f)]));
  const asNative = (r) => ({ findings: r.findings, skipped: r.skipped });
  assert.deepEqual(asNative(zelk.checkConfiguration({ ...images, factory })),
    nativeCheck(Object.fromEntries(Object.entries(files).map(([k, f]) => [k, join(process.env.ZELK_NATIVE, f)]))));

  // Mover 2 moved onto mover 1: its findings, with the rule ids, the entries
  // and the numbers in the messages (the module's own number printing).
  const user = builtUserImage();
  for (const axis of ["x", "y"]) {
    const to = zelk.findField("user", `glidon_init_${axis}[1]`);
    const from = zelk.findField("user", `glidon_init_${axis}[0]`);
    user.copyWithin(to.offset, from.offset, from.offset + from.size);
  }
  const dir = mkdtempSync(join(tmpdir(), "zelk-web-"));
  writeFileSync(join(dir, "user.bin"), user);
  const result = zelk.checkConfiguration({ user, factory });
  try {
    assert.deepEqual(result, nativeCheck({ user: join(dir, "user.bin") }));
  } finally {
    rmSync(dir, { recursive: true });
  }
  const overlap = result.findings.find((f) => f.rule === "mover-overlap");
  assert.deepEqual([overlap.severity, overlap.image, overlap.entry, overlap.related], ["error", "user", 1, [0]]);
});

test("two images compare field by field, as zelk diff does", () => {
  const a = native("machine/trajectory.bin");
  const b = a.slice();
  const slot = zelk.findField("trajectory", "point_pool[0][5]");
  new DataView(b.buffer).setFloat32(slot.offset, 2.5, true);
  const id = zelk.findField("trajectory", "traj_desc[1].traj_id");
  new DataView(b.buffer).setInt32(id.offset, 99, true);
  const found = zelk.differences(a, b);
  assert.equal(found.count, 2);
  // In the catalogue's order: the descriptors before the pool.
  assert.deepEqual(found.fields.map((f) => [f.name, f.b]), [["traj_desc[1].traj_id", "99"], ["point_pool[0][5]", "2.5"]]);
  assert.equal(found.fields[0].a, "2");
  assert.equal(zelk.differences(a, a.slice()).count, 0);
  assert.equal(zelk.differences(a, b, 1).fields.length, 1);
  assert.throws(() => zelk.differences(a, native("machine/cam.bin")), zelkModule.OutOfRangeError);
});

test("kinds are told by length", () => {
  for (const { kind } of zelk.imageKinds) assert.equal(zelk.detectKind(new Uint8Array(zelk.imageSize(kind))), kind);
  assert.equal(zelk.detectKind(new Uint8Array(12)), null);
  assert.equal(zelk.imageSize("user"), zelk.constants.ZelkUCSize);
});

// Each failure: its class, kind, operation and parameter, and the image as it was.
test("failures are Errors that name the kind, the operation and the parameter, and change nothing", () => {
  const user = builtUserImage();
  const before = user.slice();
  const trajectory = native("machine/trajectory.bin");
  const trajectoryBefore = trajectory.slice();
  const corrupt = trajectory.slice();
  new DataView(corrupt.buffer).setInt32(zelk.findField("trajectory", "traj_count").offset, -1, true);
  const tooMany = Array.from({ length: 201 }, () => ({}));
  const cases = [
    ["a short image", () => zelk.getSystemSettings(new Uint8Array(100)),
      zelkModule.OutOfRangeError, "out_of_range", "getSystemSettings", "VornUserConfig"],
    ["no image", () => zelk.updateSystemSettings(null, {}),
      zelkModule.MissingArgumentError, "missing_argument", "updateSystemSettings", "VornUserConfig"],
    ["no record", () => zelk.updateGlidonSettings(user, undefined),
      zelkModule.MissingArgumentError, "missing_argument", "updateGlidonSettings", "glidonSettings"],
    ["an image that is no Uint8Array", () => zelk.getSystemSettings([1, 2, 3]),
      zelkModule.ArgumentTypeError, "argument_type", "getSystemSettings", "VornUserConfig"],
    ["a string for a number", () => zelk.updateSystemSettings(user, { OperationMode: "2" }),
      zelkModule.ArgumentTypeError, "argument_type", "updateSystemSettings", "sysSettings"],
    ["a number beyond int32", () => zelk.updateSystemSettings(user, { OperationMode: 2 ** 31 }),
      zelkModule.OutOfRangeError, "out_of_range", "updateSystemSettings", "sysSettings"],
    ["more tiles than slots", () => zelk.updateTavelLayout(user, { tavelCount: 201 }, tooMany, tooMany),
      zelkModule.OutOfRangeError, "out_of_range", "updateTavelLayout", "basicInfo"],
    ["fewer tiles than the count", () => zelk.updateTavelLayout(user, { tavelCount: 3 }, [{}], [{}, {}, {}]),
      zelkModule.OutOfRangeError, "out_of_range", "updateTavelLayout", "layoutInfo"],
    ["too many feedback codes", () => zelk.updateFeedbackSettings(user, [1, 2, 3, 4, 5, 6, 7, 8]),
      zelkModule.OutOfRangeError, "out_of_range", "updateFeedbackSettings", "feedbackAry"],
    ["a trajectory count above the limit", () => zelk.updateTrajectorySettings(trajectory, 65, []),
      zelkModule.OutOfRangeError, "out_of_range", "updateTrajectorySettings", "trajectoryCount"],
    ["a corrupt table's negative count", () => zelk.getTrajectorySettings(corrupt),
      zelkModule.NegativeLengthError, "negative_length", "getTrajectorySettings", "VornUserConfig"],
    ["an array path count above the pool", () => zelk.updateTrajectoryAxes(trajectory, trajectories[0], [], 2 ** 31),
      zelkModule.OutOfRangeError, "out_of_range", "updateTrajectoryAxes", "pointCount"],
    ["an axis shorter than the count", () =>
      zelk.updateTrajectoryAxes(trajectory, { activeAxis: [true] }, [new Float64Array(2)], 3),
      zelkModule.OutOfRangeError, "out_of_range", "updateTrajectoryAxes", "axisValues"],
    ["a trajectory the table does not hold", () => zelk.getTrajectoryAxes(trajectory, 9),
      zelkModule.OutOfRangeError, "out_of_range", "getTrajectoryAxes", "trajectory"],
    ["a check's image of the wrong length", () => zelk.checkConfiguration({ user: new Uint8Array(5) }),
      zelkModule.OutOfRangeError, "out_of_range", "checkConfiguration", "user"],
    // The module has no files, and so no library to load.
    ["a library path that names no file", () => zelk.initializeLibrary("/no/such/library.so"),
      zelkModule.OutOfRangeError, "out_of_range", "initializeLibrary", "path"],
    ["no library path", () => zelk.initializeLibrary(null),
      zelkModule.MissingArgumentError, "missing_argument", "initializeLibrary", "path"],
  ];
  for (const [what, call, Failure, kind, operation, parameter] of cases) {
    assert.throws(call, (e) => {
      assert.ok(e instanceof Failure && e instanceof zelkModule.ZelkError && e instanceof Error, `${what}: ${e}`);
      assert.equal(e.name, Failure.name, what);
      assert.deepEqual([e.kind, e.operation, e.parameter], [kind, operation, parameter], `${what}: ${e.message}`);
      assert.ok(e.message.length > 20, `${what}: ${e.message}`);
      return true;
    }, what);
  }
  assertSameBytes(user, before, "the user image after the failures");
  assertSameBytes(trajectory, trajectoryBefore, "the trajectory image after the failures");
});

test("a record's description is stored truncated and read back whole, bytes as they are", () => {
  const image = new Uint8Array(zelk.imageSize("cam"));
  const description = Uint8Array.from({ length: 300 }, (_, i) => (i * 7) % 256);
  zelk.updateCamSettings(image, 1, [{ camID: 5, description, camPoints: new Float64Array([1.5, -2]) }]);
  const [cam] = zelk.getCamSettings(image);
  assert.deepEqual([...cam.description], [...description.subarray(0, 200)]);
  assert.deepEqual(cam.camPoints, [1.5, -2]);
  // A full pool is no failure: the count is cut to the cams that fit.
  const big = new Float64Array(zelk.constants.MAXTRAJLEN * zelk.constants.MAXCAMTRAJBUF);
  zelk.updateCamSettings(image, 2, [{ camPoints: big }, { camPoints: [1] }]);
  assert.equal(zelk.getCamSettings(image).length, 1);
});

test("the pictures are those of zelk report and zelk plot, byte for byte", () => {
  const dir = mkdtempSync(join(tmpdir(), "zelk-web-"));
  try {
    const image = (name) => ({ name, bytes: native(name) });
    const tool = (...args) => {
      const run = spawnSync(process.env.ZELK_TOOL, args, { cwd: process.env.ZELK_NATIVE, encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
    };
    const names = ["machine/user.bin", "machine/trajectory.bin", "machine/cam.bin"];
    tool("report", ...names, "--factory", "factory_config.bin", "-o", join(dir, "report.html"));
    assert.equal(zelk.reportPage(names.map(image), image("factory_config.bin")),
      readFileSync(join(dir, "report.html"), "utf8"));
    tool("plot", "machine/user.bin", "--factory", "factory_config.bin", "-o", join(dir, "floor.svg"));
    assert.equal(zelk.plotPicture(image("machine/user.bin"), { factory: image("factory_config.bin") }),
      readFileSync(join(dir, "floor.svg"), "utf8"));
    tool("plot", "machine/cam.bin", "--entry", "1", "-o", join(dir, "cam.svg"));
    assert.equal(zelk.plotPicture(image("machine/cam.bin"), { entry: 1 }), readFileSync(join(dir, "cam.svg"), "utf8"));
  } finally {
    rmSync(dir, { recursive: true });
  }
  assert.throws(() => zelk.plotPicture({ name: "t.bin", bytes: native("machine/trajectory.bin") }, { entry: 9 }),
    (e) => e instanceof zelkModule.OutOfRangeError && /t\.bin.*2 trajectories/.test(e.message));
  assert.throws(() => zelk.plotPicture({ name: "x", bytes: new Uint8Array(3) }),
    (e) => e instanceof zelkModule.OutOfRangeError && e.parameter === "image");
});

// --- images and axes held in the module's memory

// Each operation through a held image, beside the same through a plain array.
test("every operation gives through a held image the bytes and records it gives through a plain array", () => {
  const held = (kind, bytes) => zelk.allocImage(kind, bytes);
  const user = held("user");
  const u = machine.user;
  zelk.updateSystemSettings(user.bytes, u.sysSettings);
  zelk.updateGlidonSettings(user.bytes, u.glidonSettings);
  zelk.updateTavelLayout(user.bytes, u.basicInfo, u.layoutInfo, u.tavelLinkInfo);
  zelk.updateFeedbackSettings(user.bytes, u.feedbackAry);
  zelk.finalizeUserSettings(user.bytes, zelk.getExtVars(user.bytes, factory).tavelSize);
  assertSameBytes(user.bytes, native("machine/user.bin"), "the held user image");

  const trajectory = held("trajectory");
  zelk.updateTrajectorySettings(trajectory.bytes, trajectories.length, trajectories);
  assertSameBytes(trajectory.bytes, native("machine/trajectory.bin"), "the held trajectory image");
  const cam = held("cam");
  zelk.updateCamSettings(cam.bytes, cams.length, cams);
  assertSameBytes(cam.bytes, native("machine/cam.bin"), "the held cam image");
  const v113 = held("v113");
  zelk.updateTrajectorySettingsV113(v113.bytes, trajectories.length, trajectories);
  zelk.updateCamSettingsV113(v113.bytes, cams.length, cams);
  assertSameBytes(v113.bytes, native("machine/v113.bin"), "the held v1.13 image");
  const heldFactory = held("factory", factory);

  const plain = (name) => native(name);
  const reads = [
    ["getSystemSettings", (img) => zelk.getSystemSettings(img(user, "machine/user.bin"))],
    ["getGlidonSettings", (img) => zelk.getGlidonSettings(img(user, "machine/user.bin"), img(heldFactory, null))],
    ["getExtVars", (img) => zelk.getExtVars(img(user, "machine/user.bin"), img(heldFactory, null))],
    ["getTavelLayout", (img) => zelk.getTavelLayout(img(user, "machine/user.bin"))],
    ["getFeedbackSettings", (img) => zelk.getFeedbackSettings(img(user, "machine/user.bin"))],
    ["getTrajectorySettings", (img) => zelk.getTrajectorySettings(img(trajectory, "machine/trajectory.bin"))],
    ["getTrajectorySettingsV113", (img) => zelk.getTrajectorySettingsV113(img(v113, "machine/v113.bin"))],
    ["getCamSettings", (img) => zelk.getCamSettings(img(cam, "machine/cam.bin"))],
    ["getCamSettingsV113", (img) => zelk.getCamSettingsV113(img(v113, "machine/v113.bin"))],
    ["getTrajectoryAxes", (img) => zelk.getTrajectoryAxes(img(trajectory, "machine/trajectory.bin"), 1)],
    ["checkConfiguration", (img) => zelk.checkConfiguration({ user: img(user, "machine/user.bin"),
      trajectory: img(trajectory, "machine/trajectory.bin"), factory: img(heldFactory, null) })],
    ["reportPage", (img) => zelk.reportPage([{ name: "user.bin", bytes: img(user, "machine/user.bin") },
      { name: "cam.bin", bytes: img(cam, "machine/cam.bin") }], { name: "f", bytes: img(heldFactory, null) })],
    ["plotPicture", (img) => zelk.plotPicture({ name: "t", bytes: img(trajectory, "machine/trajectory.bin") },
      { entry: 1 })],
    ["differences", (img) => zelk.differences(img(trajectory, "machine/trajectory.bin"),
      img(v113, "machine/v113.bin").subarray(0, zelk.imageSize("trajectory")))],
    // A stretch of a held image is a view of the module's memory too: read, it is copied.
    ["shownText", (img) => zelk.shownText(img(cam, "machine/cam.bin").subarray(0, 64))],
  ];
  for (const [operation, read] of reads) {
    const viaHeld = read((h) => h.bytes);
    const viaPlain = read((h, name) => (name === null ? factory : plain(name)));
    assert.deepEqual(viaHeld, viaPlain, operation);
  }

  // The array path with held axes, into held axes, and with plain arrays.
  const t = trajectories[0];
  const n = t.trajPoints.length;
  const axes = zelk.allocAxes(n);
  axes.values.forEach((values, a) => values.set(t.trajPoints.map((p) => p.posData[a])));
  const byHeld = held("trajectory");
  zelk.updateTrajectoryAxes(byHeld.bytes, t, axes.values, n);
  const byPlain = new Uint8Array(zelk.imageSize("trajectory"));
  zelk.updateTrajectoryAxes(byPlain, t, axes.values.map((v) => v.slice()), n);
  assertSameBytes(byHeld.bytes, byPlain, "the array path's held image");
  const into = zelk.allocAxes(n + 2);
  const read = zelk.getTrajectoryAxes(byHeld.bytes, 0, into.values);
  assert.deepEqual(read.map((v) => [...v.subarray(0, n)]), zelk.getTrajectoryAxes(byPlain, 0).map((v) => [...v]));
  assert.deepEqual(read, into.values, "the held axes, as they are after the call");
  for (const h of [user, trajectory, cam, v113, heldFactory, byHeld, axes, into]) h.free();
});

test("a failure leaves a held image as it was", () => {
  const user = zelk.allocImage("user", builtUserImage());
  const trajectory = zelk.allocImage("trajectory", native("machine/trajectory.bin"));
  const userBefore = user.bytes.slice();
  const trajectoryBefore = trajectory.bytes.slice();
  const tooMany = Array.from({ length: 201 }, () => ({}));
  const cases = [
    ["an int32 out of range", () => zelk.updateSystemSettings(user.bytes, { OperationMode: 2 ** 31 })],
    ["a string for a number", () => zelk.updateGlidonSettings(user.bytes, { DefaultZmm: "3" })],
    ["more tiles than slots", () => zelk.updateTavelLayout(user.bytes, { tavelCount: 201 }, tooMany, tooMany)],
    ["fewer tiles than the count", () => zelk.updateTavelLayout(user.bytes, { tavelCount: 3 }, [{}], [{}, {}, {}])],
    ["too many feedback codes", () => zelk.updateFeedbackSettings(user.bytes, [1, 2, 3, 4, 5, 6, 7, 8])],
    ["a trajectory count above the limit", () => zelk.updateTrajectorySettings(trajectory.bytes, 65, [])],
    ["fewer trajectories than the count", () => zelk.updateTrajectorySettings(trajectory.bytes, 3, trajectories)],
    ["a point count above the pool", () => zelk.updateTrajectoryAxes(trajectory.bytes, trajectories[0], [], 2 ** 31)],
    ["an axis shorter than the count", () =>
      zelk.updateTrajectoryAxes(trajectory.bytes, { activeAxis: [true] }, [new Float64Array(2)], 3)],
    ["a cam count above the limit", () => zelk.updateCamSettings(trajectory.bytes, 65, [])],
  ];
  for (const [what, call] of cases) assert.throws(call, zelkModule.ZelkError, what);
  assertSameBytes(user.bytes, userBefore, "the held user image after the failures");
  assertSameBytes(trajectory.bytes, trajectoryBefore, "the held trajectory image after the failures");
  user.free();
  trajectory.free();
});

// A module of its own, whose memory is still small, so that these grow it.
const isArgumentType = (pattern) => (e) => e instanceof zelkModule.ArgumentTypeError && pattern.test(e.message);

test("a growth of the module's memory leaves no held view written stale", async () => {
  const fresh = await zelkModule.load();
  const image = fresh.allocImage("trajectory", native("machine/trajectory.bin"));
  const before = image.bytes;
  const pool = fresh.constants.MAXTRAJLEN * fresh.constants.MAXTRAJBUF;
  // Axes for the whole pool need more memory than the module has yet.
  const axes = fresh.allocAxes(pool / fresh.constants.MAXDOF);
  assert.equal(before.length, 0, "the view taken before the growth is detached");
  assert.notEqual(image.bytes, before);
  assertSameBytes(image.bytes, native("machine/trajectory.bin"), "the held image after the growth");
  for (const call of [() => fresh.updateTrajectorySettings(before, 0, []), () => fresh.getTrajectorySettings(before)]) {
    assert.throws(call, isArgumentType(/before the module's memory grew/));
  }

  // A call that grows the memory itself: its held image is written where it
  // lies, and the held axes it fills are answered by their new views.
  const points = pool / fresh.constants.MAXDOF;
  const record = { trajID: 4, activeAxis: Array(7).fill(true), description: new Uint8Array(0),
    trajPoints: Array.from({ length: points }, (_, p) => ({ posData: [p, -p, 0.5, 1, 2, 3, p / 7] })) };
  fresh.updateTrajectorySettings(image.bytes, 1, [record]);
  const plain = new Uint8Array(fresh.imageSize("trajectory"));
  fresh.updateTrajectorySettings(plain, 1, [record]);
  assertSameBytes(image.bytes, plain, "the held image written by a call that grew the memory");
  const values = axes.values;
  const read = fresh.getTrajectoryAxes(image.bytes, 0, values);
  assert.equal(read[6].length, points);
  assert.equal(read[6][points - 1], Math.fround((points - 1) / 7));
  image.free();
  axes.free();
});

test("a freed, foreign, aliased or lying array is refused or copied, and the module's own memory is never written",
  async () => {
    const image = zelk.allocImage("trajectory", native("machine/trajectory.bin"));
    const bytes = image.bytes;
    const before = bytes.slice();
    const heap = bytes.buffer;
    // Memory that no held image owns, the module's own data among it.
    const foreign = new Uint8Array(heap, 0, zelk.imageSize("trajectory"));
    const asAxes = new Float64Array(heap, bytes.byteOffset, 4096);
    // Each refusal, and what it must not have written.
    const refusals = [
      ["a stretch of a held image written", () => zelk.updateTrajectorySettings(bytes.subarray(4), 0, []),
        /no held image's bytes/, bytes],
      ["memory no held image owns written", () => zelk.updateTrajectorySettings(foreign, 0, []),
        /no held image's bytes/, foreign],
      ["axes read into the image they are read from", () => zelk.getTrajectoryAxes(bytes, 0, [asAxes]),
        /no held axis/, bytes],
      ["a Proxy of an image", () => zelk.getTrajectorySettings(new Proxy(bytes, {})), /not a Uint8Array/, bytes],
      ["a Float32Array for an axis", () => zelk.updateTrajectoryAxes(bytes, { activeAxis: [true] },
        [new Float32Array(4)], 4), /not a Float64Array/, bytes],
    ];
    for (const [what, call, message, watched] of refusals) {
      const was = watched.slice();
      assert.throws(call, isArgumentType(message), what);
      assertSameBytes(watched, was, `the memory after ${what}`);
    }
    assertSameBytes(image.bytes, before, "the held image after the refusals");

    // Another module's memory: its held image is a caller's array here, the rest of it refused.
    const other = await zelkModule.load();
    const elsewhere = other.allocImage("trajectory");
    const otherForeign = new Uint8Array(elsewhere.bytes.buffer, 0, zelk.imageSize("trajectory"));
    const otherBefore = otherForeign.slice();
    assert.throws(() => zelk.updateTrajectorySettings(otherForeign, 0, []), isArgumentType(/no held image's bytes/));
    assertSameBytes(otherForeign, otherBefore, "the other module's memory after the refusal");
    zelk.updateTrajectorySettings(elsewhere.bytes, trajectories.length, trajectories);
    assertSameBytes(elsewhere.bytes, native("machine/trajectory.bin"), "a held image of another module");

    // An axis read from the image it writes: the values as they were before the Update.
    const aliased = [new Float64Array(heap, bytes.byteOffset + 64, 5)];
    const copy = [aliased[0].slice()];
    const plain = new Uint8Array(zelk.imageSize("trajectory"));
    zelk.updateTrajectoryAxes(plain, { activeAxis: [true] }, copy, 5);
    zelk.updateTrajectoryAxes(bytes, { activeAxis: [true] }, aliased, 5);
    assertSameBytes(image.bytes, plain, "an Update from axes that lie in its own image");
    // ...and a description that lies in the image it is written into.
    const cam = zelk.allocImage("cam", native("machine/cam.bin"));
    const camRecord = (description) => [{ camID: 3, description, camPoints: [1, 2, 3] }];
    const plainCam = new Uint8Array(zelk.imageSize("cam"));
    zelk.updateCamSettings(plainCam, 1, camRecord(cam.bytes.slice(0, 40)));
    zelk.updateCamSettings(cam.bytes, 1, camRecord(cam.bytes.subarray(0, 40)));
    assertSameBytes(cam.bytes, plainCam, "an Update from a description that lies in its own image");
    cam.free();

    // A subclass's lying length: the array's own length is what counts.
    class Lying extends Uint8Array {
      get length() { return 2 ** 53; }
    }
    const lying = new Lying(zelk.imageSize("trajectory"));
    assert.equal(zelk.updateTrajectorySettings(lying, 0, []), 0);
    assert.equal(zelk.detectKind(native("machine/cam.bin")), "cam");

    image.free();
    image.free(); // a second free does nothing
    assert.equal(image.freed, true);
    assert.throws(() => image.bytes, isArgumentType(/was freed/));
    assert.throws(() => zelk.getTrajectorySettings(bytes), isArgumentType(/that was freed/));
    assert.throws(() => zelk.updateTrajectorySettings(bytes, 0, []), isArgumentType(/that was freed/));
    const axes = zelk.allocAxes(3);
    const values = axes.values;
    axes.free();
    assert.throws(() => zelk.getTrajectoryAxes(native("machine/trajectory.bin"), 0, values), isArgumentType(/freed/));
  });

test("lengths past what the module can hold, and getters that call the package mid-call, are refused", () => {
  const image = zelk.allocImage("user", builtUserImage());
  const before = image.bytes.slice();
  const refusals = [
    ["axes of 2^53 points", () => zelk.allocAxes(2 ** 53), zelkModule.OutOfRangeError, "pointCount"],
    ["axes of -1 points", () => zelk.allocAxes(-1), zelkModule.OutOfRangeError, "pointCount"],
    ["an image of no kind", () => zelk.allocImage("floppy"), zelkModule.OutOfRangeError, "kind"],
    ["an image from bytes of another kind", () => zelk.allocImage("user", native("machine/cam.bin")),
      zelkModule.OutOfRangeError, "bytes"],
    ["a list-like of 2^53 - 1 codes", () => zelk.updateFeedbackSettings(image.bytes, { length: 2 ** 53 - 1 }),
      zelkModule.OutOfRangeError, "feedbackAry"],
    ["a list-like of 2^53 codes, past an exact length", () =>
      zelk.updateFeedbackSettings(image.bytes, { length: 2 ** 53 }), zelkModule.ArgumentTypeError, "feedbackAry"],
    ["a getter that allocates", () => zelk.updateSystemSettings(image.bytes, {
      get OperationMode() { zelk.allocImage("cam"); return 1; } }), zelkModule.ArgumentTypeError, ""],
    ["a getter that frees the image", () => zelk.updateGlidonSettings(image.bytes, {
      get DefaultZmm() { image.free(); return 1; } }), zelkModule.ArgumentTypeError, ""],
    ["a getter that runs an operation", () => zelk.updateSystemSettings(image.bytes, {
      get OperationMode() { zelk.getSystemSettings(image.bytes); return 1; } }), zelkModule.ArgumentTypeError, ""],
  ];
  for (const [what, call, Failure, parameter] of refusals) {
    assert.throws(call, (e) => e instanceof Failure && e.parameter === parameter, what);
  }
  assert.equal(image.freed, false);
  assertSameBytes(image.bytes, before, "the held image after the refusals");

  // A caller's image whose buffer a getter shrinks during the call: refused, not written past.
  const size = zelk.imageSize("user");
  const resizable = new ArrayBuffer(size, { maxByteLength: 2 * size });
  const shrunk = new Uint8Array(resizable);
  assert.throws(() => zelk.updateSystemSettings(shrunk, { get OperationMode() { resizable.resize(10); return 1; } }),
    isArgumentType(/now holds 10/));

  // A Proxy whose length grows each time it is read: the entries of its first length.
  let reads = 0;
  const growing = new Proxy([3, 4, 5, 6, 7, 8, 9, 10], { get: (target, key) =>
    (key === "length" ? 2 + 3 * reads++ : target[key]) });
  zelk.updateFeedbackSettings(image.bytes, growing);
  assert.deepEqual(zelk.getFeedbackSettings(image.bytes), [3, 4]);
  image.free();
});

test("a held image is freed once it and its views are collected, and not while a view lives", async () => {
  const { setFlagsFromString } = await import("node:v8");
  const { runInNewContext } = await import("node:vm");
  setFlagsFromString("--expose-gc");
  const gc = runInNewContext("gc");
  const collect = async () => {
    gc();
    await new Promise((resolve) => setImmediate(resolve));
  };
  const fresh = await zelkModule.load();
  // A user image's view, its holder dropped at once: the storage stays the view's.
  const kept = fresh.allocImage("user").bytes;
  kept.fill(0x5a);
  await collect();
  for (let i = 0; i < 4; ++i) fresh.allocImage("user").bytes.fill(0xa5);
  await collect();
  assert.notEqual(kept.length, 0, "the module's memory has not grown (which would detach the view)");
  assert.ok(kept.every((b) => b === 0x5a), "the storage of a view that lives is not given to another image");
  assert.equal(fresh.differences(kept, new Uint8Array(kept).fill(0x5a)).count, 0);

  // More images than the module's 2 GB hold at once, none of them freed.
  const size = fresh.imageSize("trajectory");
  for (let i = 0; i < Math.ceil(2 ** 31 / size) + 40; ++i) {
    fresh.allocImage("trajectory").bytes.fill(0xa5);
    if (i % 20 === 0) await collect();
  }
});
