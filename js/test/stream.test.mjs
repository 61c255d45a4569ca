// The stream classes: pieces of any sizes give the batch bits (the literal
// reference's), peek is update on a clone, clone and save/load continue
// exactly, a state saved by the native library loads here, a non-finite
// sample commits nothing, bad arguments are refused, and no WebAssembly
// memory is left behind by updates, open/dispose cycles or dropped streams.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { load, loadReference, packageDir, random, sameBits, seriesTable } from './support.mjs';

let vantrel;
let reference;
before(async () => {
  vantrel = await load();
  reference = await loadReference();
});

// Parameter sets within the checked ranges, by table name.
const cases = {
  highpass: [[48], [1], [2 ** 31 - 1]],
  super_smoother: [[10], [1], [1000]],
  simple_predictor: [[]],
  griffiths_predictor: [[10, 48, 40, 1], [18, 40, 12, 3], [48, 10, 5, 2], [1, 1, 2, 1], [5, 7, 199, 1]],
  dominant_cycle: [[10, 48, 40], [1, 1, 1], [48, 48, 0], [6, 199, 30], [12, 30, 199]],
  cycle_spectrum: [[10, 48, 40], [1, 1, 1], [5, 12, 3], [6, 199, 30]],
  cycle_dominance: [[10, 48, 40], [1, 1, 1], [48, 48, 0], [6, 199, 30]],
};
const everyCase = Object.entries(cases).flatMap(([name, sets]) => sets.map((values) => ({ name, values })));
// The functions of the table that the cases leave out fail the tests below.
const missingCases = () => vantrel.functions.map((f) => f.name).filter((name) => !cases[name]);
const optionsOf = (name, values) => Object.fromEntries(vantrel.info(name).parameters.map((p, k) => [p.option, values[k]]));
const open = ({ name, values }) => new vantrel[vantrel.info(name).className](optionsOf(name, values));
const label = ({ name, values }) => `${name}(${values})`;

// Feeds a series in random pieces of 1 to `largest` samples, a single number
// now and then; returns the concatenated output rows.
function feed(stream, series, next, largest) {
  const width = stream.width;
  const out = new Float32Array(series.length * width);
  for (let i = 0; i < series.length; ) {
    const piece = Math.min(series.length - i, 1 + Math.floor((next() + 1) / 2 * largest));
    if (piece === 1 && next() < 0) {
      const row = stream.update(series[i]);
      if (width === 1) out[i] = row;
      else out.set(row, i * width);
    } else {
      out.set(stream.update(series.subarray(i, i + piece)), i * width);
    }
    i += piece;
  }
  return out;
}

// A stream's rows for one sample each (peek or update of a number): one
// Float32Array of them.
const rowsOf = (stream, samples, call) => {
  const width = stream.width;
  const out = new Float32Array(samples.length * width);
  samples.forEach((x, i) => {
    const row = stream[call](x);
    if (width === 1) out[i] = row;
    else out.set(row, i * width);
  });
  return out;
};

