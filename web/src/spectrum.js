// The cycle spectrum as a heatmap: time across, period up, each sample's
// column scaled to its own strongest power, in a perceptual colour map with
// its legend, and the dominant cycle drawn over it. ECharts draws it: its
// heatmap series and continuous colour legend (visualMap), with only those
// parts and the line series bundled (see README.md for why).
import * as echarts from 'echarts/core';
import { HeatmapChart, LineChart } from 'echarts/charts';
import { GridComponent, TooltipComponent, VisualMapComponent } from 'echarts/components';
import { CanvasRenderer } from 'echarts/renderers';

echarts.use([HeatmapChart, LineChart, GridComponent, TooltipComponent, VisualMapComponent, CanvasRenderer]);

// Viridis at nine stops: perceptually uniform, readable in grey and by the
// colour-blind.
const VIRIDIS = ['#440154', '#472d7b', '#3b528b', '#2c728e', '#21918c', '#28ae80', '#5ec962', '#addc30', '#fde725'];

/**
 * Each row of the spectrum scaled to its own strongest power, as the
 * heatmap's cells: [sample, period index, share of the row's strongest],
 * in doubles. The strongest is chosen as the dominant cycle chooses (NaN
 * never); a row with no positive power (the warm-up, a flat input) has no
 * cells; when the strongest is infinite, the infinite powers get 1 and the
 * others 0.
 */
export function scaledRows(values, width) {
  const cells = [];
  const rows = width > 0 ? values.length / width : 0;
  for (let i = 0; i < rows; ++i) {
    let strongest = -Infinity;
    for (let k = 0; k < width; ++k) {
      const p = values[i * width + k];
      if (p > strongest) strongest = p;
    }
    if (!(strongest > 0)) continue;
    for (let k = 0; k < width; ++k) {
      const p = values[i * width + k];
      if (Number.isNaN(p)) continue;
      cells.push([i, k, strongest === Infinity ? (p === Infinity ? 1 : 0) : p / strongest]);
    }
  }
  return cells;
}

const day = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 10);

/**
 * Draws the heatmap into `box` and returns the ECharts instance. x: each
 * sample's time in seconds (times) or its index; periods: the rows' periods
 * ascending; rows: scaledRows' cells; cycle: the dominant cycle per sample.
 */
export function drawSpectrum(box, { x, times, periods, rows, cycle }) {
  const chart = echarts.init(box, null, { renderer: 'canvas', height: 300 });
  const labels = Array.from(x, (t) => (times ? day(t) : String(t)));
  const low = periods[0];
  const line = Array.from(cycle, (p, i) => (Number.isFinite(p) && p >= low && p <= periods[periods.length - 1] ? [i, p - low] : [i, null]));
  chart.setOption({
    animation: false,
    grid: { left: 48, right: 16, top: 12, bottom: 78 },
    tooltip: {
      trigger: 'item',
      formatter: (item) => (item.seriesIndex === 0
        ? `${labels[item.value[0]]}: period ${periods[item.value[1]]}, ${(100 * item.value[2]).toFixed(1)}% of the strongest`
        : `${labels[item.value[0]]}: dominant cycle ${low + item.value[1]}`),
    },
    xAxis: { type: 'category', data: labels, splitArea: { show: false }, axisLabel: { hideOverlap: true } },
    yAxis: { type: 'category', data: periods.map(String), name: 'period', nameLocation: 'middle', nameGap: 32, axisLabel: { interval: 4 } },
    visualMap: {
      type: 'continuous', min: 0, max: 1, dimension: 2, seriesIndex: 0, calculable: false,
      orient: 'horizontal', left: 'center', bottom: 4, itemHeight: 220, itemWidth: 12,
      text: ['the strongest period', '0'], inRange: { color: VIRIDIS },
    },
    series: [
      { type: 'heatmap', name: 'power', data: rows, progressive: 0, emphasis: { disabled: true } },
      { type: 'line', name: 'dominant cycle', data: line, showSymbol: false, connectNulls: false, lineStyle: { color: '#ff5a36', width: 1.2 }, z: 3 },
    ],
  });
  return chart;
}
