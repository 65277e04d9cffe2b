// The package's motion-table operations in node beside the native C++
// benchmark of the same operations, in one run on one machine: the full
// pool's one trajectory of 262144 points on 7 axes through the array path
// (updateTrajectoryAxes, getTrajectoryAxes) and the records path, and the
// cam pool's one cam of 262144 values; each on the caller's own Uint8Array
// and Float64Arrays (copied into the module's memory and back on every call)
// and, marked "held", on an image and axes held in the module's memory
// (allocImage, allocAxes), which pass with no copy. A measurement, not a
// test: it prints each median and, given the native benchmark, the ratio.
//
//   node web/bench/array_path_bench.mjs PACKAGE_ZELK_MJS [ZELK_BENCH] [--list]
//   (build/default/web/package/zelk.mjs, build/default/bench/zelk_bench)
//
// --list measures nothing: it prints the cases, each run once, and the
// native benchmark's names of them (as --benchmark_list_tests=true does).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";

const listOnly = process.argv.includes("--list");
const [packagePath, nativeBench] = process.argv.slice(2).filter((a) => a !== "--list");
const zelk = await (await import(packagePath)).load();
const { MAXDOF, MAXTRAJLEN, MAXTRAJBUF, MAXCAMTRAJBUF } = zelk.constants;
const points = (MAXTRAJLEN * MAXTRAJBUF) / MAXDOF;

function median(run, repeats = 15) {
  run(); // warm: the module's memory grown, the code compiled
  if (listOnly) return NaN;
  const times = [];
  for (let i = 0; i < repeats; ++i) {
    const start = process.hrtime.bigint();
    run();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const value = (p, a) => Math.sin(p * 0.001 + a) * (a + 1);
const axes = Array.from({ length: MAXDOF }, (_, a) => Float64Array.from({ length: points }, (_, p) => value(p, a)));
const trajectory = { trajID: 1, timeIntervalSecs: 0.001, activeAxis: Array(MAXDOF).fill(true), description: new Uint8Array(0) };
const image = new Uint8Array(zelk.imageSize("trajectory"));
const into = Array.from({ length: MAXDOF }, () => new Float64Array(points));
const records = [{ ...trajectory, trajPoints: Array.from({ length: points }, (_, p) => ({ posData: axes.map((x) => x[p]) })) }];
const cam = new Uint8Array(zelk.imageSize("cam"));
const camPoints = Float64Array.from({ length: MAXTRAJLEN * MAXCAMTRAJBUF }, (_, p) => value(p, 0));
const heldImage = zelk.allocImage("trajectory");
const heldAxes = zelk.allocAxes(points);
heldAxes.values.forEach((values, a) => values.set(axes[a]));
const heldInto = zelk.allocAxes(points);
const heldCam = zelk.allocImage("cam");

const node = {
  "Traj/FullPool/UpdateAxes": median(() => zelk.updateTrajectoryAxes(image, trajectory, axes, points)),
  // Into the caller's arrays, as the native benchmark reads into its own.
  "Traj/FullPool/GetAxes": median(() => zelk.getTrajectoryAxes(image, 0, into)),
  "Traj/FullPool/Update": median(() => zelk.updateTrajectorySettings(image, 1, records), 5),
  "Traj/FullPool/Get": median(() => zelk.getTrajectorySettings(image), 5),
  "Cam/FullPool/Update": median(() => zelk.updateCamSettings(cam, 1, [{ camID: 1, camPoints }])),
  "Cam/FullPool/Get": median(() => zelk.getCamSettings(cam)),
  // The views are taken on each call, as a caller must after a growth.
  "Traj/FullPool/UpdateAxes held": median(() =>
    zelk.updateTrajectoryAxes(heldImage.bytes, trajectory, heldAxes.values, points)),
  "Traj/FullPool/GetAxes held": median(() => zelk.getTrajectoryAxes(heldImage.bytes, 0, heldInto.values)),
  "Traj/FullPool/Update held": median(() => zelk.updateTrajectorySettings(heldImage.bytes, 1, records), 5),
  "Traj/FullPool/Get held": median(() => zelk.getTrajectorySettings(heldImage.bytes), 5),
  "Cam/FullPool/Update held": median(() => zelk.updateCamSettings(heldCam.bytes, 1, [{ camID: 1, camPoints }])),
  "Cam/FullPool/Get held": median(() => zelk.getCamSettings(heldCam.bytes)),
};
const nativeName = (name) => name.replace(/ held$/, "");

// The native benchmark's medians of the same cases (named BM_Traj_FullPool_UpdateAxes, ...).
const native = {};
if (nativeBench) {
  const out = join(mkdtempSync(join(tmpdir(), "zelk-bench-")), "native.json");
  const names = [...new Set(Object.keys(node).map(nativeName))].map((k) => `BM_${k.replace(/\//g, "_")}`);
  const filter = `--benchmark_filter=^(${names.join("|")})$`;
  const run = spawnSync(nativeBench, listOnly ? [filter, "--benchmark_list_tests=true"] : [filter,
    `--benchmark_out=${out}`, "--benchmark_out_format=json", "--benchmark_repetitions=5",
    "--benchmark_report_aggregates_only=true"], { encoding: "utf8", maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(`${nativeBench}: ${run.stderr}`);
  if (listOnly) {
    const listed = run.stdout.trim().split("\n");
    const missing = names.filter((n) => !listed.includes(n));
    if (missing.length > 0) throw new Error(`${nativeBench} has no ${missing.join(", ")}`);
    console.log(Object.keys(node).join("\n"));
    console.log(listed.join("\n"));
    process.exit(0);
  }
  // Its counters may be NaN, which JSON has no word for.
  for (const b of JSON.parse(readFileSync(out, "utf8").replace(/: -?NaN\b/g, ": null")).benchmarks) {
    if (b.aggregate_name !== "median") continue;
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    native[b.run_name.replace(/^BM_/, "").replace(/_/g, "/")] = b.real_time * scale;
  }
}

console.log(`${cpus()[0]?.model ?? "unknown CPU"}, ${cpus().length} cores; node ${process.version}; load average ` +
  loadavg().map((l) => l.toFixed(2)).join(" "));
console.log("operation                          node (ms)  native (ms)  ratio");
for (const [name, ms] of Object.entries(node)) {
  const n = native[nativeName(name)];
  console.log(`${name.padEnd(33)} ${ms.toFixed(2).padStart(10)} ${n === undefined ? "" : n.toFixed(2).padStart(12)}` +
    `${n === undefined ? "" : (ms / n).toFixed(2).padStart(7)}`);
}