describe('streams give the batch bits', () => {
  const series = seriesTable().filter((s) => s.values.every(Number.isFinite));

  test('every function of the table has cases here', () => assert.deepEqual(missingCases(), []));

  for (const c of everyCase) {
    test(`${label(c)}: random cuttings, peek, clone, save and load`, () => {
      const next = random(c.values.length * 1000 + c.values.reduce((a, b) => a + (b % 1000), 0));
      for (const { name: what, values } of series) {
        const expected = reference(c.name, values, c.values);
        for (const largest of [1, 7, 1000]) {
          const stream = open(c);
          sameBits(assert, feed(stream, values, next, largest), expected, `${label(c)} on ${what}, pieces up to ${largest}`);
          assert.equal(stream.samples, values.length);
          stream.dispose();
        }
        if (values.length < 2) continue;
        // At a random point: peek at every following sample on the same
        // stream (it changes nothing), update a clone, and save and load.
        const cut = Math.floor(((next() + 1) / 2) * values.length);
        const stream = open(c);
        stream.update(values.subarray(0, cut));
        const copy = stream.clone();
        const state = stream.save();
        const loaded = vantrel.loadStream(state);
        assert.ok(loaded instanceof stream.constructor);
        assert.deepEqual([loaded.samples, loaded.warmup, loaded.parameters], [stream.samples, stream.warmup, stream.parameters]);
        assert.deepEqual(loaded.save(), state, 'a loaded state saves the same bytes');
        const rest = values.subarray(cut);
        const w = stream.width;
        const peeked = rowsOf(stream, rest, 'peek');
        sameBits(assert, peeked.subarray(0, w), expected.subarray(cut * w, (cut + 1) * w), `${label(c)} peek at ${cut}`);
        assert.equal(stream.samples, cut, 'peek committed');
        const continued = stream.update(rest);
        sameBits(assert, continued, expected.subarray(cut * w), `${label(c)} on ${what} after peeking at ${cut}`);
        copy.update(values.subarray(cut, cut + 1)); // the clone goes its own way
        for (let i = cut + 1; i < values.length; ++i) {
          sameBits(assert, rowsOf(copy, [values[i]], 'peek'), rowsOf(copy, [values[i]], 'update'), 'peek');
        }
        stream.dispose(); // the loaded one and the clone do not depend on it
        sameBits(assert, loaded.update(rest), expected.subarray(cut * w), `${label(c)} on ${what} loaded at ${cut}`);
        copy.dispose();
        loaded.dispose();
      }
    });
  }

  test('the native states kept in tests/stream/fixtures load here and save back to the same bytes', () => {
    const fixtures = join(packageDir, '..', 'tests', 'stream', 'fixtures');
    const files = readdirSync(fixtures).filter((f) => f.endsWith('.state'));
    assert.ok(files.length >= 5, `${files.length} fixtures`);
    for (const file of files) {
      const state = new Uint8Array(readFileSync(join(fixtures, file)));
      const [name, ...values] = file.replace(/\.state$/, '').split(/_(?=\d)/);
      const stream = vantrel.loadStream(state);
      assert.equal(stream.constructor.name, vantrel.info(name).className, file);
      assert.deepEqual(Object.values(stream.parameters), values.map(Number), file);
      assert.equal(stream.samples, 700, file);
      assert.deepEqual(stream.save(), state, file);
      assert.ok(stream.update(Float32Array.of(1.5)).every(Number.isFinite), file);
      stream.dispose();
    }
  });

  test('a state saved by the native library continues here', async (t) => {
    const saver = process.env.VANTREL_NATIVE_SAVER;
    if (!saver) {
      t.skip('VANTREL_NATIVE_SAVER is not set (scripts/test.d/75-wasm.sh builds js/test/native/save_states.c)');
      return;
    }
    const dir = mkdtempSync(join(tmpdir(), 'vantrel-native-'));
    try {
      const values = seriesTable()[1].values;
      const cut = 333;
      writeFileSync(join(dir, 'series.f32'), values);
      execFileSync(saver, [join(dir, 'series.f32'), String(cut), dir]);
      for (const info of vantrel.functions) {
        const state = new Uint8Array(readFileSync(join(dir, `${info.name}.state`)));
        const native = new Float32Array(new Uint8Array(readFileSync(join(dir, `${info.name}.out`))).buffer);
        const stream = vantrel[info.className].load(state);
        assert.equal(native.length, (values.length - cut) * stream.width, `${info.name}: the native rows`);
        assert.equal(stream.samples, cut);
        const here = new vantrel[info.className]();
        here.update(values.subarray(0, cut));
        assert.deepEqual(here.save(), state, `${info.name}: this build's state after ${cut} samples`);
        const continued = stream.update(values.subarray(cut));
        sameBits(assert, continued, native, `${info.name}: the native continuation`);
        sameBits(assert, continued, reference(info.name, values, info.parameters.map((p) => p.default)).subarray(cut * stream.width), info.name);
        stream.dispose();
        here.dispose();
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('refusals', () => {
  test('a non-finite sample commits nothing; the following outputs are those of the series without it', () => {
    const values = seriesTable()[0].values;
    for (const c of everyCase) {
      const stream = open(c);
      stream.update(values.subarray(0, 100));
      for (const bad of [NaN, Infinity, -Infinity]) {
        const piece = values.slice(100, 110);
        piece[4] = bad;
        assert.throws(() => stream.update(piece), (e) => e instanceof RangeError && e.index === 4 && /sample 4 is/.test(e.message));
        assert.throws(() => stream.update(bad), RangeError);
        assert.throws(() => stream.peek(bad), RangeError);
        assert.equal(stream.samples, 100);
      }
      sameBits(assert, stream.update(values.subarray(100)), reference(c.name, values, c.values).subarray(100 * stream.width), label(c));
      stream.dispose();
    }
  });

  test('parameters outside the table, bad series, bad states, a disposed stream', () => {
    const { DominantCycle, Highpass, GriffithsPredictor } = vantrel;
    assert.throws(() => new DominantCycle({ lower: 0 }), /lower must lie in 1 to 199, got 0/);
    assert.throws(() => new DominantCycle({ upper: 200 }), /maximum is 199/);
    assert.throws(() => new DominantCycle({ lower: 40, upper: 20 }), /lower \(40\) must not exceed upper \(20\)/);
    assert.throws(() => new GriffithsPredictor({ stepsAhead: 0 }), RangeError);
    assert.throws(() => new Highpass({ period: 0, raw: true }), TypeError);
    assert.throws(() => new Highpass({ period: 1.5 }), TypeError);
    const stream = new Highpass();
    assert.throws(() => stream.update('1'), TypeError);
    assert.throws(() => stream.peek([1]), TypeError);
    assert.equal(stream.samples, 0);
    const state = new DominantCycle().save();
    assert.throws(() => Highpass.load(state), /Highpass.load: the state is of a DominantCycle stream/);
    assert.throws(() => vantrel.loadStream([...state]), TypeError);
    for (const bad of [state.subarray(0, state.length - 1), new Uint8Array(0), new Uint8Array(64)]) {
      assert.throws(() => vantrel.loadStream(bad), /bad state/);
    }
    for (let at = 0; at < state.length; at += 7) {
      const altered = state.slice();
      altered[at] ^= 0x10;
      assert.throws(() => vantrel.loadStream(altered), /bad state/, `byte ${at} altered`);
    }
    stream.dispose();
    stream.dispose();
    assert.ok(stream.disposed);
    for (const use of [() => stream.update(1), () => stream.peek(1), () => stream.clone(), () => stream.save(), () => stream.samples]) {
      assert.throws(use, /the stream was disposed/);
    }
  });
});

describe('memory', () => {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc');
  // Collects garbage until done() or, by default, until the heap stops
  // shrinking: the streams that earlier tests dropped on purpose go first.
  const settle = async (done) => {
    let last = -1;
    done ??= () => last === (last = vantrel.heapInUse());
    for (let round = 0; round < 50 && !done(); ++round) {
      gc();
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };

  test('a million updates and ten thousand open/dispose cycles leave the heap where it started', async () => {
    await settle();
    const input = seriesTable(1000)[1].values;
    const start = vantrel.heapInUse();
    const memory = vantrel.memoryBytes;
    let updates = 0;
    const chosen = everyCase.filter((c) => c.values.length < 3 || c.values[1] - c.values[0] < 100);
    for (const c of chosen) {
      const stream = open(c);
      for (let i = 0; i < Math.ceil(1e6 / chosen.length); ++i, ++updates) stream.update(input[i % 1000]);
      stream.update(input);
      stream.dispose();
    }
    assert.ok(updates >= 1e6, `${updates} updates`);
    let cycles = 0;
    for (let i = 0; i < 10000; ++i, ++cycles) {
      const stream = open(everyCase[i % everyCase.length]);
      stream.update(input.subarray(0, 3));
      if (i % 10 === 0) {
        const copy = stream.clone();
        vantrel.loadStream(copy.save()).dispose();
        copy.dispose();
      }
      stream.dispose();
    }
    assert.equal(cycles, 10000);
    assert.equal(vantrel.heapInUse(), start);
    assert.equal(vantrel.memoryBytes, memory);
  });

  test('streams dropped without dispose are freed once collected', async () => {
    await settle();
    const start = vantrel.heapInUse();
    (() => {
      for (let i = 0; i < 200; ++i) new vantrel.DominantCycle().update([1, 2, 3]);
    })();
    assert.ok(vantrel.heapInUse() > start + 200 * 64, 'the streams took memory');
    await settle(() => vantrel.heapInUse() === start);
    assert.equal(vantrel.heapInUse(), start);
  });
});
