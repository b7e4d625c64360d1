// The page in a real browser: Debian's Chromium, headless, driven by
// Playwright. Each case gives the page a model the way a user does and
// compares what it shows and what it offers to download with what the
// converter (and vellumark-preview) make of the same files.
//
// Environment: VELLUMARK_SITE (the built page), VELLUMARK_CONVERTER,
// VELLUMARK_PREVIEW_TOOL, VELLUMARK_SOURCE_DIR, VELLUMARK_CORPUS (the
// corpus folder; its cases skip when it is absent), VELLUMARK_CHROMIUM.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const { unzipSync } = require("fflate");

const site = process.env.VELLUMARK_SITE;
const converter = path.resolve(process.env.VELLUMARK_CONVERTER);
const previewTool = path.resolve(process.env.VELLUMARK_PREVIEW_TOOL);
const sourceDir = path.resolve(process.env.VELLUMARK_SOURCE_DIR);
const corpus = process.env.VELLUMARK_CORPUS;
const sample = path.join(sourceDir, "samples");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-page-"));

let browser;
let server;
let origin;
// Every request that the page made to anywhere but its own server.
const outside = [];

// The page as a static web server gives it: files, nothing else.
function serve(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  return http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(folder, name === "/" ? "index.html" : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
}

before(async () => {
  server = serve(path.resolve(site));
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: process.env.VELLUMARK_CHROMIUM || "/usr/bin/chromium",
    args: [
      "--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run",
      // No network beyond this machine: every name but the loopback's
      // fails to resolve.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function openPage(url = origin + "/") {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("request", (request) => {
    const address = request.url();
    if (!address.startsWith(origin) && !address.startsWith("file:") && !address.startsWith("blob:") &&
        !address.startsWith("data:")) {
      outside.push(address);
    }
  });
  await page.goto(url);
  return { context, page, errors };
}

// Gives the page files through its "Choose files" button and waits until
// the conversion has ended.
async function choose(page, files, input = "#pick-files") {
  await page.evaluate(() => delete document.getElementById("result").dataset.state);
  await page.setInputFiles(input, files);
  await page.waitForFunction(() => document.getElementById("result").dataset.state !== "busy" &&
    document.getElementById("result").dataset.state !== undefined, null, { timeout: 120000 });
  return page.evaluate(() => document.getElementById("result").dataset.state);
}

// The converter's files for a model: `vellumark -d OUT --copy-textures
// NAME.ac` run in the model's folder, and its --list.
function convertNatively(modelFile, extraArgs = []) {
  const out = fs.mkdtempSync(path.join(scratch, "native-"));
  const run = spawnSync(converter, ["-q", "-d", out, "--copy-textures", ...extraArgs, path.basename(modelFile)],
    { cwd: path.dirname(modelFile), encoding: "utf8" });
  const listing = spawnSync(converter, ["--list", path.basename(modelFile)],
    { cwd: path.dirname(modelFile), encoding: "utf8" }).stdout;
  return { out, run, listing };
}

function filesOf(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder)) {
    files[name] = fs.readFileSync(path.join(folder, name));
  }
  return files;
}

async function downloadZip(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
  const saved = path.join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(saved);
  const entries = unzipSync(new Uint8Array(fs.readFileSync(saved)));
  return { name: download.suggestedFilename(), entries };
}

function assertSameFiles(zipEntries, nativeFolder) {
  const expected = filesOf(nativeFolder);
  assert.deepEqual(Object.keys(zipEntries).sort(), Object.keys(expected).sort());
  for (const [name, bytes] of Object.entries(expected)) {
    assert.ok(Buffer.from(zipEntries[name]).equals(bytes), `${name}: the page's bytes differ from the converter's`);
  }
}

// Types into a field and leaves it, so that its change is over before the
// model is chosen.
async function fillField(page, selector, text) {
  await page.fill(selector, text);
  await page.$eval(selector, (field) => field.blur());
}

