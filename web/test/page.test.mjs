// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. It loads the page from a web server and from file://,
// feeds it the example file, and checks the computed bits against the
// package in Node and the literal reference; a changed parameter must
// change the chart; a screenshot is saved for the README.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, relative, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';

import { load, loadReference, sameBits } from '../../js/test/support.mjs';
import { parseCsv } from '../src/csv.js';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const example = join(web, '..', 'examples', 'data', 'prices.csv');
const screenshot = process.env.VANTREL_SCREENSHOT ?? join(web, 'build', 'web_page.png');
const chromium = process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium';

// A static server of web/ and nothing outside it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.csv': 'text/csv' };
const server = createServer((request, response) => {
  const path = normalize(join(web, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
  const inside = relative(web, path);
  if (inside.startsWith('..') || inside.split(sep).includes('node_modules')) return response.writeHead(403).end();
  try {
    const body = readFileSync(statSync(path).isDirectory() ? join(path, 'index.html') : path);
    response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' }).end(body);
  } catch {
    response.writeHead(404).end();
  }
});

let browser;
let base;
let profile;
let vantrel;
let reference;
before(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), 'vantrel-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: false, // the flags below say --headless themselves
    userDataDir: profile,
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ],
  });
  vantrel = await load();
  reference = await loadReference();
});
after(async () => {
  await browser?.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
});

async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 1000 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return { page, errors };
}

async function renders(page) {
  return Number(await page.evaluate(() => document.body.dataset.renders ?? 0));
}

async function feed(page, file) {
  const before = await renders(page);
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction((n) => Number(document.body.dataset.renders ?? 0) > n, {}, before);
}

// The page's results: per panel its function, parameters and output bits.
const results = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      Object.entries(window.vantrelPage.state.results).map(([id, r]) => [
        id, { function: r.function, values: r.values, bits: Array.from(new Uint32Array(r.output.buffer)) },
      ])));

function checkAgainstNode(found, column, missing) {
  const series = parseCsv(readFileSync(example, 'utf8')).column(column, missing);
  assert.deepEqual(Object.keys(found).sort(), ['cycle', 'predictor', 'smoother']);
  for (const [id, r] of Object.entries(found)) {
    const output = new Float32Array(Uint32Array.from(r.bits).buffer);
    const info = vantrel.info(r.function);
    sameBits(assert, output, vantrel.compute(r.function, series, r.values), `${id} in the browser against Node`);
    const values = info.parameters.map((p) => r.values[p.option]);
    sameBits(assert, output, reference(r.function, series, values), `${id} in the browser against the reference`);
    assert.equal(output.length, series.length);
  }
}

// Runs a panel's command line with the native tool on the example file and
// returns its result column as floats.
function runCommand(line) {
  const [program, ...args] = line.match(/'[^']*'|\S+/g).map((word) => word.replace(/^'(.*)'$/, '$1'));
  assert.equal(program, 'vantrel');
  const csv = execFileSync(resolve(process.env.VANTREL_TOOL), args, { cwd: dirname(example), encoding: 'utf8', maxBuffer: 1 << 26 });
  const rows = csv.trim().split('\n').slice(1);
  return Float32Array.from(rows, (row) => Number(row.slice(row.lastIndexOf(',') + 1)));
}

async function checkCommandLines(t, page, found) {
  if (!process.env.VANTREL_TOOL) {
    t.skip('VANTREL_TOOL is not set (scripts/test.d/75-wasm.sh builds the tool)');
    return;
  }
  for (const [id, r] of Object.entries(found)) {
    const line = await page.$eval(`#${id} code`, (c) => c.textContent);
    sameBits(assert, runCommand(line), new Float32Array(Uint32Array.from(r.bits).buffer), `${line} against the page`);
  }
}

async function choose(page, select, value) {
  const before = await renders(page);
  await page.select(select, value);
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {}, before);
}

