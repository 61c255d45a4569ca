// Types of the vantrel package. The names, defaults and ranges are those of
// the module's function table (load().functions), which the tests hold these
// declarations to.

/** A series: a Float32Array (used as it is) or any array or iterable of numbers (rounded to float). */
export type Series = Float32Array | ArrayLike<number> | Iterable<number>;

export interface ParameterInfo {
  /** The table's name: "period", "lower", "upper", "length", "steps_ahead". */
  readonly name: string;
  /** The option's name in this package: "period", ..., "stepsAhead". */
  readonly option: string;
  readonly description: string;
  readonly default: number;
  /** The checked range, enforced unless `raw: true`. */
  readonly minimum: number;
  readonly maximum: number;
  /** The batch function's own range, accepted with `raw: true`. */
  readonly rawMinimum: number;
  readonly rawMaximum: number;
}

export type FunctionName =
  | 'highpass'
  | 'super_smoother'
  | 'simple_predictor'
  | 'griffiths_predictor'
  | 'dominant_cycle'
  | 'cycle_spectrum'
  | 'cycle_dominance';

export interface FunctionInfo {
  readonly index: number;
  readonly name: FunctionName;
  /** This package's method: "dominantCycle". */
  readonly method: string;
  /** The vantrel tool's subcommand: "dominant-cycle". */
  readonly command: string;
  /** The stream class: "DominantCycle". */
  readonly className: string;
  /** The vantrel.h export: "GriffithsDominantCycle"; null for the functions it does not export (all run through vantrel_run). */
  readonly batchName: string | null;
  readonly summary: string;
  readonly parameters: readonly ParameterInfo[];
  /** The leading placeholder outputs: fixed, plus the value of parameter `parameter` when it is 0 or more. */
  readonly warmup: { readonly fixed: number; readonly parameter: number; readonly text: string };
  /** Indices of two parameters of which the first must not exceed the second, or null. */
  readonly ordered: readonly [number, number] | null;
  readonly scale: 'input' | 'band_limited' | 'normalized' | 'period' | 'power' | 'share';
  readonly scaleText: string;
  /** Values per output row, unless outputSpan is set. */
  readonly outputWidth: number;
  /** Indices of two parameters: the row holds one value per period from the first to the second; or null. */
  readonly outputSpan: readonly [number, number] | null;
  /** A wide row's column names are this prefix and the period ("power_10"); null for one value. */
  readonly columnPrefix: string | null;
}

/** With `raw: true` a batch call accepts the C function's whole range and gets its documented fallback. */
export interface RawOption {
  raw?: boolean;
}
export interface HighpassOptions extends RawOption {
  period?: number;
}
export interface SuperSmootherOptions extends RawOption {
  period?: number;
}
export interface SimplePredictorOptions extends RawOption {}
export interface GriffithsPredictorOptions extends RawOption {
  lower?: number;
  upper?: number;
  length?: number;
  stepsAhead?: number;
}
export interface DominantCycleOptions extends RawOption {
  lower?: number;
  upper?: number;
  length?: number;
}
export interface CycleSpectrumOptions extends DominantCycleOptions {}
export interface CycleDominanceOptions extends DominantCycleOptions {}

/** Rows of a function with more than one value per sample. */
export interface Rows {
  /** The period of each value of a row, ascending (the spectrum: lower to upper). */
  readonly periods: number[] | null;
  /** Each value's column name, as the tool writes it: "power_10", ... */
  readonly names: string[];
  /** Values per row. */
  readonly width: number;
  /** One row of `width` floats per sample, row-major: sample i's are values[i * width .. i * width + width - 1]. */
  readonly values: Float32Array;
}

/** A stream: one sample (or piece) at a time, the batch function's bits. */
export interface Stream<Options, Output = number> {
  /** Commits one sample and returns its output (a row for the spectrum); a NaN or infinite sample throws a RangeError and commits nothing. */
  update(sample: number): Output;
  /** Commits samples and returns their output rows, row-major; a NaN or infinite sample throws a RangeError (with `index`) and commits nothing. */
  update(samples: Series): Float32Array;
  /** The output that `next` would get, committing nothing. */
  peek(next: number): Output;
  /** Values per output row. */
  readonly width: number;
  /** The periods of a spectrum's row; null for other functions. */
  readonly periods: number[] | null;
  /** An independent copy. */
  clone(): this;
  /** The whole state in the C library's format, which every build loads. */
  save(): Uint8Array;
  /** Samples committed so far. */
  readonly samples: number;
  /** Leading outputs that are placeholders. */
  readonly warmup: number;
  readonly parameters: Required<Omit<Options, 'raw'>>;
  readonly disposed: boolean;
  /** Frees the stream's WebAssembly memory now; later calls throw. */
  dispose(): void;
}

