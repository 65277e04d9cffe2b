// The viewer and editor: opens images (kind by length), draws the floor and
// the motion tables with the library's own pictures, lists the check's
// findings, edits the system and mover settings through the library's
// Updates, edits the tiles on the map or in their table, finalizes, saves
// and compares. Every text from an image reaches the page through
// textContent, descriptions through the library's escaping.
"use strict";

(async function viewer() {
  const $ = (id) => document.getElementById(id);
  const messages = $("messages");
  const say = (text) => {
    const p = document.createElement("p");
    p.textContent = text;
    messages.append(p);
  };

  let zelk;
  try {
    const wasmBinary = Uint8Array.from(atob(globalThis.zelkWasm), (c) => c.charCodeAt(0));
    const core = await globalThis.createZelkCore({ wasmBinary });
    zelk = globalThis.zelkPackage.makeApi(core);
  } catch (e) {
    say(`The library could not start in this browser: ${e.message}`);
    return;
  }
  const { records } = zelk;

  // The images opened, newest last; the one of each kind that the page shows.
  const opened = [];
  const current = {};
  const blobUrls = new Map();
  // The tile chosen on the map or in the table, by its Logic_ID: it stays
  // chosen while the map is drawn again after an edit.
  let selectedTile = null;

  function el(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    for (const c of children) e.append(c);
    return e;
  }

  // A picture as an image of its own SVG document, whose style the page's
  // policy does not govern; its summary is the image's text alternative.
  function picture(container, key, svg) {
    if (blobUrls.has(key)) URL.revokeObjectURL(blobUrls.get(key));
    const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
    blobUrls.set(key, url);
    const root = /<svg\b[^>]*>/.exec(svg)?.[0] ?? "";
    const attribute = (name) => new RegExp(`\\s${name}="([^"]*)"`).exec(root)?.[1];
    const unescape = (t) => (t ?? "").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"')
      .replace(/&apos;/g, "'").replace(/&amp;/g, "&");
    const img = el("img", { src: url, alt: unescape(attribute("aria-label")) || "picture" });
    for (const name of ["data-tiles", "data-movers", "data-warnings", "data-points", "data-entry"]) {
      if (attribute(name) !== undefined) img.setAttribute(name, attribute(name));
    }
    container.replaceChildren(img);
    return img;
  }

  async function open(files) {
    messages.replaceChildren();
    for (const file of files) {
      const kind = zelk.detectKind(file.size);
      if (kind === null) {
        say(`${file.name}: ${file.size} bytes is the length of no kind of image ` +
          `(user ${zelk.imageSize("user")}, factory ${zelk.imageSize("factory")}, trajectory ` +
          `${zelk.imageSize("trajectory")}, cam ${zelk.imageSize("cam")}, v1.13 ${zelk.imageSize("v113")})`);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const image = { name: file.name, kind, bytes };
      opened.push(image);
      current[kind] = image;
    }
    render();
  }

  const factoryBytes = () => current.factory?.bytes ?? new Uint8Array(zelk.imageSize("factory"));

  // What has the keyboard focus, told so that the same control can take it
  // again once a render has put new elements in place of the old.
  function focusKey() {
    const e = document.activeElement;
    if (!e || e === document.body) return null;
    if (e.id) return `#${CSS.escape(e.id)}`;
    const label = e.getAttribute("aria-label");
    return label ? `${e.localName}[aria-label="${CSS.escape(label)}"]` : null;
  }

  function render() {
    const focused = focusKey();
    renderOpened();
    renderFloor();
    renderFindings();
    renderSettings();
    renderTables();
    renderCompareChoice();
    markSelectedTile();
    if (focused && !document.activeElement?.matches(focused)) document.querySelector(focused)?.focus({ preventScroll: true });
  }

  function renderOpened() {
    $("opened").replaceChildren(...opened.map((image) => el("li", {},
      `${image.name}: ${zelk.imageKinds.find((k) => k.kind === image.kind).summary}`,
      current[image.kind] === image ? " (shown)" : "")));
  }

  // A failure of the library on one part of the page, told without stopping the others.
  function guarded(what, body) {
    try {
      return body();
    } catch (e) {
      say(`${what}: ${e.message}`);
      return undefined;
    }
  }

  function renderFloor() {
    const user = current.user;
    $("floor").hidden = !user;
    if (!user) return;
    guarded(user.name, () => {
      const svg = zelk.plotPicture(user, { factory: current.factory ?? null });
      const img = picture($("floor-map"), "floor", svg);
      const frame = el("div", { class: "map-frame" });
      // The frame takes the picture's size, no wider than the page, and the
      // tiles' layer lies on it at the same scale.
      const width = /\swidth="([\d.]+)"/.exec(/<svg\b[^>]*>/.exec(svg)?.[0] ?? "")?.[1];
      if (width) frame.style.maxWidth = `${width}px`;
      frame.append(img);
      const layer = tileLayer(svg);
      if (layer) frame.append(layer);
      $("floor-map").replaceChildren(frame);
    });
  }

  // The tiles of the drawn map as controls: a layer over the picture with
  // one shape per tile, each at the place and under the id (tile-N) that the
  // picture gives it, named by the picture's own title of the tile. The
  // picture itself stays an image of its own document, drawn as the report
  // draws it.
  const svgNS = "http://www.w3.org/2000/svg";
  function tileLayer(svg) {
    // Only the shapes are read: the picture's style, which this page's policy
    // would refuse even in a document that is never shown, is left out.
    const shapes = svg.replace(/<style\b[^>]*>[^<]*<\/style>/g, "").replace(/\sstyle="[^"]*"/g, "");
    const drawn = new DOMParser().parseFromString(shapes, "image/svg+xml").documentElement;
    if (drawn.localName !== "svg" || !drawn.getAttribute("viewBox")) return null;
    const layer = document.createElementNS(svgNS, "svg");
    layer.setAttribute("class", "tile-layer");
    layer.setAttribute("viewBox", drawn.getAttribute("viewBox"));
    layer.setAttribute("role", "group");
    layer.setAttribute("aria-label", "Tiles of the floor: the arrow keys move between them, Enter edits one");
    for (const shape of drawn.querySelectorAll('[id^="tile-"]')) {
      const id = /^tile-(-?\d+)$/.exec(shape.id)?.[1];
      if (id === undefined || !["rect", "path"].includes(shape.localName)) continue;
      const target = document.createElementNS(svgNS, shape.localName);
      for (const name of ["x", "y", "width", "height", "d"]) {
        if (shape.hasAttribute(name)) target.setAttribute(name, shape.getAttribute(name));
      }
      const name = [...shape.children].find((c) => c.localName === "title")?.textContent ?? `tile ${id}`;
      for (const [k, v] of Object.entries({ id: shape.id, class: "tile-target", "data-tile": id, tabindex: "-1",
        role: "button", "aria-label": name, "aria-pressed": "false", "vector-effect": "non-scaling-stroke" })) {
        target.setAttribute(k, v);
      }
      // A tile's shape in layout units lies under its group's mapping onto the picture.
      const mapping = shape.parentElement?.getAttribute("transform");
      if (mapping) {
        const group = document.createElementNS(svgNS, "g");
        group.setAttribute("transform", mapping);
        group.append(target);
        layer.append(group);
      } else {
        layer.append(target);
      }
    }
    // One stop of Tab for the whole map (the chosen tile, else the first);
    // the arrow keys move to the nearest tile that way on the picture.
    const targets = [...layer.querySelectorAll(".tile-target")];
    const stop = (target) => {
      for (const t of targets) t.setAttribute("tabindex", t === target ? "0" : "-1");
    };
    stop(targets.find((t) => Number(t.dataset.tile) === selectedTile) ?? targets[0]);
    const choose = (event) => {
      const target = event.target.closest?.(".tile-target");
      if (target) selectTile(Number(target.dataset.tile), true);
    };
    const toward = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const nearest = (from, [dx, dy]) => {
      const middle = (t) => {
        const b = t.getBoundingClientRect();
        return [b.x + b.width / 2, b.y + b.height / 2];
      };
      const [fx, fy] = middle(from);
      let best = null;
      let bestCost = Infinity;
      for (const t of targets) {
        const [x, y] = middle(t);
        const along = (x - fx) * dx + (y - fy) * dy;
        if (t === from || along < 1) continue;
        const cost = along + 2 * Math.abs((x - fx) * dy + (y - fy) * dx);
        if (cost < bestCost) [best, bestCost] = [t, cost];
      }
      return best;
    };
    layer.addEventListener("click", choose);
    // On each tile: a focus listener on the layer would make Chromium give
    // the layer itself a stop of Tab.
    for (const t of targets) t.addEventListener("focus", () => stop(t));
    layer.addEventListener("keydown", (event) => {
      const from = event.target.closest?.(".tile-target");
      if (!from) return;
      let to = null;
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        choose(event);
        return;
      }
      if (toward[event.key]) to = nearest(from, toward[event.key]);
      else if (event.key === "Home") to = targets[0];
      else if (event.key === "End") to = targets[targets.length - 1];
      else return;
      event.preventDefault();
      to?.focus();
    });
    return layer;
  }

  // A tile chosen: marked on the map and in the table, and, when chosen on
  // the map, its row scrolled to and its first input given the focus.
  function selectTile(id, toRow) {
    selectedTile = id;
    markSelectedTile();
    if (!toRow) return;
    const row = $("tiles").querySelector(`tr[data-tile-id="${id}"]`);
    row?.scrollIntoView({ block: "nearest" });
    row?.querySelector("input")?.focus({ preventScroll: true });
  }

  function markSelectedTile() {
    for (const target of document.querySelectorAll("#floor-map .tile-target")) {
      const chosen = Number(target.dataset.tile) === selectedTile;
      target.classList.toggle("selected", chosen);
      target.setAttribute("aria-pressed", String(chosen));
    }
    for (const row of $("tiles").querySelectorAll("tr[data-tile-id]")) {
      const chosen = Number(row.dataset.tileId) === selectedTile;
      row.classList.toggle("selected", chosen);
      if (chosen) row.setAttribute("aria-current", "true");
      else row.removeAttribute("aria-current");
    }
  }

  function renderFindings() {
    const given = {};
    for (const kind of ["user", "factory", "trajectory", "cam", "v113"]) if (current[kind]) given[kind] = current[kind].bytes;
    const shown = Object.keys(given).some((k) => k !== "factory");
    $("findings").hidden = !shown;
    if (!shown) return;
    const result = guarded("the check", () => zelk.checkConfiguration(given));
    if (!result) return;
    const list = result.findings.map((f) => el("li", { "data-rule": f.rule, "data-severity": f.severity },
      el("span", { class: `severity-${f.severity}` }, f.severity), " ", el("code", {}, f.rule),
      ` (${current[f.image]?.name ?? f.image}${f.field ? `, ${f.field}` : ""}): ${f.message}`));
    for (const s of result.skipped) {
      list.push(el("li", { "data-rule": s.rule, "data-skipped": "" }, "not checked ", el("code", {}, s.rule),
        `: ${s.reason}`));
    }
    $("findings-summary").textContent = `${result.findings.length} ${result.findings.length === 1 ? "finding" : "findings"}` +
      `, ${result.skipped.length} ${result.skipped.length === 1 ? "rule" : "rules"} not checked.`;
    $("finding-list").replaceChildren(...list);
  }

  // The settings forms, one input per field that the Update stores, with the
  // declaration's summary as the input's description.
  const editable = new Set(["both", "per_mille", "float32", "update_only"]);
  function settingsForm(form, recordName, values, update) {
    const fields = form.querySelector(".fields");
    if (!refill(fields, recordName, values)) buildForm(form, fields, recordName, values);
    form.onchange = (event) => {
      const changed = event.target;
      const record = { ...values };
      for (const field of records[recordName].fields) {
        const inputs = [...form.querySelectorAll(`input[data-field="${field.name}"]`)];
        if (inputs.length === 0) continue;
        const numbers = inputs.map((i) => Number(i.value));
        record[field.name] = field.type === "int32_list" ? numbers : numbers[0];
      }
      try {
        update(record);
        messages.replaceChildren();
      } catch (e) {
        say(`${changed.dataset.field}: ${e.message}`);
      }
      render();
    };
  }

  // The inputs of a form already built for the record, given the image's
  // values in place, so that the focus and the keyboard's way through the
  // form stay where they are; false when the form has other inputs.
  function refill(fields, recordName, values) {
    if (fields.dataset.record !== recordName) return false;
    const plan = [];
    for (const field of records[recordName].fields) {
      if (field.type !== "int32" && field.type !== "float64" && field.type !== "int32_list") continue;
      const inputs = [...fields.querySelectorAll(`input[data-field="${field.name}"]`)];
      const wanted = field.type === "int32_list" ? values[field.name] : [values[field.name]];
      if (inputs.length !== wanted.length) return false;
      inputs.forEach((input, i) => plan.push([input, String(wanted[i])]));
    }
    for (const [input, value] of plan) input.value = value;
    return true;
  }

  function buildForm(form, fields, recordName, values) {
    fields.replaceChildren();
    fields.dataset.record = recordName;
    for (const field of records[recordName].fields) {
      const id = `${form.id}-${field.name}`;
      const label = el("label", { for: id, title: field.summary }, field.name);
      const help = el("span", { id: `${id}-help`, class: "visually-hidden", hidden: "" }, field.summary);
      const input = (suffix, value, integer) => el("input", {
        id: suffix === "" ? id : `${id}-${suffix}`, type: "number", value: String(value),
        step: integer ? "1" : "any", ...(integer ? { min: "-2147483648", max: "2147483647" } : {}),
        "aria-describedby": `${id}-help`, "data-field": field.name,
        ...(editable.has(field.transfer) ? {} : { readonly: "", class: "readonly" }),
        ...(suffix === "" ? {} : { "aria-label": `${field.name} ${suffix}` }),
      });
      let control;
      if (field.type === "int32" || field.type === "float64") {
        control = input("", values[field.name], field.type === "int32");
      } else if (field.type === "int32_list") {
        control = el("span", { class: "address", role: "group", "aria-labelledby": `${id}-label` },
          ...values[field.name].map((v, i) => input(String(i + 1), v, true)));
        label.id = `${id}-label`;
        label.removeAttribute("for");
      } else {
        continue;
      }
      fields.append(label, el("span", {}, control, help));
    }
  }

  function renderSettings() {
    const user = current.user;
    $("settings").hidden = !user;
    if (!user) return;
    guarded(user.name, () => {
      settingsForm($("system-form"), "ZelkSysConfig", zelk.getSystemSettings(user.bytes),
        (record) => zelk.updateSystemSettings(user.bytes, record));
      settingsForm($("mover-form"), "ZelkGlidonConfig", zelk.getGlidonSettings(user.bytes, factoryBytes()),
        (record) => zelk.updateGlidonSettings(user.bytes, record));
      renderTiles(user);
    });
  }

  // The link records as the image holds them, read at the field catalogue's
  // places, so that an edit of the tiles keeps every word it does not change.
  function linkRecords(bytes, count) {
    const at = (i, name) => zelk.findField("user", `tavel_link[${i}].${name}`).offset;
    const first = at(0, "tvl_id");
    const stride = at(1, "tvl_id") - first;
    const member = { tvlID: 0, clusterID: at(0, "cluster_id") - first, nodeID: at(0, "node_id") - first,
      stepNum: at(0, "step_num") - first };
    const words = at(0, "config_words[0]") - first;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return Array.from({ length: count }, (_, i) => {
      const base = first + stride * i;
      const link = {};
      for (const [name, offset] of Object.entries(member)) link[name] = view.getInt32(base + offset, true);
      link.data = Array.from({ length: zelk.constants.MAXTVLCONFIGSTEPS }, (_, w) => view.getInt32(base + words + 4 * w, true));
      return link;
    });
  }

  // The tiles: grid position and zone as numbers, the master node as one
  // choice of all; each change, from the table or from the map's chosen
  // tile, goes through UpdateTavelLayout.
  function renderTiles(user) {
    const { basicInfo, layoutInfo } = zelk.getTavelLayout(user.bytes);
    const edited = { TavelXGridPosition: true, TavelYGridPosition: true, ZoneXID: true };
    const columns = records.ZelkTavelGridPosition.fields.map((f) => f.name);
    const cell = (tile, i, c) => {
      const name = `tile ${tile.Logic_ID} ${c}`;
      if (edited[c]) {
        return el("td", {}, el("input", { type: "number", step: "1", value: String(tile[c]), "aria-label": name,
          "data-tile": String(i), "data-field": c }));
      }
      if (c === "IsMasterNode") {
        return el("td", {}, el("input", { type: "radio", name: "master", "aria-label": `tile ${tile.Logic_ID} master node`,
          "data-tile": String(i), ...(tile.IsMasterNode ? { checked: "" } : {}) }));
      }
      return el("td", {}, String(tile[c]));
    };
    const table = $("tiles");
    // The same tiles as the table shows: their values in place, which keeps
    // the focus and the keyboard's way through the rows.
    const rows = [...table.querySelectorAll("tbody tr")];
    if (rows.length === layoutInfo.length && rows.every((row, i) => row.dataset.tileId === String(layoutInfo[i].Logic_ID))) {
      rows.forEach((row, i) => columns.forEach((c, j) => {
        const input = row.children[j].querySelector("input");
        if (!input) row.children[j].textContent = String(layoutInfo[i][c]);
        else if (input.type === "radio") input.checked = layoutInfo[i].IsMasterNode;
        else input.value = String(layoutInfo[i][c]);
      }));
    } else {
      table.replaceChildren(el("thead", {}, el("tr", {}, ...columns.map((c) => el("th", { scope: "col" }, c)))),
        el("tbody", {}, ...layoutInfo.map((tile, i) => el("tr", { "data-tile-id": String(tile.Logic_ID) },
          ...columns.map((c) => cell(tile, i, c))))));
    }
    // Editing a row chooses its tile, which the map then marks.
    table.onfocusin = (event) => {
      const row = event.target.closest("tr[data-tile-id]");
      if (row) selectTile(Number(row.dataset.tileId), false);
    };
    table.onchange = (event) => {
      const input = event.target;
      const i = Number(input.dataset.tile);
      const tiles = layoutInfo.map((t) => ({ ...t }));
      const links = linkRecords(user.bytes, basicInfo.tavelCount);
      const linkOf = (tile) => links.find((l) => l.tvlID === tile.Logic_ID);
      if (input.type === "radio") {
        // The new master takes node id 0; the old one takes the new one's id.
        const from = linkOf(tiles.find((t) => t.IsMasterNode) ?? {});
        const to = linkOf(tiles[i]);
        if (to && from && from !== to) [from.nodeID, to.nodeID] = [to.nodeID, 0];
      } else {
        tiles[i][input.dataset.field] = Number(input.value);
        const link = linkOf(tiles[i]);
        if (input.dataset.field === "ZoneXID" && link) link.data[link.data.length - 1] = Number(input.value);
      }
      try {
        zelk.updateTavelLayout(user.bytes, basicInfo, tiles, links);
        messages.replaceChildren();
      } catch (e) {
        say(`tile ${tiles[i].Logic_ID}: ${e.message}`);
      }
      render();
    };
  }

  $("finalize").onclick = () => {
    const user = current.user;
    if (!user) return;
    messages.replaceChildren();
    if (!current.factory) {
      say("Finalize needs the factory image, whose tile size places the movers: open it too.");
      return;
    }
    guarded("finalize", () => zelk.finalizeUserSettings(user.bytes, zelk.getExtVars(user.bytes, current.factory.bytes).tavelSize));
    render();
  };

  $("save").onclick = () => {
    const user = current.user;
    if (!user) return;
    const url = URL.createObjectURL(new Blob([user.bytes], { type: "application/octet-stream" }));
    const a = el("a", { href: url, download: user.name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  };

  // A description without the zero bytes that pad it.
  const withoutPadding = (bytes) => {
    const end = bytes.indexOf(0);
    return end < 0 ? bytes : bytes.subarray(0, end);
  };

  function renderTables() {
    const plots = [];
    for (const kind of ["trajectory", "cam", "v113"]) {
      const image = current[kind];
      if (!image) continue;
      const tables = kind === "v113" ? [["trajectory", zelk.getTrajectorySettingsV113], ["cam", zelk.getCamSettingsV113]]
        : kind === "trajectory" ? [["trajectory", zelk.getTrajectorySettings]] : [["cam", zelk.getCamSettings]];
      for (const [table, get] of tables) {
        const entries = guarded(image.name, () => get(image.bytes)) ?? [];
        entries.forEach((entry, i) => {
          const figure = el("figure", { "data-table": table, "data-entry": String(i) });
          const caption = el("figcaption", {},
            `${image.name}, ${table} ${i} (id ${entry.trajID ?? entry.camID}): `,
            zelk.shownText(withoutPadding(entry.description)));
          const holder = el("div", { class: "picture" });
          guarded(image.name, () => picture(holder, `${kind}-${table}-${i}`,
            zelk.plotPicture(image, { entry: i, table: kind === "v113" ? table : "" })));
          figure.append(holder, caption);
          plots.push(figure);
        });
      }
    }
    $("tables").hidden = plots.length === 0;
    $("plots").replaceChildren(...plots);
  }

  // Compare: two opened images of one kind, record by record and field by field.
  function renderCompareChoice() {
    const options = () => opened.map((image, i) => el("option", { value: String(i) }, `${image.name} (${image.kind})`));
    $("compare").hidden = opened.length < 2;
    const [a, b] = [$("compare-a"), $("compare-b")];
    const [va, vb] = [a.value, b.value];
    a.replaceChildren(...options());
    b.replaceChildren(...options());
    a.value = va || "0";
    b.value = vb || String(opened.length - 1);
  }

  $("compare-run").onclick = () => {
    const [a, b] = [opened[Number($("compare-a").value)], opened[Number($("compare-b").value)]];
    if (!a || !b) return;
    if (a.kind !== b.kind) {
      $("compare-summary").textContent = `${a.name} is a ${a.kind} image and ${b.name} a ${b.kind} image: only images of one kind compare.`;
      $("differences").replaceChildren();
      return;
    }
    const found = guarded("compare", () => zelk.differences(a.bytes, b.bytes, 500));
    if (!found) return;
    $("compare-summary").textContent = found.count === 0 ? `${a.name} and ${b.name} are the same.`
      : `${found.count} ${found.count === 1 ? "field differs" : "fields differ"}` +
        `${found.count > found.fields.length ? `; the first ${found.fields.length} are shown` : ""}.`;
    $("differences").replaceChildren(
      el("thead", {}, el("tr", {}, el("th", { scope: "col" }, "field"), el("th", { scope: "col" }, a.name),
        el("th", { scope: "col" }, b.name))),
      el("tbody", {}, ...found.fields.map((f) => el("tr", { "data-field": f.name }, el("td", {}, f.name),
        el("td", {}, f.a), el("td", {}, f.b)))));
  };

  // Opening: the picker, and files dropped on the drop area (or anywhere on the page).
  $("files").onchange = (event) => open([...event.target.files]);
  const drop = $("drop");
  for (const target of [drop, document.body]) {
    target.addEventListener("dragover", (event) => {
      event.preventDefault();
      drop.classList.add("over");
    });
    target.addEventListener("dragleave", () => drop.classList.remove("over"));
    target.addEventListener("drop", (event) => {
      event.preventDefault();
      drop.classList.remove("over");
      open([...event.dataTransfer.files]);
    });
  }
  drop.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      $("files").click();
    }
  });
  document.body.dataset.ready = "true";
})();
