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
// The module's largest memory (js/wasm/CMakeLists.txt: -sMAXIMUM_MEMORY).
const MAXIMUM_MEMORY = 2 ** 31;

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
  // memory, which detaches every view of the old buffer. The library keeps
  // its views and renews them then, and only then.
  const heap = { f32: null, u32: null, i32: null, u8: null };
  let memory;
  const renew = () => {
    const buffer = memory.buffer;
    heap.f32 = new Float32Array(buffer);
    heap.u32 = new Uint32Array(buffer);
    heap.i32 = new Int32Array(buffer);
    heap.u8 = new Uint8Array(buffer);
  };
  const imports = { env: { emscripten_notify_memory_growth: () => memory && renew() } };
  const instance =
    bytes instanceof WebAssembly.Module
      ? await WebAssembly.instantiate(bytes, imports)
      : (await WebAssembly.instantiate(bytes, imports)).instance;
  memory = instance.exports.memory;
  renew();
  return new Vantrel(instance.exports, heap);
}

class Vantrel {
  #e;
  #heap;
  #scratch;
  #registry;
  #wrappers = [];

  constructor(exports, heap) {
    this.#e = exports;
    this.#heap = heap;
    exports._initialize?.();
    // Eight bytes for a scalar's input and output, four for a pointer, four
    // for a size, for the life of the instance.
    this.#scratch = this.#malloc(16);
    this.functions = Object.freeze(this.#readTable());
    this.#registry = new FinalizationRegistry((stream) => exports.vantrel_close?.(stream));
    for (const info of this.functions) {
      Object.defineProperty(this, info.method, {
        value: (input, options) => this.compute(info.name, input, options),
        enumerable: true,
      });
    }
    for (const info of this.functions) {
      Object.defineProperty(this, info.className, { value: this.#streamClass(info), enumerable: true });
    }
    Object.defineProperty(this, 'Universe', { value: this.#universeClass(), enumerable: true });
  }

  // ---- memory ----------------------------------------------------------

  get #buffer() {
    return this.#e.memory.buffer;
  }

  #malloc(bytes) {
    // malloc takes a 32-bit size: a larger one would wrap to a small block
    // that the call then overruns. The memory holds at most 2 GB anyway.
    if (!(bytes <= MAXIMUM_MEMORY)) throw new RangeError(`vantrel: out of WebAssembly memory (asked for ${bytes} bytes)`);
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
          // Null for the functions that vantrel.h does not export; every
          // function runs through vantrel_run alike.
          batchName: this.#string(u32(8)),
          summary: this.#string(u32(12)),
          parameters: Object.freeze(parameters),
          warmup: Object.freeze({ fixed: i32(24), parameter: i32(28), text: this.#string(u32(32)) }),
          ordered: orderedLow >= 0 && orderedHigh >= 0 ? Object.freeze([orderedLow, orderedHigh]) : null,
          scale: SCALES[i32(44)],
          scaleText: this.#string(u32(48)),
          outputWidth: i32(52),
          outputSpan: i32(56) >= 0 && i32(60) >= 0 ? Object.freeze([i32(56), i32(60)]) : null,
          columnPrefix: this.#string(u32(64)),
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
   * Values per output row of `name` with these options: 1 for the
   * one-output functions, the number of scanned periods for the spectrum.
   */
  outputWidth(name, options) {
    const info = this.info(name);
    return this.#width(info, this.#parameters(info, options, `vantrel.outputWidth(${info.name})`));
  }

  #width(info, values) {
    const at = this.#malloc(4 * Math.max(values.length, 1));
    try {
      this.#heap.i32.set(values, at >>> 2);
      return this.#e.vantrel_output_width(info.index, at);
    } finally {
      this.#e.free(at);
    }
  }

  // The labels of a wide row: its periods (when the row spans parameters)
  // and its column names, both from the table.
  #columns(info, values, width) {
    const periods = info.outputSpan ? Array.from({ length: width }, (_, k) => values[info.outputSpan[0]] + k) : null;
    const names = Array.from({ length: width }, (_, k) => `${info.columnPrefix}${periods ? periods[k] : k}`);
    return { periods, names };
  }

  /**
   * Any function of the table over a whole series: a Float32Array or any
   * array (or iterable) of numbers, through the library's vantrel_run.
   * A one-value function returns a new Float32Array of the same length,
   * the library's bits. A function of wider rows (the cycle spectrum)
   * returns { periods, names, width, values }: values holds one row of
   * `width` floats per sample, row-major.
   */
  compute(name, input, options) {
    const info = this.info(name);
    const where = `vantrel.${info.method}`;
    const series = toFloat32(input, where);
    const values = this.#parameters(info, options, where);
    const width = this.#width(info, values);
    const count = series.length;
    const rows = count * width;
    const at = this.#malloc(4 * (count + rows + values.length));
    try {
      const heap = this.#heap;
      const output = at + 4 * count;
      const parameters = output + 4 * rows;
      heap.f32.set(series, at >>> 2);
      heap.i32.set(values, parameters >>> 2);
      this.#check(this.#e.vantrel_run(info.index, parameters, at, count, output), where);
      const result = heap.f32.slice(output >>> 2, (output >>> 2) + rows);
      if (info.outputWidth === 1 && !info.outputSpan) return result;
      return { ...this.#columns(info, values, width), width, values: result };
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

  // A new stream's pointer from open, clone or load, which write it at
  // scratch + 8.
  #opened(status, where) {
    this.#check(status, where);
    return this.#heap.u32[(this.#scratch + 8) >>> 2];
  }

  #open(info, values, where) {
    const at = this.#malloc(4 * Math.max(values.length, 1));
    try {
      this.#heap.i32.set(values, at >>> 2);
      return this.#opened(this.#e.vantrel_open(info.index, at, this.#scratch + 8), where);
    } finally {
      this.#e.free(at);
    }
  }

  #save(pointer, where) {
    const e = this.#e;
    const sizeAt = this.#scratch + 12;
    this.#check(e.vantrel_save(pointer, 0, 0, sizeAt), where);
    const size = this.#heap.u32[sizeAt >>> 2];
    const at = this.#malloc(size);
    try {
      this.#check(e.vantrel_save(pointer, at, size, sizeAt), where);
      return this.#heap.u8.slice(at, at + size);
    } finally {
      e.free(at);
    }
  }

  // A stream's pointer from a saved state, or a thrown Error.
  #load(state, where) {
    if (!(state instanceof Uint8Array)) throw new TypeError(`${where}: the state must be a Uint8Array`);
    const at = this.#malloc(state.length);
    try {
      this.#heap.u8.set(state, at);
      return this.#opened(this.#e.vantrel_load(at, state.length, this.#scratch + 8), where);
    } finally {
      this.#e.free(at);
    }
  }

  #streamClass(info) {
    const library = this;
    const e = this.#e;
    const heap = this.#heap;
    const registry = this.#registry;
    const scratch = this.#scratch;
    const name = info.className;
    // The scalar update's fixed places: the sample at scratch, the output
    // after it, as indices into the float view.
    const sampleIndex = scratch >>> 2;
    const outputIndex = sampleIndex + 1;
    const update = e.vantrel_update;
    const peek = e.vantrel_peek;
    const adopting = Symbol('adopt');
    const notFinite = (series, where) => {
      const index = series.findIndex((x) => !Number.isFinite(x));
      const error = new RangeError(
        `${where}: sample ${index} is ${series[index]}; a stream takes finite samples only, and nothing of this update was committed`,
      );
      error.index = index;
      return error;
    };
    const failed = (status, input, where) => {
      if (status === NOT_FINITE) throw notFinite(input, where);
      library.#check(status, where);
    };
    const disposed = (what) => new Error(`${name}.${what}: the stream was disposed`);
    const Stream = class {
      // The stream's pointer, 0 once disposed; its row width.
      #pointer = 0;
      #width = 1;

      constructor(options, pointer) {
        if (options === adopting) {
          this.#adopt(pointer);
          return;
        }
        const where = `new ${name}`;
        if (options?.raw) throw new TypeError(`${where}: streams take the checked ranges only, not raw`);
        this.#adopt(library.#open(info, library.#parameters(info, options, where), where));
      }

      #adopt(pointer) {
        this.#pointer = pointer;
        this.#width = e.vantrel_width(pointer);
        registry.register(this, pointer, this);
      }

      #live(what) {
        if (this.#pointer === 0) throw disposed(what);
        return this.#pointer;
      }

      /** The table entry of this stream's function. */
      static get info() {
        return info;
      }

      /**
       * Commits samples and returns their outputs. A number gives a number
       * (a Float32Array row for a stream of wider rows); a Float32Array or
       * an array of numbers gives a Float32Array of the rows, row-major. A
       * NaN or infinite sample throws a RangeError and commits nothing of
       * the call.
       */
      update(input) {
        const stream = this.#pointer;
        if (typeof input === 'number' && this.#width === 1 && stream !== 0) {
          // The path of a live feed: the library's views and places are
          // kept, so a sample costs two stores, the call and a load.
          heap.f32[sampleIndex] = input;
          const status = update(stream, scratch, 1, scratch + 4);
          if (status !== OK) failed(status, [input], `${name}.update`);
          return heap.f32[outputIndex];
        }
        return this.#update(input);
      }

      #update(input) {
        const stream = this.#live('update');
        const where = `${name}.update`;
        const single = typeof input === 'number';
        const series = single ? Float32Array.of(input) : toFloat32(input, where);
        const count = series.length;
        const rows = count * this.#width;
        const at = library.#malloc(4 * (count + rows));
        try {
          heap.f32.set(series, at >>> 2);
          const output = at + 4 * count;
          failed(update(stream, at, count, output), series, where);
          const result = heap.f32.slice(output >>> 2, (output >>> 2) + rows);
          return single && this.#width === 1 ? result[0] : result;
        } finally {
          e.free(at);
        }
      }

      /**
       * The output that `next` would get from update, committing nothing: a
       * number, or a Float32Array row for a stream of wider rows.
       */
      peek(next) {
        const stream = this.#live('peek');
        if (typeof next !== 'number') throw new TypeError(`${name}.peek: takes one number, got ${typeof next}`);
        if (this.#width === 1) {
          const status = peek(stream, next, scratch + 4);
          if (status !== OK) failed(status, [next], `${name}.peek`);
          return heap.f32[outputIndex];
        }
        const at = library.#malloc(4 * this.#width);
        try {
          failed(peek(stream, next, at), [next], `${name}.peek`);
          return heap.f32.slice(at >>> 2, (at >>> 2) + this.#width);
        } finally {
          e.free(at);
        }
      }

      /** An independent copy. */
      clone() {
        const copy = library.#opened(e.vantrel_clone(this.#live('clone'), scratch + 8), `${name}.clone`);
        return new Stream(adopting, copy);
      }

      /** The whole state, in the C library's format (the same on every build). */
      save() {
        return library.#save(this.#live('save'), `${name}.save`);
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
        return Number(e.vantrel_samples(this.#live('samples')));
      }

      /** Leading outputs that are placeholders (the warm-up). */
      get warmup() {
        return e.vantrel_warmup(this.#live('warmup'));
      }

      /** Values per output row: 1, or the spectrum's number of periods. */
      get width() {
        this.#live('width');
        return this.#width;
      }

      /** The parameters, by option name. */
      get parameters() {
        const stream = this.#live('parameters');
        const at = library.#malloc(16);
        try {
          const count = e.vantrel_parameters(stream, at);
          const values = heap.i32.subarray(at >>> 2, (at >>> 2) + count);
          return Object.fromEntries(info.parameters.map((p, k) => [p.option, values[k]]));
        } finally {
          e.free(at);
        }
      }

      /** The periods of a spectrum's row, or null. */
      get periods() {
        if (!info.outputSpan) return null;
        const values = Object.values(this.parameters);
        return library.#columns(info, values, this.#width).periods;
      }

      /** Whether dispose() has run. */
      get disposed() {
        return this.#pointer === 0;
      }

      /**
       * Frees the stream's WebAssembly memory now; later calls throw. A
       * stream that is never disposed is freed after it is garbage-collected.
       */
      dispose() {
        const stream = this.#pointer;
        if (stream === 0) return;
        this.#pointer = 0;
        registry.unregister(this);
        e.vantrel_close(stream);
      }
    };
    this.#wrappers[info.index] = (pointer) => new Stream(adopting, pointer);
    if (typeof Symbol.dispose === 'symbol') Stream.prototype[Symbol.dispose] = Stream.prototype.dispose;
    Object.defineProperty(Stream, 'name', { value: name });
    return Stream;
  }

  /** A stream of whichever function the saved state is of. */
  loadStream(state) {
    const pointer = this.#load(state, 'vantrel.loadStream');
    return this.#wrappers[this.#e.vantrel_function(pointer)](pointer);
  }

  // ---- universes ---------------------------------------------------------

  #universeClass() {
    const library = this;
    const e = this.#e;
    const heap = this.#heap;
    // Every universe's streams are closed when it is collected undisposed:
    // the registry holds its table of pointers, not the universe.
    const registry = new FinalizationRegistry((streams) => {
      for (const { pointer } of streams.values()) e.vantrel_close(pointer);
    });
    // One buffer of the WebAssembly heap for every universe's bars: per
    // stream a pointer, a sample, an output and a status, in four runs.
    let capacity = 0;
    let buffer = 0;
    // The pointers the buffer holds: those of the last call, when it
    // committed the same symbols in the same order to the same streams; a
    // bar of the same symbols as the last then costs one comparison per
    // symbol instead of a lookup.
    // The universe is named by a number, not held: a universe dropped after
    // its last bar is still collected.
    let held = null; // { universe: its id, symbols, version }
    let universes = 0;
    const reserve = (count) => {
      if (count <= capacity) return;
      const wanted = Math.max(count, 2 * capacity, 64);
      const at = library.#malloc(16 * wanted);
      if (buffer) e.free(buffer);
      buffer = at;
      capacity = wanted;
      held = null;
    };
    const sameSymbols = (a, b) => {
      if (a.length !== b.length) return false;
      for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
      return true;
    };
    const MAGIC = new TextEncoder().encode('VNTRLUNI');
    const VERSION = 1;

    const Universe = class {
      #info;
      #values;
      // symbol -> { pointer, mark }: the stream, and the last call that
      // gave it a sample.
      #streams = new Map();
      #calls = 0;
      // Counts the changes of which symbols have streams.
      #version = 0;
      #id = ++universes;

      /**
       * Streams of one function with one set of options, keyed by symbol:
       * `new vantrel.Universe('highpass', { period: 48 })`. Only functions
       * of one value per sample.
       */
      constructor(name, options) {
        const info = library.info(name);
        const where = `new Universe(${info.name})`;
        if (options?.raw) throw new TypeError(`${where}: streams take the checked ranges only, not raw`);
        const values = library.#parameters(info, options, where);
        if (library.#width(info, values) !== 1) {
          throw new TypeError(`${where}: a universe runs functions of one value per sample, and ${info.name} gives rows`);
        }
        this.#info = info;
        this.#values = values;
        registry.register(this, this.#streams, this);
      }

      /** The table entry of the universe's function. */
      get info() {
        return this.#info;
      }

      /** Its parameters, by option name. */
      get parameters() {
        return Object.fromEntries(this.#info.parameters.map((p, k) => [p.option, this.#values[k]]));
      }

      /** The symbols that have a stream, in the order they came. */
      get symbols() {
        return [...this.#streams.keys()];
      }

      /** The number of symbols. */
      get size() {
        return this.#streams.size;
      }

      has(symbol) {
        return this.#streams.has(symbol);
      }

      /** Samples committed to a symbol's stream (0 for an unknown symbol). */
      samples(symbol) {
        const record = this.#streams.get(symbol);
        return record ? Number(e.vantrel_samples(record.pointer)) : 0;
      }

      /** Closes a symbol's stream; true if it had one. */
      remove(symbol) {
        const record = this.#streams.get(symbol);
        if (!record) return false;
        this.#version++;
        this.#streams.delete(symbol);
        e.vantrel_close(record.pointer);
        return true;
      }

      /**
       * One bar: a Map or a plain object of symbol to price. Every symbol's
       * stream takes its price in one library call and the results come
       * back keyed the same way, as a Map for a Map and an object for an
       * object. A symbol not seen before opens its stream with this price;
       * a symbol absent from the bar keeps its state. A NaN or infinite
       * price is refused: that symbol's stream stays as it was (a new
       * symbol gets no stream), every other symbol takes its price, and
       * then a RangeError names the refused symbols; its `results` holds
       * the others' outputs and `symbols` the refused ones.
       */
      update(bar) {
        return this.#keyed(bar, true, 'Universe.update');
      }

      /** The outputs that update(bar) would give, committing nothing. */
      peek(bar) {
        return this.#keyed(bar, false, 'Universe.peek');
      }

      /**
       * One bar as two aligned arrays, `symbols` (strings) and `prices`
       * (numbers): the outputs in a Float32Array in the symbols' order,
       * without the cost of a keyed result (about 0.1 µs per symbol in
       * V8). Refusals as for update; the error's `results` is this array,
       * NaN where a price was refused.
       */
      updateArrays(symbols, prices) {
        return this.#arrays(symbols, prices, true, 'Universe.updateArrays');
      }

      /** The outputs that updateArrays would give, committing nothing. */
      peekArrays(symbols, prices) {
        return this.#arrays(symbols, prices, false, 'Universe.peekArrays');
      }

      #arrays(symbols, prices, commit, where) {
        if (!Array.isArray(symbols)) throw new TypeError(`${where}: symbols must be an array of strings`);
        if (prices === null || typeof prices !== 'object' || prices.length !== symbols.length) {
          throw new TypeError(`${where}: prices must be an array as long as symbols (${symbols.length})`);
        }
        const { outputs, refused } = this.#each(symbols, prices, commit, where);
        if (refused.length) throw this.#refusal(symbols, prices, outputs, refused, commit, where);
        return outputs;
      }

      #keyed(bar, commit, where) {
        let symbols;
        let prices;
        const asMap = bar instanceof Map;
        if (asMap) {
          symbols = [];
          prices = [];
          bar.forEach((price, symbol) => {
            symbols.push(symbol);
            prices.push(price);
          });
        } else if (bar !== null && typeof bar === 'object' && !ArrayBuffer.isView(bar) && !Array.isArray(bar)) {
          symbols = Object.keys(bar);
          prices = symbols.map((symbol) => bar[symbol]);
        } else {
          throw new TypeError(`${where}: a bar is a Map or an object of symbol to price`);
        }
        const { outputs, refused } = this.#each(symbols, prices, commit, where);
        const results = asMap ? new Map() : {};
        const skip = new Set(refused.map(([i]) => i));
        for (let i = 0; i < symbols.length; ++i) {
          if (skip.has(i)) continue;
          if (asMap) results.set(symbols[i], outputs[i]);
          else results[symbols[i]] = outputs[i];
        }
        if (refused.length) throw this.#refusal(symbols, prices, results, refused, commit, where);
        return results;
      }

      #refusal(symbols, prices, results, refused, commit, where) {
        const names = refused.map(([i, s]) =>
          `${symbols[i]} (${s === NOT_FINITE ? prices[i] : library.#string(e.vantrel_status_text(s) >>> 0)})`);
        const error = new RangeError(
          `${where}: refused the price of ${names.join(', ')}; a stream takes finite prices only` +
            (commit ? '; those streams are as they were, and every other symbol took its price' : ''),
        );
        error.symbols = refused.map(([i]) => symbols[i]);
        error.results = results;
        return error;
      }

      // The one library call of a bar: the outputs in the symbols' order
      // (NaN where refused) and the refused entries' [index, status].
      #each(symbols, prices, commit, where) {
        if (!this.#info) throw new Error(`${where}: the universe was disposed`);
        const count = symbols.length;
        const outputs = new Float32Array(count).fill(NaN);
        const refused = [];
        if (count === 0) return { outputs, refused };
        // Each call marks the streams it gives a sample, which finds a
        // symbol given twice without a set of its own.
        const mark = ++this.#calls;
        const streams = this.#streams;
        // A new symbol gets a stream now; one whose price is refused, and
        // every one a peek opened, is closed again below.
        const opened = [];
        reserve(count);
        const known = held !== null && held.universe === this.#id && held.version === this.#version && sameSymbols(held.symbols, symbols);
        held = null;
        try {
          if (known) {
            const at = (buffer >>> 2) + capacity;
            for (let i = 0; i < count; ++i) {
              const price = prices[i];
              if (typeof price !== 'number') throw new TypeError(`${where}: the price of ${symbols[i]} is not a number (${typeof price})`);
              heap.f32[at + i] = price;
            }
          }
          for (let i = known ? count : 0; i < count; ++i) {
            const symbol = symbols[i];
            const price = prices[i];
            if (typeof symbol !== 'string') throw new TypeError(`${where}: a symbol is a string, got ${typeof symbol}`);
            if (typeof price !== 'number') throw new TypeError(`${where}: the price of ${symbol} is not a number (${typeof price})`);
            let record = streams.get(symbol);
            if (record === undefined) {
              record = { pointer: library.#open(this.#info, this.#values, where), mark: 0 };
              streams.set(symbol, record);
              opened.push(i);
            } else if (record.mark === mark) {
              throw new TypeError(`${where}: ${symbol} is given twice`);
            }
            record.mark = mark;
            // An open may have grown the memory (and renewed the views);
            // the buffer's offset stays.
            heap.u32[(buffer >>> 2) + i] = record.pointer;
            heap.f32[(buffer >>> 2) + capacity + i] = price;
          }
          const status = (commit ? e.vantrel_update_each : e.vantrel_peek_each)(
            buffer, buffer + 4 * capacity, count, buffer + 8 * capacity, buffer + 12 * capacity);
          const base = buffer >>> 2;
          if (status === OK) {
            outputs.set(heap.f32.subarray(base + 2 * capacity, base + 2 * capacity + count));
          } else {
            for (let i = 0; i < count; ++i) {
              const s = heap.i32[base + 3 * capacity + i];
              if (s === OK) outputs[i] = heap.f32[base + 2 * capacity + i];
              else refused.push([i, s]);
            }
          }
          if (commit) {
            // New symbols keep their streams, but for those refused.
            const bad = new Set(refused.map(([i]) => i));
            if (opened.length) this.#version++;
            opened.splice(0, opened.length, ...opened.filter((i) => bad.has(i)));
          }
          if (opened.length === 0) held = { universe: this.#id, symbols: symbols.slice(), version: this.#version };
          return { outputs, refused };
        } finally {
          for (const i of opened) {
            e.vantrel_close(streams.get(symbols[i]).pointer);
            streams.delete(symbols[i]);
          }
        }
      }

      /**
       * Every symbol's state, in one block of bytes: the Python package's
       * format, so either face continues the other's universe. Little-endian:
       * "VNTRLUNI", a format version and the byte length of a JSON
       * description ({"function", "parameters", "symbols"}, written as
       * Python's json.dumps writes it), then per symbol the byte length
       * (8 bytes) of its stream's state and the state in the library's own
       * format (the same on every build), and a CRC-32 of all that.
       */
      save() {
        if (!this.#info) throw new Error('Universe.save: the universe was disposed');
        const symbols = [...this.#streams.keys()];
        const text = `{"function": ${pythonJson(this.#info.name)}, "parameters": [${this.#values.join(', ')}], ` +
          `"symbols": [${symbols.map(pythonJson).join(', ')}]}`;
        const description = new TextEncoder().encode(text);
        const states = [...this.#streams.values()].map(({ pointer }) => library.#save(pointer, 'Universe.save'));
        const size = 16 + description.length + states.reduce((n, state) => n + 8 + state.length, 0) + 4;
        const out = new Uint8Array(size);
        const view = new DataView(out.buffer);
        out.set(MAGIC, 0);
        view.setUint32(8, VERSION, true);
        view.setUint32(12, description.length, true);
        out.set(description, 16);
        let at = 16 + description.length;
        for (const state of states) {
          view.setBigUint64(at, BigInt(state.length), true);
          out.set(state, at + 8);
          at += 8 + state.length;
        }
        view.setUint32(at, crc32(out.subarray(0, at)), true);
        return out;
      }

      /**
       * A universe that continues where the saved one stood (saved here or
       * by the Python package; its integer symbols become strings).
       */
      static load(data) {
        const where = 'Universe.load';
        if (!(data instanceof Uint8Array)) throw new TypeError(`${where}: the data must be a Uint8Array`);
        const bad = (why) => new Error(`${where}: not a saved universe (${why})`);
        if (data.length < 20 || MAGIC.some((byte, i) => data[i] !== byte)) throw bad('no magic number');
        const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
        const end = data.length - 4;
        if (view.getUint32(end, true) !== crc32(data.subarray(0, end))) throw bad('damaged or truncated: its checksum does not match');
        const version = view.getUint32(8, true);
        if (version !== VERSION) throw bad(`format version ${version}; this package reads ${VERSION}`);
        const length = view.getUint32(12, true);
        if (16 + length > end) throw bad('truncated');
        let description;
        try {
          description = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(data.subarray(16, 16 + length)));
        } catch {
          throw bad('its description is not JSON');
        }
        const { function: name, parameters, symbols } = description ?? {};
        const info = library.functions.find((f) => f.name === name);
        if (!info) throw bad(`no function ${name}`);
        if (!Array.isArray(parameters) || parameters.length !== info.parameters.length || !parameters.every(Number.isInteger)) {
          throw bad('its parameters');
        }
        if (!Array.isArray(symbols) || !symbols.every((s) => typeof s === 'string' || Number.isInteger(s))) throw bad('its symbols');
        const names = symbols.map(String);
        if (new Set(names).size !== names.length) throw bad('a symbol is there twice');
        const options = Object.fromEntries(info.parameters.map((p, k) => [p.option, parameters[k]]));
        const universe = new Universe(info.name, options);
        try {
          let at = 16 + length;
          for (const symbol of names) {
            if (at + 8 > end) throw bad('truncated');
            const size = Number(view.getBigUint64(at, true));
            if (at + 8 + size > end) throw bad('truncated');
            const pointer = library.#load(data.subarray(at + 8, at + 8 + size), where);
            universe.#streams.set(symbol, { pointer, mark: 0 });
            at += 8 + size;
            const got = library.#parametersOf(pointer);
            if (e.vantrel_function(pointer) !== info.index || got.some((v, i) => v !== parameters[i])) {
              throw bad(`the state of ${symbol} is of another function or other parameters`);
            }
          }
          if (at !== end) throw bad('bytes beyond its states');
        } catch (error) {
          universe.dispose();
          throw error;
        }
        return universe;
      }

      /** Whether dispose() has run. */
      get disposed() {
        return !this.#info;
      }

      /** Closes every stream now; later calls throw. */
      dispose() {
        if (!this.#info) return;
        registry.unregister(this);
        for (const { pointer } of this.#streams.values()) e.vantrel_close(pointer);
        this.#streams.clear();
        this.#version++;
        this.#info = null;
      }
    };
    if (typeof Symbol.dispose === 'symbol') Universe.prototype[Symbol.dispose] = Universe.prototype.dispose;
    return Universe;
  }

  #parametersOf(pointer) {
    const at = this.#malloc(16);
    try {
      const count = this.#e.vantrel_parameters(pointer, at);
      return Array.from(this.#heap.i32.subarray(at >>> 2, (at >>> 2) + count));
    } finally {
      this.#e.free(at);
    }
  }
}

// A string as Python's json.dumps writes it: JSON's escapes, and every
// character outside printable ASCII as \uXXXX.
const pythonJson = (text) =>
  JSON.stringify(text).replace(/[\u007f-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);

// CRC-32 (the polynomial of zlib and of the library's saved states).
let crcTable;
function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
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
