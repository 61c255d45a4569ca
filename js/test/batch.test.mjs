// The batch functions through the package against the literal reference,
// both compiled to WebAssembly with the same flags: the same bits over a
// table of series and parameters, the table's defaults and limits, and the
// errors for everything outside them.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import { load, loadReference, packageDir, sameBits, seriesTable } from './support.mjs';

let vantrel;
let reference;
before(async () => {
  vantrel = await load();
  reference = await loadReference();
});

// Parameter sets in the table's order; raw sets use the batch function's own
// range, outside the checked one, where it has a documented fallback.
const cases = {
  highpass: [[48], [1], [2], [10], [199], [100000], { raw: [0] }, { raw: [-5] }],
  super_smoother: [[10], [1], [2], [48], [199], { raw: [0] }, { raw: [-3] }],
  simple_predictor: [[]],
  griffiths_predictor: [[10, 48, 40, 1], [18, 40, 40, 1], [10, 48, 2, 1], { raw: [10, 48, 1, 1] }, { raw: [10, 48, 0, 1] }, [10, 48, 199, 3],
    [5, 60, 20, 7], [3, 3, 2, 1], { raw: [0, 48, 40, 1] }, { raw: [10, 48, 40, 0] }, { raw: [-4, -9, 10, 2] }],
  dominant_cycle: [[10, 48, 40], [10, 48, 0], [10, 48, 1], [1, 1, 1], [48, 48, 40], [12, 30, 199], [6, 199, 199],
    [1, 199, 5], { raw: [50, 10, 40] }, { raw: [0, 0, 5] }, { raw: [0, 20, 10] }],
  cycle_spectrum: [[10, 48, 40], [10, 48, 0], [1, 1, 1], [12, 30, 199], [1, 199, 5], { raw: [50, 10, 40] }, { raw: [0, 20, 10] }],
  cycle_dominance: [[10, 48, 40], [10, 48, 0], [1, 1, 1], [12, 30, 199], [1, 199, 5], { raw: [50, 10, 40] }, { raw: [0, 20, 10] }],
};
// A batch result's floats: the array itself, or the rows of a wider one.
const floats = (out) => (out instanceof Float32Array ? out : out.values);
// The widest scans cost the direct reference most: a shorter series there.
const longest = (name, values) => (name !== 'highpass' && values.length === 3 && values[1] - values[0] > 100 && values[2] > 100 ? 200 : Infinity);

describe('batch functions give the reference bits', () => {
  const series = seriesTable();
  test('every function of the table has cases here', () => {
    assert.deepEqual(vantrel.functions.map((f) => f.name).filter((name) => !cases[name]), []);
  });
  for (const [name, sets] of Object.entries(cases)) {
    test(name, () => {
      const info = vantrel.info(name);
      let compared = 0;
      for (const set of sets) {
        const raw = !Array.isArray(set);
        const values = raw ? set.raw : set;
        const options = Object.fromEntries(info.parameters.map((p, k) => [p.option, values[k]]));
        if (raw) options.raw = true;
        for (const { name: what, values: full } of series) {
          const input = full.subarray(0, longest(name, values));
          const expected = reference(name, input, values);
          sameBits(assert, floats(vantrel[info.method](input, options)), expected, `${name}(${values}) on ${what}`);
          compared += input.length;
        }
      }
      assert.ok(compared > 1000 * sets.length, `compared ${compared} outputs`);
    });
  }

  test('non-finite samples: the library passes them through as the reference does', () => {
    const input = seriesTable()[0].values.slice();
    input[100] = NaN;
    input[200] = Infinity;
    input[300] = -Infinity;
    for (const info of vantrel.functions) {
      const values = info.parameters.map((p) => p.default);
      const out = floats(vantrel[info.method](input));
      sameBits(assert, out, reference(info.name, input, values), `${info.name} with NaN and infinities`);
      assert.ok(out.slice(300).some((x) => !Number.isFinite(x)) || info.name === 'dominant_cycle', info.name);
    }
  });

  test('no options means the table defaults; arrays, typed arrays and iterables give the same bits', () => {
    const input = seriesTable()[1].values;
    for (const info of vantrel.functions) {
      const values = info.parameters.map((p) => p.default);
      const expected = reference(info.name, input, values);
      sameBits(assert, floats(vantrel[info.method](input)), expected, `${info.name}()`);
      sameBits(assert, floats(vantrel[info.method](Array.from(input))), expected, `${info.name}(Array)`);
      sameBits(assert, floats(vantrel[info.method](Float64Array.from(input))), expected, `${info.name}(Float64Array)`);
      sameBits(assert, floats(vantrel.compute(info.name, new Set(input).size === input.length ? new Set(input) : input)), expected, `${info.name}(iterable)`);
    }
  });
});

