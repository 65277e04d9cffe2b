// The viewer page in headless Chromium, opened from file:// under its own
// Content-Security-Policy: it opens the native build's images, draws their
// tiles, movers and findings, saves an edited mover setting as the bytes that
// `zelk set` writes, refuses a wrong, a corrupt and a hostile file with a
// message, sends nothing anywhere, and is laid out at 390, 1100 and 1920
// pixels (a screenshot of each into the build folder), keeps the contrast of
// WCAG AA in its text, controls, focus rings and pictures, and edits a tile
// chosen on the drawn map.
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
  const next = await page.$$eval("#mover-form input", (list) =>
    list[list.findIndex((i) => i.id === "mover-form-DefaultZmm") + 1].id);
  await page.focus("#mover-form-DefaultZmm");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.type("3");
  await page.keyboard.press("Tab");
  await page.waitForFunction(() => document.querySelector("#mover-form-DefaultZmm")?.value === "3");
  // The form drawn again from the image keeps the keyboard's place.
  assert.equal(await page.evaluate(() => document.activeElement.id), next);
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

// In a page: the colours of what is drawn, and their contrast as WCAG
// reckons it. Each failure names the element, its colour, what it stands on,
// the ratio and the limit.
function contrastTools() {
  const parse = (text) => {
    const h = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text ?? "");
    if (h) return { r: parseInt(h[1], 16), g: parseInt(h[2], 16), b: parseInt(h[3], 16), a: 1 };
    const m = /rgba?\(([\d.]+),?\s*([\d.]+),?\s*([\d.]+)(?:[,/]\s*([\d.]+%?))?\)/.exec(text ?? "");
    if (!m) return null;
    const a = m[4] === undefined ? 1 : m[4].endsWith("%") ? parseFloat(m[4]) / 100 : Number(m[4]);
    return { r: Number(m[1]), g: Number(m[2]), b: Number(m[3]), a };
  };
  const over = (top, under) => ({
    r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a),
    b: top.b * top.a + under.b * (1 - top.a), a: 1,
  });
  const luminance = ({ r, g, b }) => {
    const lin = (c) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const hex = ({ r, g, b }) => `#${[r, g, b].map((c) => Math.round(c).toString(16).padStart(2, "0")).join("")}`;
  // The colour an element stands on: its own background and its ancestors'
  // down to the first opaque one, composited, over the canvas.
  const background = (e) => {
    const layers = [];
    for (let n = e; n; n = n.parentElement) {
      const c = parse(getComputedStyle(n).backgroundColor);
      if (c && c.a > 0) layers.push(c);
      if (c && c.a >= 1) break;
    }
    let under = parse(getComputedStyle(document.documentElement).backgroundColor);
    if (!under || under.a < 1) under = { r: 255, g: 255, b: 255, a: 1 };
    for (const c of layers.reverse()) under = over(c, under);
    return under;
  };
  const name = (e) => {
    const text = (e.getAttribute("aria-label") ?? e.textContent ?? "").trim().slice(0, 40);
    return `<${e.localName}${e.id ? `#${e.id}` : ""}${e.className && typeof e.className === "string" ?
      `.${e.className.trim().replace(/\s+/g, ".")}` : ""}> "${text}"`;
  };
  const failures = [];
  const need = (e, what, fg, bg, limit) => {
    const r = ratio(fg, bg);
    if (r < limit) failures.push(`${name(e)} ${what}: ${hex(fg)} on ${hex(bg)} is ${r.toFixed(2)}:1, under ${limit}:1`);
  };
  return { parse, over, ratio, background, need, failures };
}

// Every visible text of the page and every form control: text at 4.5:1 (3:1
// when large), a control's border, or a borderless control's fill, at 3:1
// against what it stands on.
function pageContrast(tools) {
  const { parse, over, background, need, failures } = eval(`(${tools})`)();
  const shown = (e) => e.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) &&
    e.getClientRects().length > 0;
  const large = (style) => parseFloat(style.fontSize) >= 24 ||
    (parseFloat(style.fontSize) >= 18.66 && Number(style.fontWeight) >= 700);
  let texts = 0;
  for (const e of document.body.querySelectorAll("*")) {
    if (["script", "style", "option", "svg"].includes(e.localName) || e instanceof SVGElement || !shown(e)) continue;
    const control = ["input", "select", "button", "textarea"].includes(e.localName);
    const hasText = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
    const style = getComputedStyle(e);
    const under = background(e);
    if (hasText || (control && !["radio", "checkbox"].includes(e.type))) {
      const fg = over(parse(style.color), under);
      need(e, "text", fg, under, large(style) ? 3 : 4.5);
      ++texts;
    }
    if (control && !["radio", "checkbox", "file"].includes(e.type)) {
      const around = background(e.parentElement);
      const border = parseFloat(style.borderTopWidth) > 0 && style.borderTopStyle !== "none";
      need(e, border ? "border" : "fill", over(parse(border ? style.borderTopColor : style.backgroundColor), around),
        around, 3);
    }
  }
  return { texts, failures };
}

// The focused control's indicator: an outline (or, for the map's tiles, a
// stroke) of at least 2 pixels, at 3:1 against what it is drawn on; a tile's
// ring against white and against its own fill on the picture.
function focusIndicator(tools, tileFills) {
  const { parse, background, need, failures } = eval(`(${tools})`)();
  const e = document.activeElement;
  const style = getComputedStyle(e);
  if (e instanceof SVGElement) {
    const width = parseFloat(style.strokeWidth);
    if (style.stroke === "none" || !(width >= 2)) failures.push(`<${e.localName}#${e.id}> shows no focus ring`);
    else for (const fill of ["rgb(255, 255, 255)", tileFills[e.id]]) need(e, "focus ring", parse(style.stroke), parse(fill), 3);
  } else {
    const width = parseFloat(style.outlineWidth);
    if (style.outlineStyle === "none" || !(width >= 2)) failures.push(`<${e.localName}#${e.id}> "${e.getAttribute("aria-label") ?? ""}" shows no focus outline`);
    // An outline drawn outside the control stands on its parent's background.
    else need(e, "focus outline", parse(style.outlineColor), background(parseFloat(style.outlineOffset) >= 0 ? e.parentElement : e), 3);
  }
  return { key: e.id || `${e.localName}[aria-label="${e.getAttribute("aria-label")}"]`, failures };
}

