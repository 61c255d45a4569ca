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
};
// The functions with an export of vantrel.h, which the reference module has
// too; the others (the dominant cycle's powers, batchName null) run through
// vantrel_run alone.
const exported = () => vantrel.functions.filter((f) => f.batchName !== null);

// The widest scans cost the direct reference most: a shorter series there.
const longest = (name, values) => (name === 'dominant_cycle' && values[1] - values[0] > 100 && values[2] > 100 ? 200 : Infinity);

describe('batch functions give the reference bits', () => {
  const series = seriesTable();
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
          sameBits(assert, vantrel[info.method](input, options), expected, `${name}(${values}) on ${what}`);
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
    for (const info of exported()) {
      const values = info.parameters.map((p) => p.default);
      const out = vantrel[info.method](input);
      sameBits(assert, out, reference(info.name, input, values), `${info.name} with NaN and infinities`);
      assert.ok(out.slice(300).some((x) => !Number.isFinite(x)) || info.name === 'dominant_cycle', info.name);
    }
  });

  test('no options means the table defaults; arrays, typed arrays and iterables give the same bits', () => {
    const input = seriesTable()[1].values;
    for (const info of exported()) {
      const values = info.parameters.map((p) => p.default);
      const expected = reference(info.name, input, values);
      sameBits(assert, vantrel[info.method](input), expected, `${info.name}()`);
      sameBits(assert, vantrel[info.method](Array.from(input)), expected, `${info.name}(Array)`);
      sameBits(assert, vantrel[info.method](Float64Array.from(input)), expected, `${info.name}(Float64Array)`);
      sameBits(assert, vantrel.compute(info.name, new Set(input).size === input.length ? new Set(input) : input), expected, `${info.name}(iterable)`);
    }
  });
});

describe('the function table', () => {
  test('five functions, the names the tool and the classes use', () => {
    assert.deepEqual(
      exported().map((f) => [f.name, f.method, f.command, f.className, f.batchName]),
      [
        ['highpass', 'highpass', 'highpass', 'Highpass', 'Highpass'],
        ['super_smoother', 'superSmoother', 'super-smoother', 'SuperSmoother', 'SuperSmoother'],
        ['simple_predictor', 'simplePredictor', 'simple-predictor', 'SimplePredictor', 'SimplePredictor'],
        ['griffiths_predictor', 'griffithsPredictor', 'griffiths-predictor', 'GriffithsPredictor', 'GriffithsPredictor'],
        ['dominant_cycle', 'dominantCycle', 'dominant-cycle', 'DominantCycle', 'GriffithsDominantCycle'],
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
    for (const info of exported()) assert.ok(exports.includes(info.batchName), info.batchName);
    assert.ok(exports.includes('vantrel_run'));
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