describe('the function table', () => {
  test('the functions, the names the tool and the classes use', () => {
    assert.deepEqual(
      vantrel.functions.map((f) => [f.name, f.method, f.command, f.className, f.batchName]),
      [
        ['highpass', 'highpass', 'highpass', 'Highpass', 'Highpass'],
        ['super_smoother', 'superSmoother', 'super-smoother', 'SuperSmoother', 'SuperSmoother'],
        ['simple_predictor', 'simplePredictor', 'simple-predictor', 'SimplePredictor', 'SimplePredictor'],
        ['griffiths_predictor', 'griffithsPredictor', 'griffiths-predictor', 'GriffithsPredictor', 'GriffithsPredictor'],
        ['dominant_cycle', 'dominantCycle', 'dominant-cycle', 'DominantCycle', 'GriffithsDominantCycle'],
        ['cycle_spectrum', 'cycleSpectrum', 'cycle-spectrum', 'CycleSpectrum', null],
        ['cycle_dominance', 'cycleDominance', 'cycle-dominance', 'CycleDominance', null],
      ],
    );
    const cycle = vantrel.info('dominant_cycle');
    assert.deepEqual(cycle.ordered, [0, 1]);
    assert.equal(cycle.scale, 'period');
    assert.deepEqual(cycle.parameters.map((p) => [p.option, p.minimum, p.maximum]),
      [['lower', 1, 199], ['upper', 1, 199], ['length', 0, 199]]);
  });

  test('the TypeScript declarations name every function, class and option of the table', async () => {
    const declarations = await readFile(join(packageDir, 'vantrel.d.ts'), 'utf8');
    for (const info of vantrel.functions) {
      assert.match(declarations, new RegExp(`\\b${info.method}\\(`), info.method);
      assert.match(declarations, new RegExp(`\\b${info.className}\\b`), info.className);
      for (const p of info.parameters) assert.match(declarations, new RegExp(`\\b${p.option}\\?:`), p.option);
    }
  });

  test('the module imports no JavaScript function but the memory-growth notice', async () => {
    const module = await WebAssembly.compile(await readFile(join(packageDir, 'dist', 'vantrel.wasm')));
    assert.deepEqual(WebAssembly.Module.imports(module),
      [{ module: 'env', name: 'emscripten_notify_memory_growth', kind: 'function' }]);
    const exports = WebAssembly.Module.exports(module).map((x) => x.name);
    for (const info of vantrel.functions) assert.ok(info.batchName === null || exports.includes(info.batchName), info.batchName);
    assert.ok(exports.includes('vantrel_run'));
  });
});

describe('rows wider than one value', () => {
  test('the spectrum: its periods, column names and width from the table, one row per sample', () => {
    const input = seriesTable()[1].values;
    const spectrum = vantrel.cycleSpectrum(input, { lower: 10, upper: 48 });
    const periods = Array.from({ length: 39 }, (_, k) => 10 + k);
    assert.deepEqual(spectrum.periods, periods);
    assert.deepEqual(spectrum.names, periods.map((p) => `power_${p}`));
    assert.equal(spectrum.width, 39);
    assert.equal(spectrum.values.length, input.length * 39);
    assert.equal(vantrel.outputWidth('cycle_spectrum', { lower: 12, upper: 20 }), 9);
    assert.equal(vantrel.outputWidth('cycle_dominance'), 1);
    const info = vantrel.info('cycle_spectrum');
    assert.deepEqual([info.scale, info.columnPrefix, info.outputSpan], ['power', 'power_', [0, 1]]);
    // The warm-up rows hold the library's placeholder; later rows powers.
    const warmup = new vantrel.CycleSpectrum().warmup;
    assert.ok(warmup > 0 && spectrum.values.subarray(0, warmup * 39).every((x) => Object.is(x, 0)), 'warm-up rows');
    assert.ok(spectrum.values.subarray(warmup * 39).some((x) => x > 0), 'no power after the warm-up');
    // lower > upper, raw: rows of no value.
    const empty = vantrel.cycleSpectrum(input, { lower: 30, upper: 20, raw: true });
    assert.deepEqual([empty.width, empty.values.length, empty.periods], [0, 0, []]);
    const dominance = vantrel.cycleDominance(input);
    assert.ok(dominance instanceof Float32Array && dominance.length === input.length);
    assert.ok(dominance.subarray(warmup).every((x) => Number.isNaN(x) || (x >= 1 / 39 - 1e-7 && x <= 1)), 'a share outside 1/39 to 1');
  });
});