// Each text of a picture, drawn in a page of its own: its fill against its
// halo when a stroke is painted under it, else against the shape it stands
// on (a pattern by its ground colour).
function pictureContrast(tools) {
  const { parse, over, need, failures } = eval(`(${tools})`)();
  const paint = (shape) => {
    const style = getComputedStyle(shape);
    const url = /url\("?#([^")]+)"?\)/.exec(style.fill)?.[1];
    const colour = url ? parse(getComputedStyle(document.getElementById(url).querySelector("rect")).fill) : parse(style.fill);
    return colour && { ...colour, a: colour.a * Number(style.fillOpacity) * Number(style.opacity) };
  };
  let texts = 0;
  for (const text of document.querySelectorAll("svg text")) {
    if (!text.textContent.trim()) continue;
    const style = getComputedStyle(text);
    const fg = paint(text);
    const box = text.getBoundingClientRect();
    const halo = style.paintOrder.startsWith("stroke") && style.stroke !== "none" && parseFloat(style.strokeWidth) >= 2;
    let under = { r: 255, g: 255, b: 255, a: 1 };
    if (halo) {
      under = parse(style.stroke);
    } else {
      // The shapes under the text's middle, the lowest first; thin lines and
      // other texts are not what it stands on.
      const below = document.elementsFromPoint(box.x + box.width / 2, box.y + box.height / 2)
        .filter((e) => e instanceof SVGGeometryElement && !["line", "polyline"].includes(e.localName) &&
          getComputedStyle(e).fill !== "none" && !e.closest("text"));
      for (const shape of below.reverse()) {
        const p = paint(shape);
        if (p && p.a > 0) under = over(p, under);
      }
    }
    need(text, "text", over(fg, under), under, 4.5);
    ++texts;
  }
  return { texts, failures };
}

