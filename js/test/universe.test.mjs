// Universes: many symbols' streams updated by one library call per bar. Each
// symbol's outputs are the reference's on that symbol's own prices, whatever
// the other symbols do (absent from bars, new, refused, removed); peek,
// save and load keep every symbol exact; the scalar update survives the
// growth of the module's memory.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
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

// Bars over `symbols` symbols: each symbol takes part in a bar with
// probability `present`, starts at a random bar and walks its own way.
function market(symbols, bars, present, seed) {
  const next = random(seed);
  const start = Array.from({ length: symbols }, () => Math.floor(((next() + 1) / 2) * bars * 0.5));
  const level = Array.from({ length: symbols }, (_, s) => 50 + s);
  const out = [];
  for (let b = 0; b < bars; ++b) {
    const bar = new Map();
    for (let s = 0; s < symbols; ++s) {
      if (b < start[s] || (next() + 1) / 2 > present) continue;
      level[s] = Math.fround(level[s] + next());
      bar.set(`S${s}`, level[s] + Math.sin(b / (5 + s)));
    }
    out.push(bar);
  }
  return out;
}

// Each symbol's prices, in the order the bars gave them.
function perSymbol(bars) {
  const series = new Map();
  for (const bar of bars) for (const [symbol, price] of bar) (series.get(symbol) ?? series.set(symbol, []).get(symbol)).push(price);
  return series;
}

const functions = [
  ['highpass', { period: 20 }],
  ['griffiths_predictor', { lower: 8, upper: 30, length: 12, stepsAhead: 2 }],
  ['dominant_cycle', { lower: 10, upper: 48, length: 20 }],
];