describe('arguments outside the table', () => {
  const rejects = (f, type, pattern) => assert.throws(f, (e) => e instanceof type && pattern.test(e.message), String(pattern));

  test('each parameter below its minimum or above its maximum is a RangeError naming the limit', () => {
    let checked = 0;
    for (const info of vantrel.functions) {
      for (const p of info.parameters) {
        const call = (value, raw) => () => vantrel[info.method]([1, 2, 3], { [p.option]: value, ...(raw && { raw }) });
        rejects(call(p.minimum - 1), RangeError, new RegExp(`${p.option} must lie in ${p.minimum} to ${p.maximum}, got ${p.minimum - 1}.*minimum is ${p.minimum}`));
        checked++;
        if (p.maximum < 2 ** 31 - 1) {
          rejects(call(p.maximum + 1), RangeError, new RegExp(`${p.option} must lie in .*maximum is ${p.maximum}`));
          rejects(call(p.rawMaximum + 1, true), RangeError, new RegExp(`maximum is ${p.rawMaximum}`));
          checked += 2;
        }
        for (const bad of [2.5, '3', null, NaN, 2 ** 40]) {
          rejects(call(bad), bad === 2 ** 40 ? RangeError : TypeError, new RegExp(`${p.option} must`));
          checked++;
        }
      }
    }
    assert.ok(checked >= 9 * 6, `${checked} checks`);
  });

  test('the dominant cycle\'s lower above upper, unknown options and bad series', () => {
    rejects(() => vantrel.dominantCycle([1], { lower: 30, upper: 20 }), RangeError, /lower \(30\) must not exceed upper \(20\)/);
    rejects(() => vantrel.griffithsPredictor([1], { steps_ahead: 2 }), TypeError, /unknown option steps_ahead.*stepsAhead/);
    rejects(() => vantrel.simplePredictor([1], { period: 2 }), TypeError, /unknown option period \(its parameters: none\)/);
    rejects(() => vantrel.highpass([1], 48), TypeError, /options must be an object/);
    for (const bad of [null, undefined, 'abc', 5, {}]) rejects(() => vantrel.highpass(bad), TypeError, /series must be/);
    rejects(() => vantrel.highpass([1, 'x']), TypeError, /sample 1 is not a number/);
    rejects(() => vantrel.compute('bandpass', [1]), TypeError, /no function named bandpass/);
  });

  test('a call larger than the memory can be is refused before anything is written, and the instance goes on', () => {
    // 5.5 million rows of 199 powers: 4.4 GB, past what a 32-bit size holds.
    const before = vantrel.heapInUse();
    assert.throws(() => vantrel.cycleSpectrum(new Float32Array(5.5e6), { lower: 1, upper: 199, length: 0 }), /out of WebAssembly memory \(asked for 4400000012 bytes\)/);
    const stream = new vantrel.CycleSpectrum({ lower: 1, upper: 199 });
    assert.throws(() => stream.update(new Float32Array(5.5e6)), /out of WebAssembly memory/);
    assert.equal(stream.samples, 0);
    stream.dispose();
    assert.equal(vantrel.heapInUse(), before);
    const input = seriesTable()[1].values;
    sameBits(assert, vantrel.dominantCycle(input), reference('dominant_cycle', input, [10, 48, 40]), 'after the refusal');
  });

  test('a failed call takes nothing from the heap', () => {
    const before = vantrel.heapInUse();
    for (let i = 0; i < 100; ++i) {
      assert.throws(() => vantrel.dominantCycle([1, 2], { length: 300 }));
      assert.throws(() => vantrel.highpass([1, 'x']));
      vantrel.dominantCycle(seriesTable(100)[0].values);
    }
    assert.equal(vantrel.heapInUse(), before);
  });
});
