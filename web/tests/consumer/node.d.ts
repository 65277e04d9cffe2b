// What the consumer uses of node, so that it needs no @types/node.
declare module "node:fs" {
  export function readFileSync(path: string): Uint8Array;
}
declare const process: { argv: string[] };
