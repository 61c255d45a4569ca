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
import { readCsv } from '../src/csv.js';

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

// The panels the page draws: one per function of the table it knows.
let PANELS;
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
  const known = new Set(vantrel.functions.map((f) => f.name));
  PANELS = [['cycle', 'dominant_cycle'], ['predictor', 'griffiths_predictor'], ['smoother', 'super_smoother'],
    ['spectrum', 'cycle_spectrum'], ['dominance', 'cycle_dominance']].filter(([, f]) => known.has(f)).map(([id]) => id).sort();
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

const exampleSeries = (column, missing) => readCsv(readFileSync(example, 'utf8'), { column: [column], missing }).values[column];

function checkAgainstNode(found, column, missing, series = exampleSeries(column, missing)) {
  assert.deepEqual(Object.keys(found).sort(), PANELS);
  for (const [id, r] of Object.entries(found)) {
    const output = new Float32Array(Uint32Array.from(r.bits).buffer);
    const info = vantrel.info(r.function);
    const computed = vantrel.compute(r.function, series, r.values);
    sameBits(assert, output, computed instanceof Float32Array ? computed : computed.values, `${id} in the browser against Node`);
    const values = info.parameters.map((p) => r.values[p.option]);
    sameBits(assert, output, reference(r.function, series, values), `${id} in the browser against the reference`);
    assert.equal(output.length, series.length * (computed.width ?? 1));
  }
}

// Runs a panel's command line with the native tool on the example file and
// returns its result columns (the last `width` of each row) as floats, row
// after row; null when the tool has no such subcommand.
function runCommand(line, width) {
  const [program, ...args] = line.match(/'[^']*'|\S+/g).map((word) => word.replace(/^'(.*)'$/, '$1'));
  assert.equal(program, 'vantrel');
  let csv;
  try {
    csv = execFileSync(resolve(process.env.VANTREL_TOOL), args, { cwd: dirname(example), encoding: 'utf8', maxBuffer: 1 << 26, stdio: 'pipe' });
  } catch (error) {
    if (/unknown subcommand/.test(error.stderr)) return null;
    throw error;
  }
  const rows = csv.trim().split('\n').slice(1);
  return Float32Array.from(rows.flatMap((row) => row.split(',').slice(-width)), Number);
}