const withFinding = join(work, "finding-user.bin");
test("text, controls, focus rings and pictures keep WCAG AA contrast, and Tab reaches every control", async () => {
  // A mover off the floor: the map and the list show findings; a wrong file: a message.
  const set = spawnSync(process.env.ZELK_TOOL, ["set", machineFiles[0], "glidon_init_x[3]=1.1", "-o", withFinding],
    { encoding: "utf8" });
  assert.equal(set.status, 0, set.stderr);
  writeFileSync(join(work, "wrong.bin"), new Uint8Array(1000));
  const files = [withFinding, ...machineFiles.slice(1), join(work, "wrong.bin")];
  const user = { kind: "user", bytes: new Uint8Array(readFileSync(withFinding)) };
  const factory = { kind: "factory", bytes: new Uint8Array(readFileSync(machineFiles[1])) };
  const floorSvg = zelk.plotPicture(user, { factory });
  const tileFills = Object.fromEntries([...floorSvg.matchAll(/<rect id="(tile-\d+)"[^>]* fill="([^"]+)"/g)]
    .map(([, id, fill]) => [id, fill]));
  const tools = contrastTools.toString();

  for (const scheme of ["light", "dark"]) {
    for (const width of [390, 1100, 1920]) {
      const { page } = await viewer(width);
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      await openFiles(page, files);
      await page.waitForSelector("#plots figure img");
      await page.waitForSelector("#finding-list .severity-error");
      await page.waitForSelector("#messages p");
      // Tab from the top through every control, each with its focus shown.
      const controls = await page.$$eval("input, select, button, [tabindex]", (list) => [...new Set(list
        .filter((c) => c.checkVisibility() && c.getClientRects().length > 0 && !c.disabled && c.tabIndex >= 0)
        .map((c) => (c.type === "radio" ? `radio ${c.name}` : c.id || `${c.localName}[aria-label="${c.getAttribute("aria-label")}"]`)))]);
      // The map is one stop, at its first tile; the arrow keys move on from there.
      assert.deepEqual(controls.filter((c) => c.startsWith("tile-")), ["tile-1"], `${scheme} ${width}: the map's stops`);
      await page.focus("body");
      const reached = new Set();
      const rings = [];
      for (let i = 0; i < 4 * controls.length; ++i) {
        await page.keyboard.press("Tab");
        // Past the last control the focus leaves the page.
        if (await page.evaluate(() => document.activeElement === document.body)) break;
        const isRadio = await page.evaluate(() => document.activeElement.type === "radio" && document.activeElement.name);
        const { key, failures } = await page.evaluate(focusIndicator, tools, tileFills);
        if (reached.has(isRadio ? `radio ${isRadio}` : key)) break;
        reached.add(isRadio ? `radio ${isRadio}` : key);
        rings.push(...failures);
      }
      assert.deepEqual(controls.filter((c) => !reached.has(c)), [], `${scheme} ${width}: not reached by Tab`);
      assert.deepEqual(rings, [], `${scheme} ${width}`);
      // A tile chosen, so that its row's marking is measured too.
      await page.click("#floor-map #tile-7");
      await page.waitForSelector("#tiles tr.selected");
      const shown = await page.evaluate(pageContrast, tools);
      assert.ok(shown.texts > 100, `${scheme} ${width}: only ${shown.texts} texts looked at`);
      assert.deepEqual(shown.failures, [], `${scheme} ${width}`);
      await page.close();
    }
  }

  // The pictures' texts: the floor with its findings, and each plot.
  const pictures = [floorSvg];
  const traj = { kind: "trajectory", bytes: new Uint8Array(readFileSync(machineFiles[2])) };
  const cam = { kind: "cam", bytes: new Uint8Array(readFileSync(machineFiles[3])) };
  for (const image of [traj, cam]) for (const entry of [0, 1]) pictures.push(zelk.plotPicture(image, { entry, table: "" }));
  const page = await browser.newPage();
  await page.setContent(`<!DOCTYPE html><body style="margin:0">${pictures.map((p) => p.replace(/^<\?xml[^>]*>/, "")).join("")}</body>`);
  const drawn = await page.evaluate(pictureContrast, tools);
  assert.ok(drawn.texts > 50, `only ${drawn.texts} texts of the pictures looked at`);
  assert.deepEqual(drawn.failures, []);
  await page.close();
});