describe('a universe gives every symbol its own stream', () => {
  for (const [name, options] of functions) {
    test(`${name}: per symbol the reference on its own prices, as a Map, an object or two arrays`, () => {
      const bars = market(40, 300, 0.7, name.length);
      const universe = new vantrel.Universe(name, options);
      const got = new Map();
      bars.forEach((bar, b) => {
        let entries;
        if (b % 3 === 2) {
          const symbols = [...bar.keys()];
          const outputs = universe.updateArrays(symbols, [...bar.values()]);
          assert.ok(outputs instanceof Float32Array);
          entries = symbols.map((symbol, i) => [symbol, outputs[i]]);
        } else {
          const asObject = b % 3 === 1;
          const results = universe.update(asObject ? Object.fromEntries(bar) : bar);
          assert.equal(results instanceof Map, !asObject);
          entries = asObject ? Object.entries(results) : [...results];
        }
        assert.deepEqual(entries.map(([k]) => k), [...bar.keys()], 'results keyed as the bar');
        for (const [symbol, value] of entries) (got.get(symbol) ?? got.set(symbol, []).get(symbol)).push(value);
      });
      const series = perSymbol(bars);
      assert.equal(universe.size, series.size);
      assert.deepEqual(new Set(universe.symbols), new Set(series.keys()));
      const info = vantrel.info(name);
      const values = info.parameters.map((p) => options[p.option]);
      let compared = 0;
      for (const [symbol, prices] of series) {
        const input = Float32Array.from(prices);
        sameBits(assert, Float32Array.from(got.get(symbol)), reference(name, input, values), `${name} ${symbol}`);
        assert.equal(universe.samples(symbol), prices.length);
        compared += prices.length;
      }
      assert.ok(compared > 5000, `${compared} outputs compared`);
      universe.dispose();
    });
  }

  test('a refused price: that symbol stays as it was, the others take theirs, then the error names it', () => {
    const universe = new vantrel.Universe('highpass', { period: 10 });
    const a = seriesTable(60)[0].values;
    const b = seriesTable(63)[1].values;
    const gotA = [];
    const gotB = [];
    let j = 0;
    for (let i = 0; i < 30; ++i, ++j) {
      const r = universe.update({ A: a[i], B: b[j] });
      gotA.push(r.A);
      gotB.push(r.B);
    }
    for (const bad of [NaN, Infinity, -Infinity]) {
      assert.throws(() => universe.update({ A: bad, B: b[j], C: NaN, D: 5 }), (e) => {
        assert.ok(e instanceof RangeError);
        assert.match(e.message, new RegExp(`refused the price of A \\(${bad}\\), C \\(NaN\\).*every other symbol took its price`));
        assert.deepEqual(e.symbols, ['A', 'C']);
        assert.deepEqual(Object.keys(e.results), ['B', 'D']);
        gotB.push(e.results.B);
        return true;
      });
      ++j;
      assert.equal(universe.samples('A'), 30);
      assert.ok(!universe.has('C'), 'a new symbol whose first price was refused has no stream');
      assert.equal(universe.samples('D'), 1);
      universe.remove('D');
    }
    for (let i = 30; i < 60; ++i, ++j) {
      const r = universe.update(new Map([['A', a[i]], ['B', b[j]]]));
      gotA.push(r.get('A'));
      gotB.push(r.get('B'));
    }
    sameBits(assert, Float32Array.from(gotA), reference('highpass', a, [10]), 'A, refused three times');
    sameBits(assert, Float32Array.from(gotB), reference('highpass', b, [10]), 'B, beside the refusals');
    assert.throws(() => universe.update({ A: '1' }), /the price of A is not a number/);
    assert.throws(() => universe.update([1, 2]), /a bar is a Map or an object/);
    assert.throws(() => universe.update(new Map([[1, 2]])), /a symbol is a string/);
    assert.throws(() => universe.update({ A: 1, B: 2, E: null }), /the price of E is not a number/);
    assert.throws(() => universe.updateArrays(['A', 'B', 'A'], [1, 2, 3]), /A is given twice/);
    assert.throws(() => universe.updateArrays(['A', 'B'], [1]), /prices must be an array as long as symbols \(2\)/);
    assert.throws(() => universe.updateArrays(['A', 'B'], [1, NaN]), (e) => /refused the price of B \(NaN\)/.test(e.message) &&
      e.results instanceof Float32Array && Number.isNaN(e.results[1]) && !Number.isNaN(e.results[0]));
    assert.deepEqual([universe.samples('A'), universe.has('E')], [61, false], 'a bar refused for its types commits nothing; A took the last one');
    universe.dispose();
  });

  test('peek commits nothing and gives what update gives, new symbols included', () => {
    const universe = new vantrel.Universe('dominant_cycle');
    const bars = market(10, 120, 0.9, 3);
    for (const bar of bars.slice(0, 100)) universe.update(bar);
    const symbols = universe.symbols;
    for (const bar of bars.slice(100)) {
      bar.set('NEW', 100);
      const peeked = universe.peek(bar);
      assert.deepEqual(universe.symbols, symbols, 'peek opened a stream');
      const updated = universe.update(bar);
      sameBits(assert, Float32Array.from(peeked.values()), Float32Array.from(updated.values()), 'peek against update');
      universe.remove('NEW');
    }
    universe.dispose();
  });
});

