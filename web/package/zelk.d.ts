// The zelk package's operations. The records and the limits are in
// records.d.ts, written from the library's declaration.
import type {
  Constants, ImageKind, ZelkCamData, ZelkExtVars, ZelkGlidonConfig, ZelkSysConfig, ZelkTavelGridPosition,
  ZelkTavelLayoutBase, ZelkTavelLinkParams, ZelkTrajectoryData,
} from "./records.js";
import type { Operations } from "./operations.js";

export * from "./records.js";
export type { Operations } from "./operations.js";

/** A record given to an Update: every field may be left out (0, false or empty). */
export type RecordInput<R> = { [K in keyof R]?: R[K] extends (infer E)[] ? ArrayLike<E> : R[K] };

/** The kind of a failure, as the library names it. */
export type FailureKind =
  | "missing_argument" | "out_of_range" | "negative_length" | "out_of_memory" | "unexpected" | "argument_type";

/** A failure of an operation: the image it was given is unchanged. */
export class ZelkError extends Error {
  /** what went wrong */
  readonly kind: FailureKind;
  /** the operation, as this package names it: "updateTavelLayout" */
  readonly operation: string;
  /** the parameter whose value or content broke the rule: "VornUserConfig", "basicInfo"; "" for none */
  readonly parameter: string;
}
/** A value that the operation needs is absent (null or undefined). */
export class MissingArgumentError extends ZelkError {}
/** A short image, a count above a limit, a value beyond its range, a corrupt table. */
export class OutOfRangeError extends ZelkError {}
/** A count read from an image is below 0. */
export class NegativeLengthError extends ZelkError {}
/** The module could not allocate the memory an operation needs. */
export class OutOfMemoryError extends ZelkError {}
/** A fault of the library itself. */
export class UnexpectedError extends ZelkError {}
/** A value of the wrong JavaScript type: a string for a number, an Array for an image. */
export class ArgumentTypeError extends ZelkError {}

/** One field of an image's catalogue. */
export interface Field {
  /** from byte 0 of the image */
  offset: number;
  /** in bytes */
  size: number;
  /** how its bytes are read */
  type: "int32" | "float32" | "float64" | "bytes";
  /** false for a stretch that no operation reads or writes */
  interpreted: boolean;
}

/** An image for the pictures: the name they show it by and its bytes. */
export interface PageImage {
  name: string;
  bytes: Uint8Array;
}

/** One thing the check found. */
export interface CheckFinding {
  /** the rule's stable id, e.g. "mover-overlap" */
  rule: string;
  severity: "error" | "warning";
  /** the image it is in */
  image: ImageKind;
  /** as the field catalogue names it; "" for none */
  field: string;
  /** slot, record, trajectory or cam from 0; null for none */
  entry: number | null;
  /** Logic_ID, tvl_id, trajID or camID; null for none */
  id: number | null;
  /** names the values and the limits */
  message: string;
  /** the entries that share the finding's cause */
  related: number[];
}
/** A rule that could not run for want of an input. */
export interface SkippedCheck {
  rule: string;
  image: ImageKind;
  reason: string;
}
/** What checkConfiguration found. */
export interface CheckResult {
  findings: CheckFinding[];
  skipped: SkippedCheck[];
}
/** The images of one machine, each optional; each must be its kind's whole image. */
export interface MachineImages {
  user?: Uint8Array | null;
  factory?: Uint8Array | null;
  trajectory?: Uint8Array | null;
  cam?: Uint8Array | null;
  v113?: Uint8Array | null;
}

/**
 * An image held in the module's own memory: every operation takes its `bytes` as it takes a
 * caller's array, with no copy, and an Update that fails leaves them as they were.
 */
export interface HeldImage {
  readonly kind: ImageKind;
  /**
   * The image, a view of the module's memory. The memory grows when an operation needs more, which
   * detaches every older view: take `bytes` anew after a call rather than keep it.
   */
  readonly bytes: Uint8Array;
  /** Whether free() has been called. */
  readonly freed: boolean;
  /** Gives the storage back to the module (once the holder and its views are collected, it is freed too). */
  free(): void;
}

/** One trajectory's axes held in the module's own memory, for the array path with no copy. */
export interface HeldAxes {
  /** the values of each axis */
  readonly pointCount: number;
  /** MAXDOF views of the module's memory, axis a at index a; take them anew after a call, as HeldImage.bytes */
  readonly values: Float64Array[];
  /** Whether free() has been called. */
  readonly freed: boolean;
  /** Gives the storage back to the module (once the holder and its views are collected, it is freed too). */
  free(): void;
}

/**
 * Every operation of the library (Operations, written from the library's list of them), with the package's
 * own functions. Images are the caller's arrays, changed in place by the Updates.
 */
export interface Zelk extends Operations {
  readonly constants: Constants;
  readonly imageKinds: ReadonlyArray<{ kind: ImageKind; title: string; summary: string }>;
  /** The declaration of every record: its fields, their types and summaries. */
  readonly records: Readonly<Record<string, unknown>>;

  /** The library's version, major * 10000 + minor * 100 + patch. */
  version(): number;
  /** The kind of image that bytes of exactly this length hold (or a length), or null. */
  detectKind(bytes: Uint8Array | number): ImageKind | null;
  /** The bytes of an image of a kind. */
  imageSize(kind: ImageKind): number;
  /** Where a field of an image lies, by the catalogue's name: "glidon_init_x[3]". */
  findField(kind: ImageKind, name: string): Field;
  /** An image of a kind held in the module's memory, zeroed or a copy of `bytes` (of the kind's length). */
  allocImage(kind: ImageKind, bytes?: Uint8Array | null): HeldImage;
  /** A trajectory's MAXDOF axes of `pointCount` values each, zeroed, held in the module's memory. */
  allocAxes(pointCount: number): HeldAxes;

  /** The findings of every rule on the images given; no byte of them is written. */
  checkConfiguration(images?: MachineImages): CheckResult;
  /**
   * The page of `zelk report` for the images given (each of a kind told by its length), the floor
   * map drawn with the factory image's sizes when one is given.
   */
  reportPage(images: ArrayLike<PageImage>, factory?: PageImage | null): string;
  /**
   * The picture of `zelk plot` as SVG: a user image's floor, or entry `entry` of a motion table
   * (`table` "trajectory" or "cam" for a v1.13 image).
   */
  plotPicture(image: PageImage, options?: { entry?: number | null; table?: string; factory?: PageImage | null }): string;
  /** Bytes from an image (a description) as the library's messages and the report show them, escaped. */
  shownText(bytes: Uint8Array): string;
  /**
   * The fields whose bytes differ between two images of one kind, in the catalogue's order, as
   * `zelk diff` compares them: the first `most` (1000) with their values as text, and the number of all.
   */
  differences(a: Uint8Array, b: Uint8Array, most?: number): { fields: { name: string; a: string; b: string }[]; count: number };
}

/** Instantiates the module: in node from zelk_core.wasm beside the package's script, in a browser by fetch. */
export function load(options?: { wasmBinary?: ArrayBuffer | Uint8Array }): Promise<Zelk>;

export declare const constants: Constants;
