// A TypeScript program that uses the installed package: it reads a trajectory
// table with its types, and the lines marked @ts-expect-error are ones the
// types must refuse (tsc fails if one is accepted).
import { readFileSync } from "node:fs";
import { load, OutOfRangeError, ZelkError } from "zelk";
import type { HeldAxes, HeldImage, Zelk, ZelkTrajectoryData, ZelkSysConfig } from "zelk";

const zelk: Zelk = await load();
const image = new Uint8Array(readFileSync(process.argv[2]));

const trajectories: ZelkTrajectoryData[] = zelk.getTrajectorySettings(image);
for (const t of trajectories) {
  const firstX: number = t.trajPoints[0].posData[0];
  const axes: boolean[] = t.activeAxis;
  const label = new TextDecoder().decode(t.description.subarray(0, t.description.indexOf(0)));
  console.log(`${t.trajID} ${label} ${t.trajPoints.length} ${axes.filter((a) => a).length} ${firstX}`);
}
const x: Float64Array = zelk.getTrajectoryAxes(image, 0)[0];
console.log(`axes ${x.length}`);

// The same through an image and axes held in the module's memory.
const held: HeldImage = zelk.allocImage("trajectory", image);
const heldAxes: HeldAxes = zelk.allocAxes(trajectories[0].trajPoints.length);
const filled: (Float64Array | null)[] = zelk.getTrajectoryAxes(held.bytes, 0, heldAxes.values);
console.log(`held axes ${filled[0]?.length === heldAxes.pointCount} ${held.kind}`);
held.free();
heldAxes.free();

const user = new Uint8Array(zelk.constants.ZelkUCSize);
const settings: Partial<ZelkSysConfig> = { OperationMode: 1, EIPAddress: [10, 0, 0, 1] };
zelk.updateSystemSettings(user, settings);
console.log(`address ${zelk.getSystemSettings(user).EIPAddress.join(".")}`);

try {
  zelk.getSystemSettings(new Uint8Array(4));
} catch (e) {
  if (e instanceof OutOfRangeError && e instanceof ZelkError) console.log(`${e.kind} ${e.operation} ${e.parameter}`);
}

// Never called: what the types refuse.
export function refused(): void {
  // @ts-expect-error a field of the wrong type
  zelk.updateSystemSettings(user, { OperationMode: "1" });
  // @ts-expect-error a field the record does not have
  zelk.updateSystemSettings(user, { Mode: 1 });
  // @ts-expect-error an image is a Uint8Array
  zelk.getCamSettings([1, 2, 3]);
  // @ts-expect-error a held image's kind is a kind of image
  zelk.allocImage("floppy");
  // @ts-expect-error a held image's bytes are read only
  held.bytes = new Uint8Array(4);
  // @ts-expect-error a limit the library does not publish
  console.log(zelk.constants.MAXNOTHING);
}