test('bars of the same symbols reach the same streams across removals, refusals and other universes', () => {
  const input = seriesTable(120)[1].values;
  const symbols = ['X', 'Y', 'Z'];
  const one = new vantrel.Universe('highpass', { period: 8 });
  const other = new vantrel.Universe('highpass', { period: 8 });
  const got = { X: [], Y: [], Z: [], other: [] };
  for (let i = 0; i < 120; ++i) {
    const prices = [input[i], input[(i + 40) % 120], input[(i + 80) % 120]];
    if (i === 55) one.remove('Y'); // Y starts afresh on its next price
    // A bar refused whole commits nothing.
    if (i === 70) assert.throws(() => one.updateArrays(symbols, [NaN, Infinity, NaN]), /X \(NaN\), Y \(Infinity\), Z \(NaN\)/);
    const out = i % 2 ? one.updateArrays(symbols, prices) : Float32Array.from(one.update(new Map(symbols.map((s, k) => [s, prices[k]]))).values());
    symbols.forEach((s, k) => got[s].push(out[k]));
    // Now and then another universe between two bars of this one.
    // of the same symbols.
    if (i % 10 === 9) got.other.push(other.updateArrays(symbols, [prices[1], prices[2], prices[0]])[0]);
  }
  const series = (offset, from = 0) => Float32Array.from({ length: 120 - from }, (_, i) => input[(i + from + offset) % 120]);
  assert.deepEqual(symbols.map((s) => one.samples(s)), [120, 65, 120]);
  sameBits(assert, Float32Array.from(got.X), reference('highpass', series(0), [8]), 'X');
  sameBits(assert, Float32Array.from(got.Y.slice(55)), reference('highpass', series(40, 55), [8]), 'Y after its removal');
  sameBits(assert, Float32Array.from(got.Z), reference('highpass', series(80), [8]), 'Z');
  sameBits(assert, Float32Array.from(got.other), reference('highpass', series(40).filter((_, i) => i % 10 === 9), [8]), 'the other universe');
  one.dispose();
  other.dispose();
});

describe('saving a universe', () => {
  test('save and load continue every symbol exactly; a loaded universe saves the same bytes', () => {
    const bars = market(25, 240, 0.8, 9);
    const whole = new vantrel.Universe('griffiths_predictor');
    const expected = bars.map((bar) => whole.update(bar));
    const first = new vantrel.Universe('griffiths_predictor');
    for (const bar of bars.slice(0, 120)) first.update(bar);
    const state = first.save();
    first.dispose();
    const loaded = vantrel.Universe.load(state);
    assert.deepEqual(loaded.parameters, new vantrel.GriffithsPredictor().parameters);
    assert.deepEqual(loaded.save(), state);
    let compared = 0;
    bars.slice(120).forEach((bar, k) => {
      const got = loaded.update(bar);
      sameBits(assert, Float32Array.from(got.values()), Float32Array.from(expected[120 + k].values()), `bar ${120 + k}`);
      compared += got.size;
    });
    assert.ok(compared > 1000, `${compared}`);
    loaded.dispose();
    whole.dispose();
  });

  test('the Python package\'s format: its save of the same bars is these bytes, and loads and continues here', () => {
    // Saved by the Python package: Universe('highpass', period=30), then the
    // two bars below, then save().
    const python = new Uint8Array(readFileSync(join(packageDir, 'test', 'fixtures', 'python_universe.bin')));
    const bars = [{ 'BRK.B': 101.5, 'Münchener Rück': 202.25 }, { 'BRK.B': 102.0, 'Münchener Rück': 203.0, 'X"\\\n': 7.0 }];
    const here = new vantrel.Universe('highpass', { period: 30 });
    for (const bar of bars) here.update(bar);
    assert.deepEqual(here.save(), python);
    const loaded = vantrel.Universe.load(python);
    assert.deepEqual(loaded.symbols, ['BRK.B', 'Münchener Rück', 'X"\\\n']);
    assert.deepEqual(loaded.save(), python);
    const next = { 'BRK.B': 103.25, 'Münchener Rück': 201.5, 'X"\\\n': 8 };
    assert.deepEqual(loaded.update(next), here.update(next));
    here.dispose();
    loaded.dispose();
  });

  test('damaged, truncated or foreign data is refused and leaks nothing', () => {
    const universe = new vantrel.Universe('highpass', { period: 30 });
    universe.update({ 'BRK.B': 1, 'Münchener Rück': 2 });
    const state = universe.save();
    universe.dispose();
    const stream = new vantrel.Highpass();
    const foreign = stream.save();
    stream.dispose();
    const before = vantrel.heapInUse();
    const bad = [state.subarray(0, 3), state.subarray(0, state.length - 1), new Uint8Array(0), Uint8Array.of(...state, 0), foreign];
    for (let at = 0; at < state.length; at += 3) {
      const altered = state.slice();
      altered[at] ^= 0x04;
      bad.push(altered);
    }
    let refused = 0;
    for (const data of bad) {
      assert.throws(() => vantrel.Universe.load(data), (e) => /Universe.load: /.test(e.message));
      refused++;
    }
    assert.equal(refused, bad.length);
    assert.throws(() => vantrel.Universe.load([1, 2]), TypeError);
    const copy = vantrel.Universe.load(state);
    assert.deepEqual(copy.symbols, ['BRK.B', 'Münchener Rück']);
    copy.dispose();
    assert.equal(vantrel.heapInUse(), before);
  });
});

