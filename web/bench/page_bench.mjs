// The viewer page's first draw of the example's images after the files are
// chosen (the floor map, the findings and every plot on screen), in headless
// Chromium from file://, and the page's transfer size, raw and gzipped. A
// measurement, not a test.
//
//   node web/bench/page_bench.mjs PAGE_FOLDER NATIVE_FOLDER PUPPETEER_MODULE [CHROMIUM]
//   (build/default/web/page, build/default/web/tests/native,
//    web/tools/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js)
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const [pageDir, native, puppeteerModule, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
const { default: puppeteer } = await import(pathToFileURL(puppeteerModule).href);

let raw = 0;
let gzipped = 0;
for (const file of readdirSync(pageDir)) {
  const bytes = readFileSync(join(pageDir, file));
  raw += bytes.length;
  gzipped += gzipSync(bytes, { level: 9 }).length;
  console.log(`${file.padEnd(20)} ${String(bytes.length).padStart(9)} bytes`);
}
console.log(`transfer: ${raw} bytes, ${gzipped} gzipped`);

const profile = mkdtempSync(join(tmpdir(), "zelk-page-bench-"));
const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", `--user-data-dir=${profile}`,
    ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])] });
const files = ["machine/user.bin", "factory_config.bin", "machine/trajectory.bin", "machine/cam.bin"].map((f) => join(native, f));
const times = [];
for (let run = 0; run < 7; ++run) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const start = performance.now();
  await page.goto(pathToFileURL(join(pageDir, "index.html")).href);
  await page.waitForSelector("body[data-ready]");
  const loaded = performance.now() - start;
  const chosen = performance.now();
  await (await page.$("#files")).uploadFile(...files);
  await page.waitForFunction(() => {
    const images = [...document.querySelectorAll("#floor-map img, #plots img")];
    return images.length === 5 && images.every((img) => img.complete && img.naturalWidth > 0);
  });
  times.push([loaded, performance.now() - chosen]);
  await page.close();
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
const median = (i) => times.map((t) => t[i]).sort((a, b) => a - b)[Math.floor(times.length / 2)];
console.log(`${cpus()[0]?.model ?? "unknown CPU"}, ${cpus().length} cores`);
console.log(`page ready (module instantiated): ${median(0).toFixed(0)} ms; first draw after the files are chosen: ` +
  `${median(1).toFixed(0)} ms (medians of ${times.length})`);