async function downloadRuntimeZip(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-runtime")]);
  const saved = path.join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), entries: unzipSync(new Uint8Array(fs.readFileSync(saved))) };
}

async function treeText(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll("#tree li"), (item) => item.textContent + "\n").join("") +
    document.getElementById("tree-summary").textContent + "\n");
}

// The canvas against vellumark-preview's PNG of the converter's files, pixel
// by pixel, and the background at the canvas's edges.
async function assertPreview(page, nativeFolder, base) {
  const picture = path.join(scratch, `${base}-${Date.now()}.png`);
  execFileSync(previewTool, [path.join(nativeFolder, base + ".pz3"), "-o", picture, "--size", "640x640"],
    { stdio: ["ignore", "ignore", "ignore"] });
  const png = fs.readFileSync(picture).toString("base64");
  const comparison = await page.evaluate(async (data) => {
    const canvas = document.getElementById("preview");
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const other = new OffscreenCanvas(image.width, image.height);
    other.getContext("2d").drawImage(image, 0, 0);
    const expected = other.getContext("2d").getImageData(0, 0, image.width, image.height).data;
    let differing = 0;
    for (let i = 0; i < shown.length; ++i) {
      differing += shown[i] !== expected[i] ? 1 : 0;
    }
    const at = (x, y) => Array.from(shown.slice(4 * (y * canvas.width + x), 4 * (y * canvas.width + x) + 4));
    const corners = [at(0, 0), at(canvas.width - 1, 0), at(0, canvas.height - 1), at(canvas.width - 1, canvas.height - 1)];
    const background = at(0, 0).join();
    let figure = 0;
    for (let i = 0; i < shown.length; i += 4) {
      figure += Array.from(shown.slice(i, i + 4)).join() !== background ? 1 : 0;
    }
    return { size: [canvas.width, canvas.height], expectedSize: [image.width, image.height], differing, corners, figure };
  }, png);
  assert.deepEqual(comparison.size, comparison.expectedSize);
  // The WebAssembly's maths library may round a last bit otherwise than the
  // native one, which can move a sample at a triangle's edge: a few values
  // of the whole picture, where a wrong view, colour or texture changes
  // thousands.
  assert.ok(comparison.differing <= comparison.size[0] * comparison.size[1] * 4 / 2000,
    `the canvas differs from vellumark-preview's picture in ${comparison.differing} values`);
  for (const corner of comparison.corners) {
    assert.deepEqual(corner, comparison.corners[0], "the edges are not all background");
  }
  assert.ok(comparison.figure > 1000, "the figure covers almost nothing of the canvas");
}

test("the sample with its texture: tree, preview and zip equal the converter's", async () => {
  const { context, page, errors } = await openPage();
  const model = path.join(sample, "figure.ac");
  const state = await choose(page, [model, path.join(sample, "textures", "face.png")]);
  assert.equal(state, "converted");
  const native = convertNatively(model);
  assert.equal(await treeText(page), native.listing);
  const zip = await downloadZip(page);
  assert.equal(zip.name, "figure.zip");
  assertSameFiles(zip.entries, native.out);
  assert.ok("face.png" in zip.entries);
  await assertPreview(page, native.out, "figure");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a folder chosen whole: textures found by the model's own paths", async () => {
  const { context, page } = await openPage();
  const state = await choose(page, sample, "#pick-folder");
  assert.equal(state, "converted");
  const zip = await downloadZip(page);
  assert.deepEqual(Object.keys(zip.entries).sort(), ["face.png", "figure.mtl", "figure.obj", "figure.pz3"]);
  await context.close();
});