describe('universe arguments and memory', () => {
  test('options are checked by the table; only one-value functions; disposed universes refuse', () => {
    assert.throws(() => new vantrel.Universe('highpass', { period: 0 }), RangeError);
    assert.throws(() => new vantrel.Universe('highpass', { period: 10, raw: true }), TypeError);
    assert.throws(() => new vantrel.Universe('bandpass'), /no function named bandpass/);
    for (const info of vantrel.functions) {
      if (vantrel.outputWidth(info.name) === 1) new vantrel.Universe(info.name).dispose();
      else assert.throws(() => new vantrel.Universe(info.name), /gives rows/);
    }
    const universe = new vantrel.Universe('super_smoother');
    universe.update({ X: 1 });
    assert.equal(universe.remove('X'), true);
    assert.equal(universe.remove('X'), false);
    universe.dispose();
    assert.ok(universe.disposed);
    assert.throws(() => universe.update({ X: 1 }), /disposed/);
    assert.throws(() => universe.save(), /disposed/);
  });

  test('updates, removals and disposal leave the heap where it started', () => {
    // The bar buffer, shared by every universe, is kept once made.
    const wide = new vantrel.Universe('highpass');
    wide.update(new Map(Array.from({ length: 3000 }, (_, i) => [`W${i}`, i])));
    wide.dispose();
    const start = vantrel.heapInUse();
    const universe = new vantrel.Universe('dominant_cycle', { lower: 10, upper: 20, length: 10 });
    const bars = market(200, 50, 0.9, 4);
    for (const bar of bars) universe.update(bar);
    for (const symbol of universe.symbols.slice(0, 100)) universe.remove(symbol);
    for (const bar of bars) universe.peek(bar);
    universe.dispose();
    assert.equal(vantrel.heapInUse(), start);
  });
});

test('universes dropped without dispose have their streams closed once collected', async () => {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc');
  const settle = async (done) => {
    for (let round = 0; round < 50 && !done(); ++round) {
      gc();
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  let last = -1;
  await settle(() => last === (last = vantrel.heapInUse()));
  const start = vantrel.heapInUse();
  (() => {
    for (let i = 0; i < 50; ++i) new vantrel.Universe('dominant_cycle').update(new Map(Array.from({ length: 20 }, (_, k) => [`S${k}`, k])));
  })();
  assert.ok(vantrel.heapInUse() > start + 50 * 20 * 64, 'the streams took memory');
  await settle(() => vantrel.heapInUse() === start);
  assert.equal(vantrel.heapInUse(), start);
});

test('a scalar update gives the right bits after the module\'s memory grew under it', () => {
  const input = seriesTable(400)[0].values;
  const stream = new vantrel.DominantCycle();
  const out = new Float32Array(input.length);
  const memory = vantrel.memoryBytes;
  for (let i = 0; i < input.length; ++i) {
    out[i] = stream.update(input[i]);
    // A batch call over a long series in the middle grows the memory, which
    // detaches every view of the old buffer.
    if (i === 200) vantrel.highpass(new Float32Array(8 << 20));
  }
  assert.ok(vantrel.memoryBytes > memory, 'the memory did not grow');
  sameBits(assert, out, reference('dominant_cycle', input, [10, 48, 40]), 'across the growth');
  assert.equal(stream.peek(input[0]), (() => { const c = stream.clone(); const v = c.update(input[0]); c.dispose(); return v; })());
  stream.dispose();
});
