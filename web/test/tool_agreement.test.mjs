// The page's reader against the tool itself, beyond the shared cases: files
// made at random from the cells price files hold (numbers in several locales'
// marks, missing values, words, hexadecimal, currency, times in every form
// and order, symbols) with random options. The tool and the page must both
// refuse a file, on the same line, or both read it; then the page's series,
// computed per symbol in time order as the page computes them, give the
// tool's output bits row by row.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';
import { before, test } from 'node:test';

import { load, random, sameBits } from '../../js/test/support.mjs';
import { readCsv } from '../src/csv.js';

let vantrel;
before(async () => {
  vantrel = await load();
});

const pick = (next, list) => list[Math.floor(((next() + 1) / 2) * list.length) % list.length];
const chance = (next, p) => (next() + 1) / 2 < p;

const NUMBERS = ['12.5', '-3', '1e3', '.5', '+2', '7', '0', '100.25', '3.4028235e38'];
const ODD = ['1,5', '1.234,5', '"1,234.5"', '1 234', "1'234.5", '', 'NA', 'nan', 'N/A', 'inf', 'abc', '0x1F', '$3', '12,34.5', '1e', '--1'];

function isoDay(day) {
  return new Date(Date.UTC(2024, 0, 1 + day)).toISOString().slice(0, 10);
}
function timeCell(next, form, day) {
  const iso = isoDay(day);
  const [y, m, d] = iso.split('-');
  if (form === 'iso') return iso;
  if (form === 'dots') return `${d}.${m}.${y}`;
  if (form === 'slashes') return `${m}/${d}/${y}`;
  return String(1704067200 + 86400 * day);
}

// One file and its options.
function makeCase(next) {
  const delimiter = pick(next, [',', ';', '\t']);
  const rows = 1 + Math.floor(((next() + 1) / 2) * 8);
  const symbols = chance(next, 0.3) ? ['A', 'B'] : null;
  const timeForm = pick(next, ['iso', 'iso', 'dots', 'slashes', 'unix', null]);
  const order = pick(next, ['up', 'up', 'down', 'shuffled']);
  const names = [...(symbols ? ['Symbol'] : []), ...(timeForm ? [timeForm === 'unix' ? 'Timestamp' : 'Date'] : []), pick(next, ['Close', 'Close', 'value', 'Price']), ...(chance(next, 0.5) ? ['Volume'] : [])];
  const odd = chance(next, 0.5);
  const lines = [];
  if (chance(next, 0.9)) lines.push(names.join(delimiter));
  const days = Array.from({ length: rows }, (_, i) => i);
  if (order === 'down') days.reverse();
  if (order === 'shuffled') days.sort(() => next());
  for (let r = 0; r < rows; ++r) {
    const cells = names.map((name) => {
      if (name === 'Symbol') return symbols[r % 2];
      if (name === 'Date' || name === 'Timestamp') return timeCell(next, timeForm, symbols ? days[Math.floor(r / 2)] ?? r : days[r]);
      const cell = odd && chance(next, 0.25) ? pick(next, ODD) : pick(next, NUMBERS);
      return cell.includes(delimiter) && !cell.startsWith('"') ? `"${cell}"` : cell;
    });
    lines.push(cells.join(delimiter));
  }
  const options = {};
  if (chance(next, 0.2)) options.decimal = ',';
  if (chance(next, 0.2)) options.thousands = pick(next, [',', '.', "'", ' ']);
  if (options.thousands === options.decimal) delete options.thousands;
  if (chance(next, 0.5)) options.missing = pick(next, ['previous', 'propagate', 'raise']);
  if (symbols && chance(next, 0.8)) options.by = 'Symbol';
  if (chance(next, 0.15)) options.column = [names[names.length - 1]];
  if (chance(next, 0.1)) options.noTime = true;
  return { text: `${lines.join('\n')}\n`, options };
}

function toolArguments(options) {
  const args = ['highpass', '--period', '3'];
  if (options.decimal) args.push('--decimal', options.decimal);
  if (options.thousands) args.push('--thousands', options.thousands === ' ' ? 'space' : options.thousands);
  if (options.missing) args.push('--missing', options.missing);
  if (options.by) args.push('--by', options.by);
  if (options.column) args.push('--column', options.column[0]);
  if (options.noTime) args.push('--no-time');
  return args;
}

// The page's computation: each symbol's rows in time order, the results
// written back in the file's row order.
function pageOutputs(table) {
  const values = table.values[table.columns[0]];
  const out = new Float32Array(values.length);
  const groups = new Map();
  values.forEach((_, r) => {
    const key = table.symbols ? table.symbols[r] : '';
    (groups.get(key) ?? groups.set(key, []).get(key)).push(r);
  });
  for (const rows of groups.values()) {
    if (table.order === 'newest-first') rows.reverse();
    const result = vantrel.highpass(Float32Array.from(rows, (r) => values[r]), { period: 3 });
    rows.forEach((r, i) => (out[r] = result[i]));
  }
  return out;
}

test('random price files: the page reads or refuses each as the tool does, with the tool\'s bits', (t) => {
  const tool = process.env.VANTREL_TOOL;
  if (!tool) {
    t.skip('VANTREL_TOOL is not set (scripts/test.d/75-wasm.sh builds the tool)');
    return;
  }
  const next = random(Number(process.env.VANTREL_AGREEMENT_SEED ?? 2026));
  const disagreements = [];
  let refused = 0;
  let read = 0;
  for (let k = 0; k < 1500; ++k) {
    const { text, options } = makeCase(next);
    const run = spawnSync(resolve(tool), toolArguments(options), { input: text, encoding: 'utf8' });
    let table;
    let error;
    try {
      table = readCsv(text, options);
    } catch (e) {
      error = e;
    }
    const where = `${JSON.stringify(text)} ${JSON.stringify(options)}`;
    const toolLine = /<stdin>:(\d+):/.exec(run.stderr)?.[1];
    const line = toolLine === undefined ? null : Number(toolLine);
    if (run.status !== 0) {
      if (!error) disagreements.push(`${where}: the tool refuses it (${run.stderr.trim()}), the page reads it`);
      else if (line !== error.line) disagreements.push(`${where}: the tool refuses line ${line} (${run.stderr.trim()}), the page line ${error.line} (${error.message})`);
      refused++;
      continue;
    }
    if (error) {
      disagreements.push(`${where}: the page refuses it (${error.message}), the tool reads it`);
      continue;
    }
    const lines = run.stdout.split('\n').filter((line) => line !== '');
    const body = table.header ? lines.slice(1) : lines;
    const delimiter = table.delimiter;
    // The tool writes the shortest text that reads back to each float, and
    // inf, -inf and nan.
    const number = (text) => ({ inf: Infinity, '-inf': -Infinity, nan: NaN })[text] ?? Number(text);
    const tool32 = Float32Array.from(body, (line) => number(line.slice(line.lastIndexOf(delimiter) + 1)));
    try {
      sameBits(assert, pageOutputs(table), tool32, where);
    } catch (e) {
      disagreements.push(e.message);
    }
    read++;
  }
  assert.deepEqual(disagreements.slice(0, 10), [], `${disagreements.length} disagreements`);
  assert.ok(refused > 50 && read > 50, `${refused} refused and ${read} read by both`);
  t.diagnostic(`${refused} files refused and ${read} read alike by the tool and the page`);
});
