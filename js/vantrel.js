// vantrel: the Vantrel library compiled to WebAssembly. One module holds the
// batch functions and the stream library; this file loads it (in Node and in
// browsers) and gives them a JavaScript face. Every number, name, default and
// limit below comes from the module's own function table at run time, so the
// package cannot disagree with the library it carries.

// VantrelStatus.
const OK = 0;
const BAD_ARGUMENT = 1;
const NOT_FINITE = 2;
const OUT_OF_MEMORY = 3;

// VantrelParameterInfo and VantrelFunctionInfo on wasm32 (4-byte pointers and
// ints); js/wasm/layout_check.cpp fails the build if the header disagrees.
const PARAMETER_SIZE = 28;
const SCALES = ['input', 'band_limited', 'normalized', 'period', 'power', 'share'];
// mallinfo() on wasm32: ten 4-byte counts; uordblks, the bytes in use, is the 8th.
const MALLINFO_SIZE = 40;
const MALLINFO_IN_USE = 28;

const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

async function moduleBytes(source) {
  if (source === undefined) source = new URL('./dist/vantrel.wasm', import.meta.url);
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return source;
  if (typeof Response !== 'undefined' && source instanceof Response) {
    return new Uint8Array(await source.arrayBuffer());
  }
  // A relative string is read as a page reads it: against the document.
  const url = source instanceof URL ? source : new URL(String(source), globalThis.location?.href ?? import.meta.url);
  if (url.protocol === 'file:' && typeof process !== 'undefined' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`vantrel: cannot fetch ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * Loads the module and returns the library over it. Each call gives its own
 * WebAssembly instance with its own memory. `source` is optional: the .wasm
 * file's URL, its bytes, a Response or a compiled WebAssembly.Module; by
 * default the file beside this one.
 */
export async function load(source) {
  const bytes = await moduleBytes(source);
  // The module's one import: emscripten's notice that malloc grew the
  // memory. Views are made afresh from memory.buffer at every use.
  const imports = { env: { emscripten_notify_memory_growth() {} } };
  const instance =
    bytes instanceof WebAssembly.Module
      ? await WebAssembly.instantiate(bytes, imports)
      : (await WebAssembly.instantiate(bytes, imports)).instance;
  return new Vantrel(instance.exports);
}

class Vantrel {
  #e;
  #scratch;
  #registry;
  #wrappers = [];

  constructor(exports) {
    this.#e = exports;
    exports._initialize?.();
    // Eight bytes for a scalar's input and output, four for a pointer, four
    // for a size, for the life of the instance.
    this.#scratch = this.#malloc(16);
    this.functions = Object.freeze(this.#readTable());
    this.#registry = new FinalizationRegistry((stream) => exports.vantrel_close?.(stream));
    for (const info of this.functions) {
      const method = camel(info.name);
      Object.defineProperty(this, method, {
        value: (input, options) => this.compute(info.name, input, options),
        enumerable: true,
      });
    }
    if (typeof exports.vantrel_open === 'function') {
      for (const info of this.functions) {
        Object.defineProperty(this, info.className, { value: this.#streamClass(info), enumerable: true });
      }
    }
  }

  // ---- memory ----------------------------------------------------------

  get #buffer() {
    return this.#e.memory.buffer;
  }

  #malloc(bytes) {
    const pointer = this.#e.malloc(Math.max(bytes, 1)) >>> 0;
    if (pointer === 0) throw new RangeError(`vantrel: out of WebAssembly memory (asked for ${bytes} bytes)`);
    return pointer;
  }

  #string(pointer) {
    if (pointer === 0) return null;
    const bytes = new Uint8Array(this.#buffer, pointer);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  /** Bytes of the WebAssembly heap in use (malloc's own count). */
  heapInUse() {
    const info = this.#malloc(MALLINFO_SIZE);
    try {
      this.#e.mallinfo(info);
      return new DataView(this.#buffer).getUint32(info + MALLINFO_IN_USE, true);
    } finally {
      this.#e.free(info);
    }
  }

  /** The size of the module's memory in bytes (it only grows). */
  get memoryBytes() {
    return this.#buffer.byteLength;
  }

  // ---- the function table ----------------------------------------------

  #readTable() {
    const e = this.#e;
    const functions = [];
    for (let index = 0; index < e.vantrel_function_count(); ++index) {
      const at = e.vantrel_function_info(index) >>> 0;
      const view = new DataView(this.#buffer);
      const u32 = (offset) => view.getUint32(at + offset, true);
      const i32 = (offset) => view.getInt32(at + offset, true);
      const parameterCount = i32(16);
      const parameterAt = u32(20);
      const parameters = [];
      for (let k = 0; k < parameterCount; ++k) {
        const p = parameterAt + k * PARAMETER_SIZE;
        parameters.push(
          Object.freeze({
            name: this.#string(view.getUint32(p, true)),
            option: camel(this.#string(view.getUint32(p, true))),
            description: this.#string(view.getUint32(p + 4, true)),
            default: view.getInt32(p + 8, true),
            minimum: view.getInt32(p + 12, true),
            maximum: view.getInt32(p + 16, true),
            rawMinimum: view.getInt32(p + 20, true),
            rawMaximum: view.getInt32(p + 24, true),
          }),
        );
      }
      const orderedLow = i32(36);
      const orderedHigh = i32(40);
      functions.push(
        Object.freeze({
          index,
          name: this.#string(u32(0)),
          method: camel(this.#string(u32(0))),
          command: this.#string(u32(0)).replaceAll('_', '-'),
          className: this.#string(u32(4)),
          batchName: this.#string(u32(8)),
          summary: this.#string(u32(12)),
          parameters: Object.freeze(parameters),
          warmup: Object.freeze({ fixed: i32(24), parameter: i32(28), text: this.#string(u32(32)) }),
          ordered: orderedLow >= 0 && orderedHigh >= 0 ? Object.freeze([orderedLow, orderedHigh]) : null,
          scale: SCALES[i32(44)],
          scaleText: this.#string(u32(48)),
        }),
      );
    }
    return functions;
  }

  /** The table entry of a function by its name ("dominant_cycle" or "dominantCycle"). */
  info(name) {
    const info = this.functions.find((f) => f.name === name || f.method === name || f.className === name);
    if (!info) throw new TypeError(`vantrel: no function named ${name}`);
    return info;
  }

  // Parameters in the table's order from an options object, with the
  // table's defaults, checked against its ranges (raw: the batch range).
  #parameters(info, options, where) {
    if (options === undefined || options === null) options = {};
    if (typeof options !== 'object') throw new TypeError(`${where}: options must be an object, got ${typeof options}`);
    const known = new Set([...info.parameters.map((p) => p.option), 'raw']);
    for (const key of Object.keys(options)) {
      if (!known.has(key)) {
        const names = info.parameters.map((p) => p.option).join(', ') || 'none';
        throw new TypeError(`${where}: unknown option ${key} (its parameters: ${names})`);
      }
    }
    const raw = options.raw === true;
    const values = info.parameters.map((p) => {
      const value = options[p.option] === undefined ? p.default : options[p.option];
      if (typeof value !== 'number' || !Number.isInteger(value)) {
        throw new TypeError(`${where}: ${p.option} must be an integer, got ${String(value)}`);
      }
      const minimum = raw ? p.rawMinimum : p.minimum;
      const maximum = raw ? p.rawMaximum : p.maximum;
      if (value < minimum || value > maximum) {
        const error = new RangeError(
          `${where}: ${p.option} must lie in ${minimum} to ${maximum}, got ${value}` +
            (value > maximum ? ` (its maximum is ${maximum})` : ` (its minimum is ${minimum})`),
        );
        Object.assign(error, { parameter: p.option, limit: value > maximum ? maximum : minimum });
        throw error;
      }
      return value;
    });
    if (info.ordered && !raw) {
      const [low, high] = info.ordered;
      if (values[low] > values[high]) {
        const a = info.parameters[low].option;
        const b = info.parameters[high].option;
        const error = new RangeError(`${where}: ${a} (${values[low]}) must not exceed ${b} (${values[high]})`);
        Object.assign(error, { parameter: a, limit: values[high] });
        throw error;
      }
    }
    return values;
  }

  // ---- batch -------------------------------------------------------------

  /**
   * The batch function of the table entry `name` over a whole series: a
   * Float32Array or any array (or iterable) of numbers. Returns a new
   * Float32Array of the same length, the library's bits.
   */
  compute(name, input, options) {
    const info = this.info(name);
    const where = `vantrel.${info.method}`;
    const series = toFloat32(input, where);
    const values = this.#parameters(info, options, where);
    const count = series.length;
    const at = this.#malloc(8 * count);
    try {
      new Float32Array(this.#buffer, at, count).set(series);
      this.#e[info.batchName](at, ...values, count, at + 4 * count);
      return new Float32Array(this.#buffer, at + 4 * count, count).slice();
    } finally {
      this.#e.free(at);
    }
  }

  // ---- streams -----------------------------------------------------------

  #check(status, where) {
    if (status === OK) return;
    const text = this.#string(this.#e.vantrel_status_text(status) >>> 0);
    if (status === BAD_ARGUMENT) throw new RangeError(`${where}: ${text}`);
    if (status === OUT_OF_MEMORY) throw new RangeError(`${where}: ${text}`);
    throw new Error(`${where}: ${text}`);
  }

  #streamClass(info) {
    const library = this;
    const e = this.#e;
    const registry = this.#registry;
    const scratch = this.#scratch;
    const name = info.className;
    const streams = new WeakMap();
    const pointerOf = (stream, what) => {
      const pointer = streams.get(stream);
      if (!pointer) throw new Error(`${name}.${what}: the stream was disposed`);
      return pointer;
    };
    const adopt = (stream, pointer) => {
      streams.set(stream, pointer);
      registry.register(stream, pointer, stream);
      return stream;
    };
    const openedPointer = (status, where) => {
      library.#check(status, where);
      return new DataView(library.#buffer).getUint32(scratch + 8, true);
    };
    const notFinite = (series, where) => {
      const index = series.findIndex((x) => !Number.isFinite(x));
      const error = new RangeError(
        `${where}: sample ${index} is ${series[index]}; a stream takes finite samples only, and nothing of this update was committed`,
      );
      error.index = index;
      return error;
    };
    const Stream = class {
      constructor(options) {
        const where = `new ${name}`;
        if (options?.raw) throw new TypeError(`${where}: streams take the checked ranges only, not raw`);
        const values = library.#parameters(info, options, where);
        const at = library.#malloc(4 * Math.max(values.length, 1));
        try {
          new Int32Array(library.#buffer, at, values.length).set(values);
          adopt(this, openedPointer(e.vantrel_open(info.index, at, scratch + 8), where));
        } finally {
          e.free(at);
        }
      }

      /** The table entry of this stream's function. */
      static get info() {
        return info;
      }

      /**
       * Commits samples and returns their outputs: a number for a number, a
       * Float32Array for a Float32Array or an array of numbers. A NaN or
       * infinite sample throws a RangeError and commits nothing of the call.
       */
      update(input) {
        const stream = pointerOf(this, 'update');
        const where = `${name}.update`;
        if (typeof input === 'number') {
          new Float32Array(library.#buffer, scratch, 1)[0] = input;
          const status = e.vantrel_update(stream, scratch, 1, scratch + 4);
          if (status === NOT_FINITE) throw notFinite([input], where);
          library.#check(status, where);
          return new Float32Array(library.#buffer, scratch + 4, 1)[0];
        }
        const series = toFloat32(input, where);
        const count = series.length;
        const at = library.#malloc(8 * count);
        try {
          new Float32Array(library.#buffer, at, count).set(series);
          const status = e.vantrel_update(stream, at, count, at + 4 * count);
          if (status === NOT_FINITE) throw notFinite(series, where);
          library.#check(status, where);
          return new Float32Array(library.#buffer, at + 4 * count, count).slice();
        } finally {
          e.free(at);
        }
      }

      /** The output that `next` would get from update, committing nothing. */
      peek(next) {
        const stream = pointerOf(this, 'peek');
        if (typeof next !== 'number') throw new TypeError(`${name}.peek: takes one number, got ${typeof next}`);
        const status = e.vantrel_peek(stream, next, scratch + 4);
        if (status === NOT_FINITE) throw notFinite([next], `${name}.peek`);
        library.#check(status, `${name}.peek`);
        return new Float32Array(library.#buffer, scratch + 4, 1)[0];
      }

      /** An independent copy. */
      clone() {
        const stream = pointerOf(this, 'clone');
        const copy = openedPointer(e.vantrel_clone(stream, scratch + 8), `${name}.clone`);
        return wrap(copy);
      }

      /** The whole state, in the C library's format (the same on every build). */
      save() {
        const stream = pointerOf(this, 'save');
        library.#check(e.vantrel_save(stream, 0, 0, scratch + 12), `${name}.save`);
        const size = new DataView(library.#buffer).getUint32(scratch + 12, true);
        const at = library.#malloc(size);
        try {
          library.#check(e.vantrel_save(stream, at, size, scratch + 12), `${name}.save`);
          return new Uint8Array(library.#buffer, at, size).slice();
        } finally {
          e.free(at);
        }
      }

      /** A stream that continues where the saved one stood; it must be one of this class. */
      static load(state) {
        const stream = library.loadStream(state);
        if (!(stream instanceof Stream)) {
          const other = stream.constructor.name;
          stream.dispose();
          throw new TypeError(`${name}.load: the state is of a ${other} stream`);
        }
        return stream;
      }

      /** Samples committed so far. */
      get samples() {
        return Number(e.vantrel_samples(pointerOf(this, 'samples')));
      }

      /** Leading outputs that are placeholders (the warm-up). */
      get warmup() {
        return e.vantrel_warmup(pointerOf(this, 'warmup'));
      }

      /** The parameters, by option name. */
      get parameters() {
        const stream = pointerOf(this, 'parameters');
        const at = library.#malloc(16);
        try {
          const count = e.vantrel_parameters(stream, at);
          const values = new Int32Array(library.#buffer, at, count);
          return Object.fromEntries(info.parameters.map((p, k) => [p.option, values[k]]));
        } finally {
          e.free(at);
        }
      }

      /** Whether dispose() has run. */
      get disposed() {
        return !streams.get(this);
      }

      /**
       * Frees the stream's WebAssembly memory now; later calls throw. A
       * stream that is never disposed is freed after it is garbage-collected.
       */
      dispose() {
        const stream = streams.get(this);
        if (!stream) return;
        streams.delete(this);
        registry.unregister(this);
        e.vantrel_close(stream);
      }

    };
    // A stream made from a pointer that the library handed out (clone, load).
    const wrap = (pointer) => adopt(Object.create(Stream.prototype), pointer);
    this.#wrappers[info.index] = wrap;
    if (typeof Symbol.dispose === 'symbol') Stream.prototype[Symbol.dispose] = Stream.prototype.dispose;
    Object.defineProperty(Stream, 'name', { value: name });
    return Stream;
  }

  /** A stream of whichever function the saved state is of. */
  loadStream(state) {
    if (!(state instanceof Uint8Array)) throw new TypeError('vantrel.loadStream: the state must be a Uint8Array');
    const e = this.#e;
    const at = this.#malloc(state.length);
    let pointer;
    try {
      new Uint8Array(this.#buffer, at, state.length).set(state);
      this.#check(e.vantrel_load(at, state.length, this.#scratch + 8), 'vantrel.loadStream');
      pointer = new DataView(this.#buffer).getUint32(this.#scratch + 8, true);
    } finally {
      e.free(at);
    }
    return this.#wrappers[e.vantrel_function(pointer)](pointer);
  }
}

function toFloat32(input, where) {
  if (input instanceof Float32Array) return input;
  if (input === null || typeof input !== 'object' || typeof input === 'string') {
    throw new TypeError(`${where}: the series must be a Float32Array or an array of numbers, got ${input === null ? 'null' : typeof input}`);
  }
  let values = input;
  if (typeof input.length !== 'number') {
    if (typeof input[Symbol.iterator] !== 'function') {
      throw new TypeError(`${where}: the series must be a Float32Array or an array of numbers`);
    }
    values = Array.from(input);
  }
  const series = new Float32Array(values.length);
  for (let i = 0; i < values.length; ++i) {
    const x = values[i];
    if (typeof x !== 'number') throw new TypeError(`${where}: sample ${i} is not a number (${typeof x})`);
    series[i] = x;
  }
  return series;
}