test("a tile chosen on the map, its zone changed by keyboard and saved, gives the bytes of zelk set", async () => {
  const { page, events } = await viewer();
  await openFiles(page, machineFiles.slice(0, 2));
  await page.waitForSelector("#floor-map .tile-target");
  const downloads = join(work, "map-downloads");
  mkdirSync(downloads, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

  // Each tile's control lies over the tile the picture draws: tile 3 at grid
  // (2, 0) of a 4 by 3 floor, a quarter of the map's width wide.
  const [box, mapBox, naturalWidth] = await page.$eval("#floor-map", (map) => {
    const r = (e) => { const b = e.getBoundingClientRect(); return { x: b.x, y: b.y, width: b.width, height: b.height }; };
    return [r(map.querySelector("#tile-3")), r(map.querySelector("img")), map.querySelector("img").naturalWidth];
  });
  const scale = mapBox.width / naturalWidth;
  // The picture's tiles span x 70..630 and y 40..460 of its 870 pixels.
  assert.ok(Math.abs(box.x - (mapBox.x + 350 * scale)) < 1 && Math.abs(box.width - 140 * scale) < 1 &&
    Math.abs(box.y - (mapBox.y + 320 * scale)) < 1, JSON.stringify({ box, mapBox }));

  // By keyboard on the map: from tile 5 at grid (0, 1), right to (1, 1),
  // up to (1, 2), and Enter takes the focus to its row.
  await page.$eval("#floor-map #tile-5", (tile) => tile.focus());
  const focused = () => page.evaluate(() => document.activeElement.getAttribute("aria-label"));
  const moves = [];
  for (const key of ["ArrowRight", "ArrowUp", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight"]) {
    await page.keyboard.press(key);
    moves.push(await page.evaluate(() => document.activeElement.id));
  }
  // At the floor's top edge, ArrowUp stays where it is.
  assert.deepEqual(moves, ["tile-6", "tile-10", "tile-10", "tile-9", "tile-5", "tile-6"]);
  await page.keyboard.press("Enter");
  assert.equal(await focused(), "tile 6 TavelXGridPosition");
  // The chosen tile is now the map's stop of Tab.
  assert.deepEqual(await page.$$eval("#floor-map .tile-target[tabindex='0']", (list) => list.map((t) => t.id)), ["tile-6"]);
  // By mouse: tile 3, then its zone by keyboard.
  await page.click("#floor-map #tile-3");
  assert.equal(await focused(), "tile 3 TavelXGridPosition");
  assert.deepEqual(await page.$$eval("#floor-map .tile-target[aria-pressed=true], #tiles tr.selected",
    (list) => list.map((e) => e.id || e.dataset.tileId)), ["tile-3", "3"]);
  for (let i = 0; i < 4 && (await focused()) !== "tile 3 ZoneXID"; ++i) await page.keyboard.press("Tab");
  assert.equal(await focused(), "tile 3 ZoneXID");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  // The map drawn again, the tile still chosen, its new zone in its name.
  await page.waitForFunction(() => document.querySelector("#floor-map #tile-3")?.getAttribute("aria-label")
    .includes("zone 2"));
  assert.deepEqual(await page.$$eval("#floor-map .tile-target[aria-pressed=true], #tiles tr.selected",
    (list) => list.map((e) => e.id || e.dataset.tileId)), ["tile-3", "3"]);
  // The focus stays where the edit was made, and Tab goes on to the next row.
  assert.equal(await focused(), "tile 3 ZoneXID");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "tile 4 TavelXGridPosition");
  await page.focus("#save");
  await page.keyboard.press("Enter");
  const saved = join(downloads, "user.bin");
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.ok(existsSync(saved), `no download in ${downloads}`);
  const want = join(work, "map-set.bin");
  const set = spawnSync(process.env.ZELK_TOOL, ["set", machineFiles[0], "tavel_link[2].config_words[127]=2", "-o", want],
    { encoding: "utf8" });
  assert.equal(set.status, 0, set.stderr);
  assert.ok(readFileSync(saved).equals(readFileSync(want)), "the saved image differs from zelk set's");

  // A tile moved far off the floor is drawn as a mark at the map's edge,
  // which is chosen like any tile.
  await page.$eval('#tiles input[aria-label="tile 12 TavelXGridPosition"]', (input) => {
    input.value = "1000";
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.waitForSelector("#floor-map path#tile-12.tile-target");
  await page.click("#floor-map #tile-12");
  assert.equal(await focused(), "tile 12 TavelXGridPosition");
  assert.deepEqual(events, { requests: [], errors: [], dialogs: [], violations: [] });
  await page.close();
});
