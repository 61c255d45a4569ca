// The CSV rules as the tool's tests hold them: every case of the shared
// table (tests/data/csv_cases.json) read by the page's reader decides as the
// tool does: header, time order, time and symbol columns, the chosen
// columns and their values bit for bit, or the error with its line and the
// options it names.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { CsvError, readCsv } from '../src/csv.js';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const cases = JSON.parse(readFileSync(join(web, '..', 'tests', 'data', 'csv_cases.json'), 'utf8'));

// The tool's options (long names without dashes) as the reader takes them.
const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
const optionsOf = (options) => Object.fromEntries(Object.entries(options).map(([k, v]) => [camel(k), v]));
const bits = (x) => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, x);
  return Number.isNaN(x) ? 'NaN' : view.getUint32(0).toString(16);
};

test(`every case of the shared CSV table (${cases.length}) decides as the tool does`, () => {
  assert.ok(cases.length >= 50, `${cases.length} cases`);
  const failures = [];
  let errors = 0;
  let values = 0;
  for (const c of cases) {
    const where = `${c.name}: ${JSON.stringify(c.text).slice(0, 80)} ${JSON.stringify(c.options)}`;
    let got;
    let thrown;
    try {
      got = readCsv(c.text, optionsOf(c.options));
    } catch (error) {
      thrown = error;
    }
    const expect = c.expect;
    if (expect.error) {
      if (!thrown) {
        failures.push(`${where}: read, but the tool refuses it (${expect.error.mentions.join(', ')})`);
        continue;
      }
      if (!(thrown instanceof CsvError)) {
        failures.push(`${where}: ${thrown.stack}`);
        continue;
      }
      if (thrown.line !== expect.error.line) failures.push(`${where}: error on line ${thrown.line}, the tool's on ${expect.error.line}: ${thrown.message}`);
      for (const text of expect.error.mentions) {
        if (!thrown.message.includes(text)) failures.push(`${where}: the error does not name ${text}: ${thrown.message}`);
      }
      errors++;
      continue;
    }
    if (thrown) {
      failures.push(`${where}: refused (${thrown.message}), the tool reads it`);
      continue;
    }
    const seen = { header: got.header, order: got.order, time: got.time, by: got.by, columns: got.columns };
    const wanted = { header: expect.header, order: expect.order, time: expect.time, by: expect.by, columns: expect.columns };
    try {
      assert.deepEqual(seen, wanted);
      assert.deepEqual(Object.keys(got.values), Object.keys(expect.values));
      for (const [column, list] of Object.entries(expect.values)) {
        assert.deepEqual(Array.from(got.values[column], bits), list.map((x) => bits(x === 'NaN' ? NaN : Math.fround(x))), column);
        values += list.length;
      }
      if (expect.symbols) assert.deepEqual(got.symbols, expect.symbols);
      else assert.equal(got.symbols, null);
      for (const text of expect.warnings ?? []) assert.ok(got.warnings.some((w) => w.includes(text)), `no warning names ${text}: ${got.warnings}`);
      if (!expect.warnings) assert.deepEqual(got.warnings, []);
    } catch (error) {
      failures.push(`${where}: ${error.message}`);
    }
  }
  assert.deepEqual(failures, []);
  assert.ok(errors > 10 && values > 50, `${errors} errors and ${values} values compared`);
});
