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
