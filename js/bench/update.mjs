// The cost of one sample fed to a stream from JavaScript: the package's
// scalar update and peek against the module's own call made by hand (the
// sample stored in a kept view, vantrel_update called, the output loaded),
// and a universe's update per symbol against one scalar update per symbol.
// Prints nanoseconds per sample and the ratios.
//
//   node bench/update.mjs
import { readFile } from 'node:fs/promises';
import { load } from '../vantrel.js';

const n = 4096;
const input = new Float32Array(n);
for (let i = 0; i < n; ++i) input[i] = 100 + 10 * Math.sin(i / 7) + (i % 13) / 13;

// Median of seven runs of at least 50 ms, in ns per call of `body(k)`.
function measure(body) {
  for (let i = 0; i < 200000; ++i) body(i & (n - 1));
  const reps = [];
  for (let r = 0; r < 7; ++r) {
    let calls = 0;
    const start = performance.now();
    let ms;
    do {
      for (let i = 0; i < n; ++i) body(i);
      calls += n;
      ms = performance.now() - start;
    } while (ms < 50);
    reps.push((ms * 1e6) / calls);
  }
  return reps.sort((a, b) => a - b)[3];
}

const vantrel = await load();
// The module by hand, in its own instance.
const bytes = await readFile(new URL('../dist/vantrel.wasm', import.meta.url));
const { instance } = await WebAssembly.instantiate(bytes, { env: { emscripten_notify_memory_growth() {} } });
const e = instance.exports;
e._initialize?.();
const scratch = e.malloc(32);
const heap = new Float32Array(e.memory.buffer);
const sink = { x: 0 };

console.log('stream                  own call ns   update ns  ratio    peek ns  ratio');
for (const [name, options] of [['highpass', { period: 48 }], ['super_smoother', { period: 10 }], ['dominant_cycle', {}]]) {
  const info = vantrel.info(name);
  const stream = new vantrel[info.className](options);
  const parameters = info.parameters.map((p) => options[p.option] ?? p.default);
  new Int32Array(e.memory.buffer, scratch + 16, parameters.length).set(parameters);
  e.vantrel_open(info.index, scratch + 16, scratch + 8);
  const raw = new Uint32Array(e.memory.buffer)[(scratch + 8) >>> 2];
  const update = e.vantrel_update;
  const at = scratch >>> 2;
  const own = measure((i) => {
    heap[at] = input[i];
    update(raw, scratch, 1, scratch + 4);
    sink.x += heap[at + 1];
  });
  const packaged = measure((i) => {
    sink.x += stream.update(input[i]);
  });
  const peeked = measure((i) => {
    sink.x += stream.peek(input[i]);
  });
  const cell = (x) => x.toFixed(1).padStart(10);
  console.log(`${name.padEnd(20)} ${cell(own)} ${cell(packaged)} ${(packaged / own).toFixed(2).padStart(6)} ${cell(peeked)} ${(peeked / own).toFixed(2).padStart(6)}`);
  e.vantrel_close(raw);
  stream.dispose();
}

// A universe of 5,000 highpass streams: one bar, per symbol.
const symbols = 5000;
const universe = new vantrel.Universe('highpass', { period: 48 });
const singles = Array.from({ length: symbols }, () => new vantrel.Highpass({ period: 48 }));
const bars = Array.from({ length: 8 }, (_, b) => new Map(Array.from({ length: symbols }, (_, s) => [`S${s}`, input[(b * 31 + s) & (n - 1)]])));
let b = 0;
const perBar = (body) => {
  for (let i = 0; i < 5; ++i) body();
  const reps = [];
  for (let r = 0; r < 7; ++r) {
    let calls = 0;
    const start = performance.now();
    let ms;
    do {
      body();
      ++calls;
      ms = performance.now() - start;
    } while (ms < 50);
    reps.push((ms * 1e6) / calls / symbols);
  }
  return reps.sort((x, y) => x - y)[3];
};
const each = perBar(() => universe.update(bars[b++ & 7]));
const aligned = bars.map((bar) => [[...bar.keys()], Float32Array.from(bar.values())]);
const arrays = perBar(() => universe.updateArrays(...aligned[b++ & 7]));
const single = perBar(() => {
  const bar = bars[b++ & 7];
  let s = 0;
  for (const price of bar.values()) sink.x += singles[s++].update(price);
});
// The library's own call for the same bar, by hand in the other instance.
const rawStreams = e.malloc(16 * symbols);
for (let s = 0; s < symbols; ++s) {
  new Int32Array(e.memory.buffer)[(scratch + 16) >>> 2] = 48;
  e.vantrel_open(0, scratch + 16, scratch + 8);
  const u32 = new Uint32Array(e.memory.buffer);
  u32[(rawStreams >>> 2) + s] = u32[(scratch + 8) >>> 2];
}
const rawF32 = new Float32Array(e.memory.buffer);
const library = perBar(() => {
  const bar = aligned[b++ & 7][1];
  rawF32.set(bar, (rawStreams >>> 2) + symbols);
  e.vantrel_update_each(rawStreams, rawStreams + 4 * symbols, symbols, rawStreams + 8 * symbols, rawStreams + 12 * symbols);
});
console.log(`universe of ${symbols}, ns per symbol per bar: vantrel_update_each by hand ${library.toFixed(1)},`);
console.log(`universe of ${symbols}, ns per symbol per bar: update (a Map) ${each.toFixed(1)}, updateArrays ${arrays.toFixed(1)}, ${single.toFixed(1)} ns per symbol with one scalar update each`);
if (sink.x === 42) console.log('');