export interface StreamClass<Options, Output = number> {
  new (options?: Omit<Options, 'raw'>): Stream<Options, Output>;
  /** A stream that continues where the saved one stood (a TypeError if the state is of another function). */
  load(state: Uint8Array): Stream<Options, Output>;
  readonly info: FunctionInfo;
}

/** A bar: symbol to price. */
export type Bar = Map<string, number> | Record<string, number>;

/**
 * Streams of one function, keyed by symbol, all given their samples in one
 * library call per bar. A refused (NaN or infinite) price throws a
 * RangeError after every other symbol took its price; the error's `symbols`
 * names the refused ones and `results` holds the others' outputs.
 */
export interface Universe {
  /** Each symbol's output for its price; new symbols open their stream, absent ones keep their state. */
  update(bar: Map<string, number>): Map<string, number>;
  update(bar: Record<string, number>): Record<string, number>;
  /** What update would give, committing nothing. */
  peek(bar: Map<string, number>): Map<string, number>;
  peek(bar: Record<string, number>): Record<string, number>;
  /** The same over two aligned arrays, without a keyed result: the outputs in the symbols' order. */
  updateArrays(symbols: readonly string[], prices: ArrayLike<number>): Float32Array;
  peekArrays(symbols: readonly string[], prices: ArrayLike<number>): Float32Array;
  /** Every symbol's state (the library's format for each), with the function and its parameters: the Python package's format. */
  save(): Uint8Array;
  readonly symbols: string[];
  readonly size: number;
  has(symbol: string): boolean;
  /** Samples committed to a symbol's stream (0 for an unknown one). */
  samples(symbol: string): number;
  /** Closes a symbol's stream; true if it had one. */
  remove(symbol: string): boolean;
  readonly info: FunctionInfo;
  readonly parameters: Record<string, number>;
  readonly disposed: boolean;
  dispose(): void;
}

export interface UniverseClass {
  /** Streams of a one-value function of the table, with these options for every symbol. */
  new (name: string, options?: Record<string, number>): Universe;
  /** A universe that continues where the saved one stood. */
  load(data: Uint8Array): Universe;
}

export interface Vantrel {
  readonly functions: readonly FunctionInfo[];
  info(name: string): FunctionInfo;

  highpass(input: Series, options?: HighpassOptions): Float32Array;
  superSmoother(input: Series, options?: SuperSmootherOptions): Float32Array;
  simplePredictor(input: Series, options?: SimplePredictorOptions): Float32Array;
  griffithsPredictor(input: Series, options?: GriffithsPredictorOptions): Float32Array;
  dominantCycle(input: Series, options?: DominantCycleOptions): Float32Array;
  /** The power of each scanned period at every sample: one row per sample, ascending by period. */
  cycleSpectrum(input: Series, options?: CycleSpectrumOptions): Rows;
  /** The share of the scanned power held by the strongest period, at every sample. */
  cycleDominance(input: Series, options?: CycleDominanceOptions): Float32Array;
  /** Any function by its table name, through vantrel_run: a Float32Array, or Rows for a function of wider rows. */
  compute(name: string, input: Series, options?: Record<string, number | boolean>): Float32Array | Rows;
  /** Values per output row of a function with these options. */
  outputWidth(name: string, options?: Record<string, number | boolean>): number;

  readonly Highpass: StreamClass<HighpassOptions>;
  readonly SuperSmoother: StreamClass<SuperSmootherOptions>;
  readonly SimplePredictor: StreamClass<SimplePredictorOptions>;
  readonly GriffithsPredictor: StreamClass<GriffithsPredictorOptions>;
  readonly DominantCycle: StreamClass<DominantCycleOptions>;
  readonly CycleSpectrum: StreamClass<CycleSpectrumOptions, Float32Array>;
  readonly CycleDominance: StreamClass<CycleDominanceOptions>;
  /** A stream of whichever function the state was saved from. */
  loadStream(state: Uint8Array): Stream<unknown, number | Float32Array>;
  readonly Universe: UniverseClass;

  /** Bytes of the WebAssembly heap in use. */
  heapInUse(): number;
  /** Bytes of the module's memory (it only grows). */
  readonly memoryBytes: number;
}

/**
 * Loads the module (by default dist/vantrel.wasm beside this file; or its
 * URL, bytes, a Response or a compiled module) into its own instance.
 */
export function load(source?: URL | string | BufferSource | Response | WebAssembly.Module): Promise<Vantrel>;