// The heatmap: the grid the figure was drawn from, read back from the page,
// against the spectrum computed in Node with each sample's powers scaled to
// its strongest here; the figure holds the raster, the legend and the
// dominant cycle's line.
async function checkHeatmap(page, column, missing, series = exampleSeries(column, missing)) {
  const drawn = await page.evaluate(() => {
    const chart = window.vantrelPage.state.charts.spectrum;
    const box = document.querySelector('#spectrum .chart');
    return {
      grid: Array.from(new Uint32Array(chart.picture.grid.buffer)), periods: chart.picture.periods,
      images: box.querySelectorAll('svg image').length,
      legend: box.querySelector('svg')?.textContent ?? '', lines: box.querySelectorAll('svg [aria-label="line"] path').length,
    };
  });
  const values = (await results(page)).cycle.values;
  const spectrum = vantrel.cycleSpectrum(series, values);
  const n = series.length;
  const w = spectrum.width;
  const expected = new Float64Array(n * w).fill(NaN);
  let cells = 0;
  for (let i = 0; i < n; ++i) {
    const row = Array.from(spectrum.values.subarray(i * w, (i + 1) * w));
    const strongest = Math.max(...row.filter((p) => !Number.isNaN(p)));
    if (!(strongest > 0)) continue;
    row.forEach((p, k) => {
      if (Number.isNaN(p)) return;
      expected[k * n + i] = strongest === Infinity ? (p === Infinity ? 1 : 0) : p / strongest;
      cells++;
    });
  }
  const grid = new Float64Array(new Uint32Array(drawn.grid).buffer);
  assert.equal(grid.length, n * w);
  assert.deepEqual(drawn.periods, spectrum.periods);
  let compared = 0;
  for (let j = 0; j < grid.length; ++j) {
    const same = Object.is(grid[j], expected[j]) || (Number.isNaN(grid[j]) && Number.isNaN(expected[j]));
    if (!same) assert.fail(`heatmap cell ${j} (sample ${j % n}, period ${spectrum.periods[Math.floor(j / n)]}): ${grid[j]} in the page, ${expected[j]} in Node`);
    if (!Number.isNaN(grid[j])) compared++;
  }
  assert.equal(compared, cells);
  assert.ok(cells > (n - 100) * w, `${cells} cells drawn`);
  assert.equal(drawn.images, 2, 'the legend\'s ramp and the raster');
  assert.match(drawn.legend, /share of the sample's strongest period/);
  assert.ok(drawn.lines >= 1, 'the dominant cycle\'s line');
}

async function checkCommandLines(t, page, found) {
  if (!process.env.VANTREL_TOOL) {
    t.skip('VANTREL_TOOL is not set (scripts/test.d/75-wasm.sh builds the tool)');
    return;
  }
  let compared = 0;
  for (const [id, r] of Object.entries(found)) {
    const line = await page.$eval(`#${id} code`, (c) => c.textContent);
    const output = new Float32Array(Uint32Array.from(r.bits).buffer);
    const width = vantrel.outputWidth(r.function, r.values);
    const tool = runCommand(line, width);
    if (tool === null) {
      t.diagnostic(`the tool has no subcommand for ${line}`);
      continue;
    }
    sameBits(assert, tool, output, `${line} against the page`);
    compared++;
  }
  assert.ok(compared >= 3, `${compared} command lines run`);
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
  await checkHeatmap(page, 'Close', 'previous');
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
  await checkHeatmap(page, 'Close', 'previous');
  assert.deepEqual(changed.spectrum.values, changed.cycle.values, 'the spectrum does not follow the cycle\'s controls');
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

// Uploads a file made of `text` and waits until the page has drawn it or
// refused it; returns the message shown.
async function feedText(page, name, text) {
  const file = join(profile, name);
  writeFileSync(file, text);
  const counts = () => page.evaluate(() => [Number(document.body.dataset.renders ?? 0), Number(document.body.dataset.failures ?? 0)]);
  const [renders0, failures0] = await counts();
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction((r, f) => Number(document.body.dataset.renders ?? 0) > r || Number(document.body.dataset.failures ?? 0) > f,
    {}, renders0, failures0);
  return page.$eval('#message', (m) => m.textContent);
}

const drawnCharts = (page) => page.evaluate(() => [Object.keys(window.vantrelPage.state.charts).length,
  Object.keys(window.vantrelPage.state.results).length, document.querySelectorAll('#panels canvas, #panels svg').length]);

test('a file the tool refuses is refused with its line and the option that helps, and clears the last file\'s charts', async () => {
  const { page, errors } = await openPage(`${base}/index.html`);
  const refused = [
    ['bad.csv', 'date,close\n2024-01-01,1\n2024-01-02\n', /bad\.csv: line 3: 1 cell, but line 1 has 2/],
    ['hex.csv', 'close\n0x10\n', /hex\.csv: line 2: '0x10' in column 1 \('close'\) is not a number/],
    ['volume.csv', 'Date,Open,Volume\n2024-01-02,1,900\n', /volume\.csv: line 1: no column named close, adj close or value; choose one with --column \(the columns are Date, Open, Volume\)/],
    ['comma.csv', 'Date;Close\n2024-01-02;1234,56\n2024-01-03;1235,5\n', /comma\.csv: line 2: '1234,56' .*--decimal , reads it as 1234\.56/],
    ['dollar.csv', 'Date,Close\n2024-01-02,$12.5\n', /dollar\.csv: line 2: .*currency sign/],
    ['order.csv', 'Date,Close\n2024-01-02,1\n2024-01-04,2\n2024-01-03,3\n', /order\.csv: line 4: '2024-01-03' .*out of time order.*--no-time/],
  ];
  for (const [name, text, message] of refused) {
    await feed(page, example);
    const [charts, results, canvases] = await drawnCharts(page);
    assert.ok(charts >= 3 && results >= 3 && canvases >= 3, `${name}: the example was not drawn`);
    assert.match(await feedText(page, name, text), message);
    assert.equal(await page.$eval('#message', (m) => m.className), 'error');
    assert.deepEqual(await drawnCharts(page), [0, 0, 0], `${name}: the example's charts are still shown`);
    assert.equal(await page.$eval('#cycle code', (c) => c.textContent), '', `${name}: a command line is still shown`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// The example file written otherwise: its Close column in the rows given.
const exampleRows = () => {
  const lines = readFileSync(example, 'utf8').trim().split('\n');
  return lines.slice(1).map((line) => line.split(','));
};

test('a newest-first file is computed oldest first and drawn in time order; decimal commas with the setting', async () => {
  const { page, errors } = await openPage(`${base}/index.html`);
  await feed(page, example);
  const oldestFirst = await results(page);
  const rows = exampleRows();
  const newest = ['Date,Close', ...rows.slice().reverse().map((r) => `${r[0]},${r[4]}`)].join('\n');
  assert.match(await feedText(page, 'newest.csv', newest), /newest first in the file, computed and shown oldest first/);
  const found = await results(page);
  for (const id of PANELS) assert.deepEqual(found[id].bits, oldestFirst[id].bits, `${id}: not the oldest-first bits`);
  const x = await page.evaluate(() => Array.from(window.vantrelPage.state.charts.cycle.data[0]));
  assert.equal(x.length, rows.length);
  assert.ok(x.every((t, i) => i === 0 || t > x[i - 1]), 'the date axis is not ascending');

  // The same prices with decimal commas and thousands points, semicolons.
  const european = ['Date;Close', ...rows.map((r) => `${r[0]};${r[4].replace('.', ',')}`)].join('\n');
  assert.match(await feedText(page, 'european.csv', european), /--decimal , reads it as 40\.99/);
  await choose(page, '#decimal', ',');
  checkAgainstNode(await results(page), 'Close', 'previous');
  assert.equal(await page.$eval('#cycle code', (c) => c.textContent),
    'vantrel dominant-cycle --lower 10 --upper 48 --length 40 --missing previous --decimal , european.csv');
  // Back to decimal points, which this file refuses again.
  const failures = await page.evaluate(() => Number(document.body.dataset.failures ?? 0));
  await page.select('#decimal', '.');
  await page.waitForFunction((n) => Number(document.body.dataset.failures ?? 0) > n, {}, failures);

  // Dates whose order depends on reading them day first or month first.
  const slashes = ['Date,Close', ...rows.slice(0, 12).map((r, i) => `${String(12 - i).padStart(2, '0')}/${String(i + 1).padStart(2, '0')}/2020,${r[4]}`)].join('\n');
  assert.match(await feedText(page, 'slashes.csv', slashes), /slashes\.csv: line 3: .*--time-format day-first or --time-format month-first/);
  await choose(page, '#timeFormat', 'day-first');
  assert.match(await page.$eval('#message', (m) => m.textContent), /^slashes\.csv: 12 rows, column Close$/);
  assert.equal(await page.$eval('#cycle code', (c) => c.textContent),
    'vantrel dominant-cycle --lower 10 --upper 48 --length 40 --missing previous --time-format day-first slashes.csv');
  await choose(page, '#timeFormat', 'month-first');
  assert.match(await page.$eval('#message', (m) => m.textContent), /newest first in the file, computed and shown oldest first/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a long file of symbols: one series per symbol, the symbol chosen on the page', async () => {
  const { page, errors } = await openPage(`${base}/index.html`);
  const rows = exampleRows();
  // Two symbols interleaved: A's prices are the example's Close, B's its Open.
  const long = ['Symbol,Date,Close', ...rows.flatMap((r) => [`A,${r[0]},${r[4]}`, `B,${r[0]},${r[1]}`])].join('\n');
  assert.match(await feedText(page, 'long.csv', long), /symbol A \(2900 of 5800 rows\)/);
  checkAgainstNode(await results(page), 'Close', 'previous');
  assert.deepEqual(await page.$$eval('#symbol option', (o) => o.map((x) => x.value)), ['A', 'B']);
  await choose(page, '#symbol', 'B');
  checkAgainstNode(await results(page), 'Open', 'previous');
  const line = await page.$eval('#cycle code', (c) => c.textContent);
  assert.equal(line, 'vantrel dominant-cycle --lower 10 --upper 48 --length 40 --by Symbol --missing previous long.csv');
  // Without the symbol column the file is one series of both, which the
  // page reads as the tool does (times in order: equal times are).
  await choose(page, '#by', '');
  assert.match(await page.$eval('#message', (m) => m.textContent), /long\.csv: 5800 rows, column Close$/);
  assert.deepEqual(errors, []);
  await page.close();
});
