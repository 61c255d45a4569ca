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

export type FunctionName = 'highpass' | 'super_smoother' | 'simple_predictor' | 'griffiths_predictor' | 'dominant_cycle';

export interface FunctionInfo {
  readonly index: number;
  readonly name: FunctionName;
  /** This package's method: "dominantCycle". */
  readonly method: string;
  /** The vantrel tool's subcommand: "dominant-cycle". */
  readonly command: string;
  /** The stream class: "DominantCycle". */
  readonly className: string;
  /** The C export: "GriffithsDominantCycle". */
  readonly batchName: string;
  readonly summary: string;
  readonly parameters: readonly ParameterInfo[];
  /** The leading placeholder outputs: fixed, plus the value of parameter `parameter` when it is 0 or more. */
  readonly warmup: { readonly fixed: number; readonly parameter: number; readonly text: string };
  /** Indices of two parameters of which the first must not exceed the second, or null. */
  readonly ordered: readonly [number, number] | null;
  readonly scale: 'input' | 'band_limited' | 'normalized' | 'period' | 'power' | 'share';
  readonly scaleText: string;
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

/** A stream: one sample (or piece) at a time, the batch function's bits. */
export interface Stream<Options> {
  /** Commits one sample and returns its output; a NaN or infinite sample throws a RangeError and commits nothing. */
  update(sample: number): number;
  /** Commits samples and returns their outputs; a NaN or infinite sample throws a RangeError (with `index`) and commits nothing. */
  update(samples: Series): Float32Array;
  /** The output that `next` would get, committing nothing. */
  peek(next: number): number;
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

export interface StreamClass<Options> {
  new (options?: Omit<Options, 'raw'>): Stream<Options>;
  /** A stream that continues where the saved one stood (a TypeError if the state is of another function). */
  load(state: Uint8Array): Stream<Options>;
  readonly info: FunctionInfo;
}

export interface Vantrel {
  readonly functions: readonly FunctionInfo[];
  info(name: string): FunctionInfo;

  highpass(input: Series, options?: HighpassOptions): Float32Array;
  superSmoother(input: Series, options?: SuperSmootherOptions): Float32Array;
  simplePredictor(input: Series, options?: SimplePredictorOptions): Float32Array;
  griffithsPredictor(input: Series, options?: GriffithsPredictorOptions): Float32Array;
  dominantCycle(input: Series, options?: DominantCycleOptions): Float32Array;
  /** Any batch function by its table name. */
  compute(name: string, input: Series, options?: Record<string, number | boolean>): Float32Array;

  readonly Highpass: StreamClass<HighpassOptions>;
  readonly SuperSmoother: StreamClass<SuperSmootherOptions>;
  readonly SimplePredictor: StreamClass<SimplePredictorOptions>;
  readonly GriffithsPredictor: StreamClass<GriffithsPredictorOptions>;
  readonly DominantCycle: StreamClass<DominantCycleOptions>;
  /** A stream of whichever function the state was saved from. */
  loadStream(state: Uint8Array): Stream<unknown>;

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
