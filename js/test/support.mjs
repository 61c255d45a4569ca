// Shared by the package's tests: the package's module, the literal
// reference compiled to WebAssembly the same way (js/wasm), the generated
// series and a bit comparison.
import { readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { load } from '../vantrel.js';

export const packageDir = dirname(dirname(fileURLToPath(import.meta.url)));
export const buildDir = resolve(process.env.VANTREL_WASM_BUILD ?? join(packageDir, '..', 'build', 'wasm'));

export { load };

// The reference module: the functions of tests/reference, called as the
// library's batch functions are; a function of wider rows (the spectrum)
// gives count rows of the width the table gives its parameters.
export async function loadReference() {
  const table = await load();
  const file = join(buildDir, 'js', 'wasm', 'vantrel_reference.wasm');
  const bytes = await readFile(file).catch(() => {
    throw new Error(`${file} is missing: build the WebAssembly tree first (npm run build)`);
  });
  // Its imports: the memory-growth notice, and an exit that only a failed
  // allocation inside the reference would take.
  const imports = {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: { proc_exit(code) { throw new Error(`the reference module exited (${code})`); } },
  };
  const { instance } = await WebAssembly.instantiate(bytes, imports);
  const e = instance.exports;
  e._initialize?.();
  const exported = {
    highpass: e.reference_highpass,
    super_smoother: e.reference_super_smoother,
    simple_predictor: e.reference_simple_predictor,
    griffiths_predictor: e.reference_griffiths_predictor,
    dominant_cycle: e.reference_dominant_cycle,
    cycle_spectrum: e.reference_cycle_spectrum,
    cycle_dominance: e.reference_cycle_dominance,
  };
  for (const info of table.functions) {
    if (typeof exported[info.name] !== 'function') throw new Error(`the reference module has no ${info.name}`);
  }
  return (name, series, values) => {
    const info = table.info(name);
    const width = table.outputWidth(name, { ...Object.fromEntries(info.parameters.map((p, k) => [p.option, values[k]])), raw: true });
    const count = series.length;
    const at = e.malloc(Math.max(4 * count * (1 + width), 1)) >>> 0;
    try {
      new Float32Array(e.memory.buffer, at, count).set(series);
      exported[name](at, ...values, count, at + 4 * count);
      return new Float32Array(e.memory.buffer, at + 4 * count, count * width).slice();
    } finally {
      e.free(at);
    }
  };
}

// SplitMix64, as tests/support/series.h has it: the same inputs every run.
export function random(seed) {
  let state = BigInt.asUintN(64, BigInt(seed));
  return () => {
    state = BigInt.asUintN(64, state + 0x9e3779b97f4a7c15n);
    let z = state;
    z = BigInt.asUintN(64, (z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n);
    z = BigInt.asUintN(64, (z ^ (z >> 27n)) * 0x94d049bb133111ebn);
    z ^= z >> 31n;
    return Number(z >> 11n) * 2 ** -52 - 1; // uniform in [-1, 1)
  };
}

function make(n, f) {
  const out = new Float32Array(n);
  for (let i = 0; i < n; ++i) out[i] = f(i);
  return out;
}

// Series that reach every branch the contract speaks of: trends, cycles,
// noise, values that overflow inside the filters, subnormal ones, a constant.
export function seriesTable(n = 600) {
  const walk = (seed, start, step) => {
    const r = random(seed);
    let x = start;
    return make(n, () => (x += r() * step));
  };
  const noise = (seed, scale) => {
    const r = random(seed);
    return make(n, () => r() * scale);
  };
  const drifting = random(7);
  return [
    { name: 'random walk', values: walk(1, 100, 1) },
    { name: 'drifting sine', values: make(n, (i) => 100 + 10 * Math.sin((2 * Math.PI * i) / (18 + i / 40)) + drifting()) },
    { name: 'noise', values: noise(3, 1) },
    { name: 'huge walk', values: walk(4, 1e37, 1e36) },
    { name: 'alternating near the float limit', values: make(n, (i) => (i % 2 ? 3e38 : -3e38)) },
    { name: 'subnormal noise', values: noise(5, 1e-40) },
    { name: 'constant', values: make(n, () => 42.5) },
    { name: 'short', values: walk(6, 10, 1).subarray(0, 3) },
    { name: 'empty', values: new Float32Array(0) },
  ];
}

// Same bits, float by float; any NaN equals any NaN. Returns the first
// differing index, or -1.
export function firstDifference(a, b) {
  if (a.length !== b.length) return Math.min(a.length, b.length);
  const ua = new Uint32Array(a.buffer, a.byteOffset, a.length);
  const ub = new Uint32Array(b.buffer, b.byteOffset, b.length);
  for (let i = 0; i < a.length; ++i) {
    if (ua[i] !== ub[i] && !(Number.isNaN(a[i]) && Number.isNaN(b[i]))) return i;
  }
  return -1;
}

export function sameBits(assert, actual, expected, what) {
  const i = firstDifference(actual, expected);
  assert.equal(i, -1, `${what}: first difference at ${i}: ${actual[i]} vs ${expected[i]}`);
}
