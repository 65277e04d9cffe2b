// The viewer page in headless Chromium, opened from file:// under its own
// Content-Security-Policy: it opens the native build's images, draws their
// tiles, movers and findings, saves an edited mover setting as the bytes that
// `zelk set` writes, refuses a wrong, a corrupt and a hostile file with a
// message, sends nothing anywhere, and is laid out at 390, 1100 and 1920
// pixels (a screenshot of each into the build folder).
//
// Environment: ZELK_PAGE (the page's index.html), ZELK_NATIVE, ZELK_TOOL (as
// for package.test.mjs), ZELK_PACKAGE, ZELK_PUPPETEER (puppeteer-core's
// module), ZELK_CHROMIUM (the browser; else chromium on PATH), ZELK_SHOTS
// (the folder of the screenshots).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { pathToFileURL } from "node:url";

const { default: puppeteer } = await import(process.env.ZELK_PUPPETEER).catch((e) => {
  throw new Error(`no puppeteer-core at ${process.env.ZELK_PUPPETEER} (scripts/install-deps.sh installs web/tools's ` +
    `npm packages): ${e.message}`);
});
const zelk = await (await import(process.env.ZELK_PACKAGE)).load();
const nativeFile = (name) => join(process.env.ZELK_NATIVE, name);
const work = mkdtempSync(join(tmpdir(), "zelk-page-"));

function chromium() {
  if (process.env.ZELK_CHROMIUM) return process.env.ZELK_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error("no chromium on PATH: set ZELK_CHROMIUM");
}