test('served over HTTP: the example file gives the bits of Node and of the command lines shown; a parameter change redraws the chart', async (t) => {
  const { page, errors } = await openPage(`${base}/index.html`);
  const readyAt = await page.evaluate(() => window.vantrelPage.readyAt);
  t.diagnostic(`page ready ${readyAt.toFixed(0)} ms after navigation start`);

  await feed(page, example);
  const found = await results(page);
  checkAgainstNode(found, 'Close', 'previous');
  assert.equal(await page.$eval('#cycle code', (c) => c.textContent),
    'vantrel dominant-cycle --lower 10 --upper 48 --length 40 --missing previous prices.csv');
  await checkCommandLines(t, page, found);

  // The link copies the line shown.
  await browser.defaultBrowserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.bringToFront();
  await page.click('#cycle a.copy');
  await page.waitForFunction(() => document.querySelector('#cycle a.copy').textContent !== 'copy the command line');
  assert.equal(await page.$eval('#cycle a.copy', (a) => a.textContent), 'copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
    await page.$eval('#cycle code', (c) => c.textContent));

  // The shipped example through its button: the same file, the same bits.
  const rendered = await renders(page);
  await page.click('#example');
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {}, rendered);
  assert.deepEqual(await results(page), found);

  // The README's picture, at the table's defaults.
  writeFileSync(screenshot, await page.screenshot({ fullPage: true }));
  assert.deepEqual([...readFileSync(screenshot).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);

  // length 40 -> 20 in the dominant cycle's controls.
  const chartBefore = await page.evaluate(() => Array.from(window.vantrelPage.state.charts.cycle.data[1]));
  const before = await renders(page);
  await page.$eval('#cycle input[name="length"]', (input) => {
    input.value = '20';
    input.dispatchEvent(new Event('change'));
  });
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {}, before);
  const changed = await results(page);
  assert.equal(changed.cycle.values.length, 20);
  checkAgainstNode(changed, 'Close', 'previous');
  const chartAfter = await page.evaluate(() => Array.from(window.vantrelPage.state.charts.cycle.data[1]));
  assert.notDeepEqual(chartAfter, chartBefore, 'the chart kept its old data');
  sameBits(assert, Float32Array.from(chartAfter), new Float32Array(Uint32Array.from(changed.cycle.bits).buffer), 'chart data');
  assert.equal(await page.$eval('#cycle code', (c) => c.textContent),
    'vantrel dominant-cycle --lower 10 --upper 48 --length 20 --missing previous prices.csv');
  assert.deepEqual(changed.smoother, found.smoother, 'another panel changed');


  // A value outside the table's range is refused and computes nothing.
  const kept = await renders(page);
  await page.$eval('#cycle input[name="length"]', (input) => {
    input.value = '250';
    input.dispatchEvent(new Event('change'));
  });
  assert.equal(await renders(page), kept);
  assert.equal(await page.$eval('#cycle input[name="length"]', (i) => i.validationMessage), 'length: 0 to 199');


  // Missing values passed on as NaN, then refused; another column.
  await choose(page, '#missing', 'propagate');
  const propagated = await results(page);
  checkAgainstNode(propagated, 'Close', 'propagate');
  assert.ok(propagated.smoother.bits.some((b) => (b & 0x7f800000) === 0x7f800000 && (b & 0x7fffff)), 'no NaN passed on');
  assert.match(await page.$eval('#smoother code', (c) => c.textContent), /--missing propagate prices\.csv$/);
  const kept2 = await renders(page);
  await page.select('#missing', 'raise');
  await page.waitForFunction(() => document.querySelector('#message').className === 'error');
  assert.match(await page.$eval('#message', (m) => m.textContent), /prices\.csv: line 414: column 5 \('Close'\) is empty, a missing value/);
  assert.equal(await renders(page), kept2);
  await choose(page, '#missing', 'previous');
  await choose(page, '#column', 'Adj Close');
  const adjusted = await results(page);
  checkAgainstNode(adjusted, 'Adj Close', 'previous');
  await checkCommandLines(t, page, adjusted);
  assert.equal(await page.$eval('#predictor code', (c) => c.textContent),
    "vantrel griffiths-predictor --lower 10 --upper 48 --length 40 --steps-ahead 1 --column 'Adj Close' --missing previous prices.csv");
  assert.deepEqual(errors, []);
  await page.close();
});

test('opened from file://: the same bits', async () => {
  const { page, errors } = await openPage(pathToFileURL(join(web, 'index.html')).href);
  await feed(page, example);
  checkAgainstNode(await results(page), 'Close', 'previous');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a file that is not a table is refused with its line', async () => {
  const { page } = await openPage(`${base}/index.html`);
  const bad = join(profile, 'bad.csv');
  writeFileSync(bad, 'date,close\n2024-01-01,1\n2024-01-02\n');
  await (await page.$('#file')).uploadFile(bad);
  await page.waitForFunction(() => document.querySelector('#message').className === 'error');
  assert.match(await page.$eval('#message', (m) => m.textContent), /bad\.csv: line 3: 1 cells where the first row has 2/);
  await page.close();
});
