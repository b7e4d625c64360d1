// The timing half of bench/page_vs_native: ROUNDS CONVERTER SITE MODEL...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const [rounds, converter, site, ...models] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-bench-"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://x").pathname;
  const file = path.join(path.resolve(site), name === "/" ? "index.html" : name);
  if (!fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  const type = file.endsWith(".js") ? "text/javascript" : file.endsWith(".css") ? "text/css" : "text/html";
  response.writeHead(200, { "content-type": type }).end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const browser = await chromium.launch({
  executablePath: process.env.VELLUMARK_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run"],
});

for (const model of models) {
  const bytes = fs.statSync(model).size;
  const native = [];
  for (let round = 0; round < Number(rounds); ++round) {
    const out = fs.mkdtempSync(path.join(scratch, "native-"));
    const started = process.hrtime.bigint();
    execFileSync(path.resolve(converter), ["-q", "-d", out, model]);
    native.push(Number(process.hrtime.bigint() - started) / 1e6);
    fs.rmSync(out, { recursive: true });
  }
  const page = { total: [], store: [], convert: [], hand_back: [], show: [] };
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(`http://127.0.0.1:${server.address().port}/`);
  await tab.uncheck("#preview-on");
  for (let round = 0; round < Number(rounds); ++round) {
    await tab.evaluate(() => delete document.getElementById("result").dataset.state);
    const started = Date.now();
    await tab.setInputFiles("#pick-files", [model]);
    await tab.waitForFunction(() => ["converted", "refused", "failed", "crashed"]
      .includes(document.getElementById("result").dataset.state), null, { timeout: 600000 });
    const total = Date.now() - started;
    const state = await tab.evaluate(() => document.getElementById("result").dataset.state);
    if (state !== "converted") {
      throw new Error(`${model}: the page says ${state}: ${await tab.textContent("#error")}`);
    }
    const timings = JSON.parse(await tab.evaluate(() => document.getElementById("result").dataset.timings));
    page.total.push(total);
    for (const step of ["store", "convert", "hand_back"]) {
      page[step].push(timings[step]);
    }
    page.show.push(total - timings.store - timings.convert - timings.hand_back);
  }
  await context.close();
  const m = (values) => median(values).toFixed(0);
  console.log(`${path.basename(model)} (${(bytes / 1e6).toFixed(1)} MB), medians of ${rounds}:`);
  console.log(`  native converter      ${m(native)} ms`);
  console.log(`  page, drop to zip     ${m(page.total)} ms  (${(median(page.total) / median(native)).toFixed(2)}x native)`);
  console.log(`    the conversion      ${m(page.convert)} ms  (${(median(page.convert) / median(native)).toFixed(2)}x native)`);
  console.log(`    module start, files in  ${m(page.store)} ms; files out ${m(page.hand_back)} ms; ` +
    `file read, zip and page ${m(page.show)} ms`);
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
