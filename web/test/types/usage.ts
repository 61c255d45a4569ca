// The package's declarations as a TypeScript user meets them: every call
// below must type-check under --strict, and every misuse marked as an
// expected error must be refused (so the types are not `any`).
import { load } from '../../../js/vantrel.js';
import type { Rows, Stream, Universe, Vantrel } from '../../../js/vantrel.js';

export async function use(): Promise<number> {
  const vantrel: Vantrel = await load();
  const prices = new Float32Array(100);
  const smooth: Float32Array = vantrel.superSmoother(prices, { period: 10 });
  const ahead: Float32Array = vantrel.griffithsPredictor([1, 2, 3], { stepsAhead: 2, raw: true });
  const spectrum: Rows = vantrel.cycleSpectrum(prices, { lower: 10, upper: 48, length: 40 });
  const first: number = spectrum.values[0] + (spectrum.periods?.[0] ?? 0) + spectrum.width;
  const names: string[] = spectrum.names;
  const dominance: Float32Array = vantrel.cycleDominance(prices);
  const width: number = vantrel.outputWidth('cycle_spectrum', { lower: 10, upper: 20 });

  const cycle = new vantrel.DominantCycle({ lower: 10, upper: 48 });
  const now: number = cycle.update(101.5);
  const many: Float32Array = cycle.update(prices);
  const row: Float32Array = new vantrel.CycleSpectrum().update(101.5);
  const peeked: Float32Array = new vantrel.CycleSpectrum().peek(101.5);
  const state: Uint8Array = cycle.save();
  const again: Stream<unknown, number | Float32Array> = vantrel.loadStream(state);
  again.dispose();

  const universe: Universe = new vantrel.Universe('highpass', { period: 48 });
  const byMap: Map<string, number> = universe.update(new Map([['AAPL', 189.5]]));
  const byObject: Record<string, number> = universe.update({ AAPL: 190 });
  const aligned: Float32Array = universe.updateArrays(['AAPL'], [191]);
  const loaded: Universe = vantrel.Universe.load(universe.save());
  const symbols: string[] = loaded.symbols;

  // @ts-expect-error: options are named in camel case
  vantrel.griffithsPredictor(prices, { steps_ahead: 2 });
  // @ts-expect-error: a series is numbers
  vantrel.highpass('1,2,3');
  // @ts-expect-error: a stream takes the checked ranges only
  new vantrel.Highpass({ period: 10, raw: true });
  // @ts-expect-error: a spectrum's row is an array, not a number
  const wrong: number = new vantrel.CycleSpectrum().update(1);

  return smooth[0] + ahead[0] + first + names.length + dominance[0] + width + now + many[0] + row[0] + peeked[0] +
    byMap.size + Object.keys(byObject).length + aligned[0] + symbols.length + wrong;
}
