// The cycle spectrum as a heatmap: time across, period up, each sample's
// column scaled to its own strongest power, in a perceptual colour map with
// its legend, and the dominant cycle drawn over it. Observable Plot draws
// it: its raster mark paints the grid as one image (one pixel per sample and
// period, scaled to the chart), its colour scale gives the legend, and its
// line mark the dominant cycle (see README.md for why this library).
import * as Plot from '@observablehq/plot';

/**
 * Each row of the spectrum scaled to its own strongest power, as the
 * heatmap's grid: Float64Array of width x samples values, period-major
 * (grid[k * samples + i] is period k's share at sample i, the raster's
 * row order), in doubles. The strongest is chosen as the dominant cycle
 * chooses (NaN never); a row with no positive power (the warm-up, a flat
 * input) is NaN, drawn blank; when the strongest is infinite, the infinite
 * powers get 1 and the others 0.
 */
export function scaledGrid(values, width) {
  const samples = width > 0 ? values.length / width : 0;
  const grid = new Float64Array(width * samples).fill(NaN);
  for (let i = 0; i < samples; ++i) {
    let strongest = -Infinity;
    for (let k = 0; k < width; ++k) {
      const p = values[i * width + k];
      if (p > strongest) strongest = p;
    }
    if (!(strongest > 0)) continue;
    for (let k = 0; k < width; ++k) {
      const p = values[i * width + k];
      if (Number.isNaN(p)) continue;
      grid[k * samples + i] = strongest === Infinity ? (p === Infinity ? 1 : 0) : p / strongest;
    }
  }
  return grid;
}

const day = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 10);

/**
 * Draws the heatmap into `box` (replacing what it held) and returns the
 * figure. x: each sample's time in seconds (times) or its index; periods:
 * the grid's periods ascending; grid: scaledGrid's values; cycle: the
 * dominant cycle per sample.
 */
export function drawSpectrum(box, { x, times, periods, grid, cycle }) {
  const samples = x.length;
  const low = periods[0];
  const high = periods[periods.length - 1];
  const line = Array.from(cycle, (p, i) => ({ i: i + 0.5, p: Number.isFinite(p) && p >= low && p <= high && p > 0 ? p : NaN }));
  const figure = Plot.plot({
    width: box.clientWidth || 900,
    height: 280,
    marginLeft: 48,
    style: { fontSize: '11px' },
    x: {
      domain: [0, samples], label: null,
      tickFormat: (i) => (times ? (i < samples ? day(x[Math.floor(i)]) : '') : String(i)),
      ticks: 8,
    },
    y: { domain: [low - 0.5, high + 0.5], label: 'period', ticks: Math.min(10, periods.length) },
    color: { type: 'linear', domain: [0, 1], scheme: 'viridis', legend: true, label: 'share of the sample\'s strongest period', unknown: 'transparent' },
    marks: [
      Plot.raster(grid, { width: samples, height: periods.length, x1: 0, x2: samples, y1: low - 0.5, y2: high + 0.5, imageRendering: 'pixelated' }),
      Plot.line(line, { x: 'i', y: 'p', stroke: '#ff5a36', strokeWidth: 1.2 }),
    ],
  });
  box.replaceChildren(figure);
  return figure;
}
