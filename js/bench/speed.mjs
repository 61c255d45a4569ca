// Speed of the WebAssembly build in Node against the native x86-64 build on
// the same cases (bench/ holds the library's own benchmarks; this compares
// the two builds). Prints nanoseconds per sample and the ratios.
//
//   node bench/speed.mjs NATIVE_TIMING [NATIVE_SSE2_TIMING]
// with the programs built from native_speed.cpp, from the repository's root:
//   src="src/filters/*.cpp src/griffiths/*.cpp"
//   flags="-O3 -DNDEBUG -std=c++17 -ffp-contract=off -fno-fast-math -fno-builtin-exp -fno-builtin-cos -fno-builtin-sin -Iinclude -Isrc"
//   g++ $flags $src js/bench/native_speed.cpp -o native_speed
//   g++ $flags -U__linux__ $src js/bench/native_speed.cpp -o native_speed_sse2
import { execFileSync } from 'node:child_process';
import { load } from '../vantrel.js';

const n = 5000;
const input = new Float32Array(n);
let level = 100;
let phase = 0;
let state = 12345;
for (let i = 0; i < n; ++i) {
  state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
  level += 0.2 * (state / 4294967296 - 0.5);
  phase += (2 * Math.PI) / (27.5 + 12.5 * Math.sin((2 * Math.PI * i) / 2000));
  input[i] = level + 2 * Math.sin(phase);
}
const vantrel = await load();
const cases = [
  ['highpass', n, () => vantrel.highpass(input, { period: 48 })],
  ['super_smoother', n, () => vantrel.superSmoother(input, { period: 10 })],
  ['simple_predictor', n, () => vantrel.simplePredictor(input)],
  ['griffiths_predictor', n - 40, () => vantrel.griffithsPredictor(input, { lower: 10, upper: 48, length: 40, stepsAhead: 1 })],
  ['dominant_cycle', n - 40, () => vantrel.dominantCycle(input, { lower: 10, upper: 48, length: 40 })],
];
const wasm = {};
for (const [name, computed, call] of cases) {
  for (let i = 0; i < 20; ++i) call(); // compiled by the engine's optimizing tier
  const reps = [];
  for (let r = 0; r < 7; ++r) {
    let calls = 0;
    const start = performance.now();
    let ms;
    do {
      call();
      ++calls;
      ms = performance.now() - start;
    } while (ms < 50);
    reps.push((ms * 1e6) / calls / computed);
  }
  wasm[name] = reps.sort((a, b) => a - b)[3];
}
const native = (program) =>
  program ? Object.fromEntries(execFileSync(program, { encoding: 'utf8' }).trim().split('\n').map((l) => l.split(' ')).map(([k, v]) => [k, Number(v)])) : {};
const [full, sse2] = process.argv.slice(2).map(native);
console.log('function              wasm ns   native ns  ratio   native SSE2 ns  ratio');
for (const [name] of cases) {
  const cell = (x) => (x === undefined ? '-' : x.toFixed(2));
  const ratio = (x) => (x === undefined ? '-' : (wasm[name] / x).toFixed(2));
  console.log(`${name.padEnd(20)} ${cell(wasm[name]).padStart(8)} ${cell(full?.[name]).padStart(10)} ${ratio(full?.[name]).padStart(6)} ${cell(sse2?.[name]).padStart(15)} ${ratio(sse2?.[name]).padStart(6)}`);
}