test("a texture not given is named, and the zip holds the rest", async () => {
  const { context, page } = await openPage();
  const lone = path.join(scratch, "lone");
  fs.mkdirSync(lone, { recursive: true });
  fs.copyFileSync(path.join(sample, "figure.ac"), path.join(lone, "figure.ac"));
  assert.equal(await choose(page, [path.join(lone, "figure.ac")]), "converted");
  const native = convertNatively(path.join(lone, "figure.ac"));
  assert.match(await page.textContent("#download-contents"), /not found, so not in the zip: face\.png/);
  const warnings = await page.$$eval("#warnings li", (items) => items.map((item) => item.textContent + "\n").join(""));
  assert.equal(warnings, native.run.stderr);
  // The preview draws the head in its material's colour, and says so.
  assert.match(await page.textContent("#preview-notes"), /face\.png/);
  const zip = await downloadZip(page);
  assertSameFiles(zip.entries, native.out);
  await context.close();
});

test("an object clicked in the tree is exported as --object exports it", async () => {
  const { context, page } = await openPage();
  const model = path.join(sample, "figure.ac");
  await choose(page, [model, path.join(sample, "textures", "face.png")]);
  await page.click("#tree button:has-text('\"chest\"')");
  await page.waitForFunction(() => document.querySelector("#tree button[aria-pressed=true]") !== null &&
    document.getElementById("result").dataset.state === "converted");
  const native = convertNatively(model, ["--object", "chest"]);
  assertSameFiles((await downloadZip(page)).entries, native.out);
  await context.close();
});

test("size and up axis: the zip equals the converter's with the same options", async (t) => {
  const model = path.join(sample, "figure.ac");
  const cases = [
    { controls: { units: "m", up: "z" }, args: ["--units", "m", "--up", "z"] },
    { controls: { units: "in" }, args: ["--units", "in"] },
    { controls: { scale: "2.5", up: "z" }, args: ["--scale", "2.5", "--up", "z"] },
  ];
  for (const { controls, args } of cases) {
    await t.test(args.join(" "), async () => {
      const { context, page } = await openPage();
      // Chosen before the model, so that the one conversion uses them.
      if (controls.units) {
        await page.selectOption("#units", controls.units);
      }
      if (controls.scale) {
        await fillField(page, "#scale", controls.scale);
      }
      if (controls.up) {
        await page.selectOption("#up", controls.up);
      }
      assert.equal(await choose(page, [model, path.join(sample, "textures", "face.png")]), "converted");
      const native = convertNatively(model, args);
      assert.equal(native.run.status, 0, native.run.stderr);
      const entries = (await downloadZip(page)).entries;
      assertSameFiles(entries, native.out);
      // Not the bytes of the model as it is.
      const plain = convertNatively(model);
      assert.ok(!Buffer.from(entries["figure.obj"]).equals(fs.readFileSync(path.join(plain.out, "figure.obj"))));
      await context.close();
    });
  }
});

test("with a unit, the factor is off and not sent", async () => {
  const { context, page } = await openPage();
  await fillField(page, "#scale", "3");
  await page.selectOption("#units", "cm");
  assert.equal(await page.isDisabled("#scale"), true);
  const model = path.join(sample, "figure.ac");
  assert.equal(await choose(page, [model, path.join(sample, "textures", "face.png")]), "converted");
  assertSameFiles((await downloadZip(page)).entries, convertNatively(model, ["--units", "cm"]).out);
  await page.selectOption("#units", "");
  assert.equal(await page.isDisabled("#scale"), false);
  await context.close();
});

test("a factor that is not a positive number is refused, with nothing to download", async (t) => {
  const { context, page } = await openPage();
  for (const factor of ["0", "-2", "two", "1e400"]) {
    await t.test(factor, async () => {
      await fillField(page, "#scale", factor);
      assert.equal(await choose(page, [path.join(sample, "figure.ac")]), "refused");
      assert.match(await page.textContent("#error"), /"scale"/);
      assert.equal(await page.isVisible("#download"), false);
    });
  }
  await context.close();
});