let browser;
before(async () => {
  browser = await puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", `--user-data-dir=${join(work, "profile")}`,
      // Chromium refuses to start as root inside its sandbox.
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// A page of the viewer, with every request that leaves file:// and blob:
// noted, and every dialog and script error.
async function viewer(width = 1100) {
  const page = await browser.newPage();
  const events = { requests: [], errors: [], dialogs: [], violations: [] };
  page.on("request", (r) => {
    if (!/^(file|blob):/.test(r.url())) events.requests.push(r.url());
  });
  page.on("pageerror", (e) => events.errors.push(e.message));
  page.on("dialog", (d) => {
    events.dialogs.push(d.message());
    d.dismiss();
  });
  page.on("console", (m) => {
    if (/Content Security Policy/.test(m.text())) events.violations.push(m.text());
  });
  await page.setViewport({ width, height: 900 });
  await page.goto(pathToFileURL(process.env.ZELK_PAGE).href);
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  return { page, events };
}

async function openFiles(page, files) {
  const input = await page.$("#files");
  await input.uploadFile(...files);
}

const machineFiles = ["machine/user.bin", "factory_config.bin", "machine/trajectory.bin", "machine/cam.bin"]
  .map(nativeFile);

test("it opens the example's images and draws their tiles, movers, findings and tables", async () => {
  const { page, events } = await viewer();
  await openFiles(page, machineFiles);
  await page.waitForSelector("#floor-map img");
  const floor = await page.$eval("#floor-map img", (img) =>
    ({ tiles: img.dataset.tiles, movers: img.dataset.movers, alt: img.alt, width: img.naturalWidth }));
  assert.deepEqual(floor, { tiles: "12", movers: "8", alt: "Floor: 12 tiles, 8 movers, no findings", width: 870 });
  const opened = await page.$$eval("#opened li", (items) => items.map((li) => li.textContent));
  assert.equal(opened.length, 4);
  assert.match(opened[0], /^user\.bin: user configuration image/);
  // The findings as the library gives them: here only the rules it could not check.
  const check = zelk.checkConfiguration({ user: readFileSync(machineFiles[0]), factory: readFileSync(machineFiles[1]),
    trajectory: readFileSync(machineFiles[2]), cam: readFileSync(machineFiles[3]) });
  const rules = await page.$$eval("#finding-list li", (items) => items.map((li) => li.dataset.rule));
  assert.deepEqual(rules, [...check.findings, ...check.skipped].map((f) => f.rule));
  // Two trajectories and two cams, each drawn.
  const plots = await page.$$eval("#plots figure", (figures) =>
    figures.map((f) => [f.dataset.table, f.dataset.entry, f.querySelector("img").naturalWidth > 0]));
  assert.deepEqual(plots, [["trajectory", "0", true], ["trajectory", "1", true], ["cam", "0", true], ["cam", "1", true]]);
  // The mover form's inputs come from the declaration; a field the Get fills alone is read-only.
  const inputs = await page.$$eval("#mover-form input", (list) => list.map((i) => [i.dataset.field, i.readOnly]));
  assert.deepEqual(inputs.map(([f]) => f), zelk.records.ZelkGlidonConfig.fields.map((f) => f.name));
  assert.deepEqual(inputs.filter(([, ro]) => ro).map(([f]) => f),
    ["MaxXYSpeedRO", "MaxXYAccelRO", "DefaultXYSpeedRO", "DefaultXYAccelRO"]);
  assert.deepEqual(events, { requests: [], errors: [], dialogs: [], violations: [] });
  await page.close();
});

test("a mover setting edited and saved gives the bytes of zelk set", async () => {
  const { page, events } = await viewer();
  await openFiles(page, machineFiles.slice(0, 2));
  await page.waitForSelector("#mover-form input");
  const downloads = join(work, "downloads");
  mkdirSync(downloads, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

  // By keyboard: the field's input, its new value, and the change.
  await page.focus("#mover-form-DefaultZmm");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.type("3");
  await page.keyboard.press("Tab");
  await page.waitForFunction(() => document.querySelector("#mover-form-DefaultZmm")?.value === "3");
  await page.focus("#save");
  await page.keyboard.press("Enter");
  const saved = join(downloads, "user.bin");
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.ok(existsSync(saved), `no download in ${downloads}: ${readdirSync(downloads)}`);

  const want = join(work, "set.bin");
  const set = spawnSync(process.env.ZELK_TOOL, ["set", machineFiles[0], "default_z=0.003", "-o", want], { encoding: "utf8" });
  assert.equal(set.status, 0, set.stderr);
  assert.ok(readFileSync(saved).equals(readFileSync(want)), "the saved image differs from zelk set's");
  assert.ok(!readFileSync(saved).equals(readFileSync(machineFiles[0])), "the edit changed nothing");

  // A value the library refuses: a message, and the image as it was.
  await page.$eval("#system-form-OperationMode", (input) => {
    input.value = "3000000000";
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.waitForFunction(() => document.querySelector("#messages").textContent.includes("OperationMode"));
  assert.match(await page.$eval("#messages", (m) => m.textContent), /OperationMode.*3000000000.*int32/);
  assert.deepEqual(events.errors, []);
  await page.close();
});

test("a wrong, a corrupt and a hostile file give messages, escaped text and no script", async () => {
  const { page, events } = await viewer();
  // A cam table whose count is below 0, a trajectory table whose count is far
  // above its slots, and a trajectory whose description would end a script.
  const cam = new Uint8Array(readFileSync(nativeFile("machine/cam.bin")));
  new DataView(cam.buffer).setInt32(zelk.findField("cam", "cam_count").offset, -5, true);
  const huge = new Uint8Array(readFileSync(nativeFile("machine/trajectory.bin")));
  new DataView(huge.buffer).setInt32(zelk.findField("trajectory", "traj_count").offset, 0x7fffffff, true);
  const hostile = new Uint8Array(zelk.imageSize("trajectory"));
  const text = "</script><script>alert(1)</script><img src=x onerror=alert(2)>";
  zelk.updateTrajectorySettings(hostile, 1, [{ trajID: 7, activeAxis: [true], description: Uint8Array.from(text, (c) => c.charCodeAt(0)),
    trajPoints: [{ posData: [0] }, { posData: [1] }] }]);
  const files = { "wrong.bin": new Uint8Array(1000), "corrupt-cam.bin": cam, "huge-trajectory.bin": huge, "hostile.bin": hostile };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(work, name), bytes);

  await openFiles(page, Object.keys(files).slice(0, 3).map((name) => join(work, name)));
  await page.waitForFunction(() => document.querySelectorAll("#messages p").length >= 3);
  const said = await page.$$eval("#messages p", (list) => list.map((p) => p.textContent));
  assert.match(said.join("\n"), /wrong\.bin: 1000 bytes is the length of no kind of image/);
  assert.match(said.join("\n"), /corrupt-cam\.bin: .*cam_count -5/);
  assert.match(said.join("\n"), /huge-trajectory\.bin: .*2147483647/);

  await openFiles(page, [join(work, "hostile.bin")]);
  await page.waitForSelector('#plots figure[data-entry="0"] figcaption');
  const caption = await page.$eval("#plots figcaption", (c) => c.textContent);
  assert.ok(caption.includes("</script><script>alert(1)</script>"), caption);
  assert.equal(await page.$$eval("#plots figcaption *", (children) => children.length), 0);
  assert.deepEqual([events.dialogs, events.errors, events.requests], [[], [], []]);
  await page.close();
});

test("every control has a name, the keyboard reaches them, and the layout fits 390, 1100 and 1920 pixels", async () => {
  mkdirSync(process.env.ZELK_SHOTS, { recursive: true });
  for (const width of [390, 1100, 1920]) {
    const { page } = await viewer(width);
    await openFiles(page, machineFiles);
    await page.waitForSelector("#plots figure img");
    const unnamed = await page.$$eval("input, select, button", (controls) => controls
      .filter((c) => !(c.labels?.length || c.getAttribute("aria-label") || c.getAttribute("aria-labelledby") ||
        c.textContent.trim()))
      .map((c) => c.id));
    assert.deepEqual(unnamed, [], `${width}: controls without a name`);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${width}: the page is ${overflow} pixels wider than the window`);
    const pictureWidth = await page.$eval("#floor-map img", (img) => img.getBoundingClientRect().width);
    assert.ok(pictureWidth > 0 && pictureWidth <= width, `${width}: the floor map is ${pictureWidth} pixels wide`);
    // Tab from the top reaches the drop area, then the file picker.
    await page.focus("body");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "drop");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "files");
    await page.screenshot({ path: join(process.env.ZELK_SHOTS, `viewer-${width}.png`), fullPage: width !== 1920 });
    await page.close();
  }
});

test("a tile's zone and the master node edited in the table give the bytes of zelk set", async () => {
  const { page, events } = await viewer();
  await openFiles(page, machineFiles.slice(0, 2));
  await page.waitForSelector("#tiles input");
  const downloads = join(work, "tile-downloads");
  mkdirSync(downloads, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.$eval('#tiles input[aria-label="tile 3 ZoneXID"]', (input) => {
    input.value = "2";
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.waitForFunction(() => document.querySelector('#tiles input[aria-label="tile 3 ZoneXID"]')?.value === "2");
  await page.click('#tiles input[aria-label="tile 5 master node"]');
  await page.waitForFunction(() => document.querySelector('#tiles input[aria-label="tile 5 master node"]')?.checked);
  await page.click("#save");
  const saved = join(downloads, "user.bin");
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
  // Tile 3's link record carries its zone; tile 5's takes node id 0 and tile 1's tile 5's id, 4.
  const want = join(work, "tile-set.bin");
  const set = spawnSync(process.env.ZELK_TOOL, ["set", machineFiles[0], "tavel_link[2].config_words[127]=2",
    "tavel_link[4].node_id=0", "tavel_link[0].node_id=4", "-o", want], { encoding: "utf8" });
  assert.equal(set.status, 0, set.stderr);
  assert.ok(readFileSync(saved).equals(readFileSync(want)), "the saved image differs from zelk set's");
  assert.deepEqual(events.errors, []);
  await page.close();
});

test("two images of one kind compare field by field as zelk diff does", async () => {
  const { page, events } = await viewer();
  const variant = join(work, "variant.bin");
  const set = spawnSync(process.env.ZELK_TOOL, ["set", machineFiles[0], "glidon_init_x[3]=0.36", "-o", variant],
    { encoding: "utf8" });
  assert.equal(set.status, 0, set.stderr);
  const diff = spawnSync(process.env.ZELK_TOOL, ["diff", machineFiles[0], variant], { encoding: "utf8" });
  assert.equal(diff.status, 1, diff.stderr);
  await openFiles(page, [machineFiles[0], variant]);
  await page.waitForSelector("#compare:not([hidden])");
  await page.select("#compare-a", "0");
  await page.select("#compare-b", "1");
  await page.click("#compare-run");
  await page.waitForSelector("#differences tbody tr");
  const rows = await page.$$eval("#differences tbody tr", (list) => list.map((tr) =>
    [...tr.querySelectorAll("td")].map((td) => td.textContent)));
  assert.deepEqual(rows.map(([name, a, b]) => `${name}: ${a} -> ${b}`), diff.stdout.trim().split("\n"));
  assert.equal(await page.$eval("#compare-summary", (p) => p.textContent), "1 field differs.");
  assert.deepEqual(events.errors, []);
  await page.close();
});

test("a v1.13 image alone shows both of its tables and their findings", async () => {
  const { page, events } = await viewer();
  await openFiles(page, [nativeFile("machine/v113.bin")]);
  await page.waitForSelector("#plots figure img");
  const plots = await page.$$eval("#plots figure", (figures) => figures.map((f) => `${f.dataset.table} ${f.dataset.entry}`));
  assert.deepEqual(plots, ["trajectory 0", "trajectory 1", "cam 0", "cam 1"]);
  assert.equal(await page.$eval("#floor", (s) => s.hidden), true);
  assert.equal(await page.$eval("#findings", (s) => s.hidden), false);
  assert.deepEqual(events.errors, []);
  await page.close();
});