test("the Runtime zip: the entries and bytes of the converter's --zip", async (t) => {
  const model = path.join(sample, "figure.ac");
  const cases = [
    { category: "", args: [] },
    { category: "Planes", units: "m", up: "z", args: ["--category", "Planes", "--units", "m", "--up", "z"] },
  ];
  for (const { category, units, up, args } of cases) {
    await t.test(args.join(" ") || "defaults", async () => {
      const { context, page, errors } = await openPage();
      await page.check("#library");
      await fillField(page, "#category", category);
      if (units) {
        await page.selectOption("#units", units);
      }
      if (up) {
        await page.selectOption("#up", up);
      }
      assert.equal(await choose(page, [model, path.join(sample, "textures", "face.png")]), "converted");
      const out = fs.mkdtempSync(path.join(scratch, "native-zip-"));
      const run = spawnSync(converter, ["-q", "--zip", path.join(out, "figure.zip"), ...args, "figure.ac"],
        { cwd: sample, encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const expected = unzipSync(new Uint8Array(fs.readFileSync(path.join(out, "figure.zip"))));
      const zip = await downloadRuntimeZip(page);
      assert.equal(zip.name, "figure-Runtime.zip");
      assert.deepEqual(Object.keys(zip.entries).sort(), Object.keys(expected).sort());
      for (const [name, bytes] of Object.entries(expected)) {
        assert.ok(Buffer.from(zip.entries[name]).equals(Buffer.from(bytes)), `${name}: the page's bytes differ from the converter's`);
      }
      // The scene's own zip is still there beside it.
      assert.deepEqual(Object.keys((await downloadZip(page)).entries).sort(), ["face.png", "figure.mtl", "figure.obj", "figure.pz3"]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

test("without the library option there is no Runtime zip", async () => {
  const { context, page } = await openPage();
  assert.equal(await choose(page, [path.join(sample, "figure.ac")]), "converted");
  assert.equal(await page.isVisible("#download-runtime"), false);
  await context.close();
});

test("hidden objects: marked in the tree, and left out of the zip when asked, as the converter does", async () => {
  const folder = path.join(scratch, "hidden");
  fs.mkdirSync(folder, { recursive: true });
  // The sample with its arm hidden (and so everything below it).
  const model = fs.readFileSync(path.join(sample, "figure.ac"), "latin1").replace('name "arm"\n', 'name "arm"\nhidden\n');
  const file = path.join(folder, "hidden.ac");
  fs.writeFileSync(file, model, "latin1");
  for (const skip of [false, true]) {
    const { context, page } = await openPage();
    if (skip) {
      await page.check("#skip-hidden");
    }
    assert.equal(await choose(page, [file]), "converted");
    const native = convertNatively(file, skip ? ["--skip-hidden"] : []);
    assert.equal(native.run.status, 0, native.run.stderr);
    assertSameFiles((await downloadZip(page)).entries, native.out);
    const tree = await page.textContent("#tree");
    assert.equal(tree.includes('"arm" hidden'), !skip, tree);
    await context.close();
  }
});

test("a texture of the name of an exported file is refused, as the converter refuses it", async () => {
  const { context, page } = await openPage();
  const folder = path.join(scratch, "clash");
  fs.mkdirSync(folder, { recursive: true });
  const model = fs.readFileSync(path.join(sample, "figure.ac"), "latin1").replace('texture "textures/face.png"', 'texture "clash.mtl"');
  fs.writeFileSync(path.join(folder, "clash.ac"), model, "latin1");
  fs.writeFileSync(path.join(folder, "clash.mtl"), "not a material library\n");
  assert.equal(await choose(page, [path.join(folder, "clash.ac"), path.join(folder, "clash.mtl")]), "refused");
  assert.equal(convertNatively(path.join(folder, "clash.ac")).run.status, 2);
  assert.match(await page.textContent("#error"), /texture "clash\.mtl" has the name of a file that the export writes/);
  assert.equal(await page.isVisible("#download"), false);
  await context.close();
});

test("names in an 8-bit code page: the files keep their bytes, the tree shows them", async () => {
  const { context, page } = await openPage();
  const folder = path.join(scratch, "latin1");
  fs.mkdirSync(folder, { recursive: true });
  const model = fs.readFileSync(path.join(sample, "figure.ac"), "latin1").replace('name "chest"', 'name "Br\xfcst\xe9"');
  fs.writeFileSync(path.join(folder, "latin.ac"), model, "latin1");
  assert.equal(await choose(page, [path.join(folder, "latin.ac")]), "converted");
  const native = convertNatively(path.join(folder, "latin.ac"));
  assertSameFiles((await downloadZip(page)).entries, native.out);
  assert.match(await treeText(page), /poly "Br\ufffdst\ufffd"/);
  await context.close();
});

test("by keyboard alone: the file chooser, then an object of the tree", async () => {
  const { context, page } = await openPage();
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "pick-files");
  await page.evaluate(() => delete document.getElementById("result").dataset.state);
  // The browser catches the chooser for Playwright once it has been told
  // to: a round trip after asking makes sure it has.
  const chooserShown = page.waitForEvent("filechooser");
  await page.evaluate(() => true);
  await page.keyboard.press("Enter");
  const chooser = await chooserShown;
  await chooser.setFiles([path.join(sample, "figure.ac"), path.join(sample, "textures", "face.png")]);
  await page.waitForFunction(() => document.getElementById("result").dataset.state === "converted");
  let reached = false;
  for (let step = 0; step < 40 && !reached; ++step) {
    await page.keyboard.press("Tab");
    reached = await page.evaluate(() => document.activeElement.textContent.includes('"chest"'));
  }
  assert.ok(reached, "Tab never reaches the tree's objects");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("#tree button[aria-pressed=true]")?.textContent.includes('"chest"') &&
    document.getElementById("result").dataset.state === "converted");
  await context.close();
});

test("malformed files: the converter's message, nothing to download", async (t) => {
  const cases = [
    { name: "truncated.ac", text: "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nnumvert 3\n0 0 0\n1 0\n" },
    { name: "notac.ac", text: "this is not a model\n" },
    { name: "badcount.ac", text: "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nnumvert -2\nkids 0\n" },
  ];
  const { context, page } = await openPage();
  for (const fixture of cases) {
    await t.test(fixture.name, async () => {
      const file = path.join(scratch, fixture.name);
      fs.writeFileSync(file, fixture.text);
      assert.equal(await choose(page, [file]), "refused");
      const native = convertNatively(file);
      assert.equal(native.run.status, 2);
      assert.equal((await page.textContent("#error")) + "\n", native.run.stderr);
      assert.equal(await page.isVisible("#download"), false);
    });
  }
  await context.close();
});

test("corpus models: tree, preview and zip equal the converter's", async (t) => {
  if (!corpus || !fs.existsSync(corpus)) {
    t.skip(`no corpus at ${corpus}`);
    return;
  }
  const { context, page } = await openPage();
  for (const name of ["tuxlogo", "funjet", "bo105"]) {
    await t.test(name, async () => {
      const model = path.join(corpus, `${name}.ac`);
      assert.equal(await choose(page, [model]), "converted");
      const native = convertNatively(model);
      assert.equal(await treeText(page), native.listing);
      assertSameFiles((await downloadZip(page)).entries, native.out);
      await assertPreview(page, native.out, name);
    });
  }
  await context.close();
});

test("the page opened from the disk works as served", async () => {
  const { context, page, errors } = await openPage("file://" + path.resolve(site, "index.html"));
  assert.equal(await choose(page, [path.join(sample, "figure.ac"), path.join(sample, "textures", "face.png")]), "converted");
  const native = convertNatively(path.join(sample, "figure.ac"));
  assertSameFiles((await downloadZip(page)).entries, native.out);
  assert.deepEqual(errors, []);
  await context.close();
});

test("nothing was fetched from outside the page's own server", () => {
  assert.deepEqual(outside, []);
});
