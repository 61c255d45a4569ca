// The page: a CSV file in, the series with its smoother, predictor and
// dominant cycle drawn underneath, with the cycle spectrum as a heatmap and
// the cycle's dominance, all computed in the browser by the vantrel
// package. The controls are built from the module's function table; the
// file is read by the tool's CSV rules (csv.js).
import uPlot from 'uplot';
import wasmBytes from '../../js/dist/vantrel.wasm';
import { load } from '../../js/vantrel.js';
import exampleCsv from '../../examples/data/prices.csv';
import { defaultColumn, headerNames, marksOptions, readCsv } from './csv.js';
import { drawSpectrum, scaledGrid } from './spectrum.js';

// What each panel draws: a function of the table, by name. A panel with
// `follows` has no controls of its own: it takes another panel's.
const PANELS = [
  { id: 'smoother', function: 'super_smoother', title: 'Series and smoother', withSeries: true },
  { id: 'predictor', function: 'griffiths_predictor', title: 'Predictor' },
  { id: 'cycle', function: 'dominant_cycle', title: 'Dominant cycle' },
  { id: 'spectrum', function: 'cycle_spectrum', title: 'Cycle spectrum', follows: 'cycle', heatmap: true },
  { id: 'dominance', function: 'cycle_dominance', title: 'Cycle dominance', follows: 'cycle' },
];

const $ = (selector) => document.querySelector(selector);
const state = {
  file: 'prices.csv', text: null, table: null, series: null, x: null,
  options: { column: null, missing: 'previous', decimal: '.', thousands: '', timeFormat: '', by: null, symbol: null },
  values: {}, results: {}, charts: {}, renders: 0, panels: [],
};

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
  node.append(...children);
  return node;
}

/**
 * The vantrel command line that computes a panel's column from the same
 * file: each option only where it differs from the tool's default.
 */
export function commandLine(info, values, { column, names, width, missing, decimal, thousands, timeFormat, by, file }) {
  const quote = (s) => (/^[\w.\/-]+$/.test(s) ? s : `'${s.replaceAll("'", "'\\''")}'`);
  const words = ['vantrel', info.command, ...info.parameters.map((p) => `--${p.name.replaceAll('_', '-')} ${values[p.option]}`)];
  if (defaultColumn(names, width) !== column) words.push('--column', quote(column));
  if (by) words.push('--by', quote(by));
  if (missing !== 'raise') words.push('--missing', missing);
  const marks = marksOptions({ decimal, thousands: thousands || (decimal === ',' ? '.' : '') });
  if (marks) words.push(marks);
  if (timeFormat === 'none') words.push('--no-time');
  else if (timeFormat) words.push('--time-format', timeFormat);
  words.push(quote(file));
  return words.join(' ');
}

function buildControls(vantrel) {
  const known = new Set(vantrel.functions.map((f) => f.name));
  state.panels = PANELS.filter((panel) => known.has(panel.function));
  for (const panel of state.panels) {
    const info = vantrel.info(panel.function);
    const fields = [];
    if (!panel.follows) {
      state.values[panel.id] = Object.fromEntries(info.parameters.map((p) => [p.option, p.default]));
      for (const p of info.parameters) {
        const input = element('input', {
          type: 'number', step: '1', min: p.minimum, max: p.maximum, value: p.default,
          name: p.option, 'data-panel': panel.id, title: p.description,
        });
        input.addEventListener('change', () => {
          const value = Number(input.value);
          if (!Number.isInteger(value) || value < p.minimum || value > p.maximum) {
            input.setCustomValidity(`${p.name}: ${p.minimum} to ${p.maximum}`);
            input.reportValidity();
            return;
          }
          input.setCustomValidity('');
          state.values[panel.id][p.option] = value;
          render(vantrel, state.panels.filter((q) => q.id === panel.id || q.follows === panel.id).map((q) => q.id));
        });
        fields.push(element('label', {}, `${p.name} `, input));
      }
    } else {
      fields.push(element('span', { class: 'follows' }, `the ${PANELS.find((q) => q.id === panel.follows).title.toLowerCase()}'s settings`));
    }
    const copy = element('a', { href: '#', class: 'copy', 'data-panel': panel.id }, 'copy the command line');
    copy.addEventListener('click', (event) => {
      event.preventDefault();
      const text = $(`#${panel.id} code`).textContent;
      navigator.clipboard?.writeText(text).then(
        () => (copy.textContent = 'copied'),
        () => (copy.textContent = 'select the line above and copy it'),
      );
      setTimeout(() => (copy.textContent = 'copy the command line'), 1500);
    });
    const summary = `${info.batchName ?? info.name}: ${info.summary}`;
    const section = element('section', { id: panel.id },
      element('h2', {}, panel.title, ' ', element('span', { class: 'summary' }, summary)),
      element('div', { class: 'controls' }, ...fields),
      element('p', { class: 'command' }, element('code'), ' ', copy),
      element('div', { class: panel.heatmap ? 'chart heatmap' : 'chart' }),
      element('p', { class: 'scale' }, `Output: ${info.scaleText}; ${info.warmup.text}.`
        + (panel.heatmap ? ' Each sample\'s column is scaled to its own strongest period; the line is the dominant cycle.' : '')));
    $('#panels').append(section);
  }
}

// Drops every chart and result: the page shows nothing of a file it could
// not read.
function clearCharts() {
  for (const chart of Object.values(state.charts)) chart.destroy();
  state.charts = {};
  state.results = {};
  state.series = null;
  for (const panel of state.panels) $(`#${panel.id} code`).textContent = '';
}

function fail(message) {
  clearCharts();
  $('#message').textContent = `${state.file}: ${message}`;
  $('#message').className = 'error';
  document.body.dataset.failures = String(Number(document.body.dataset.failures ?? 0) + 1);
}

// The file read with the current options, the chosen symbol's rows in time
// order (a newest-first file is computed oldest first, as the tool does).
function readTable() {
  const o = state.options;
  const table = readCsv(state.text, {
    column: o.column ? [o.column] : undefined, missing: o.missing, by: o.by || undefined,
    decimal: o.decimal, thousands: o.thousands || undefined,
    timeFormat: o.timeFormat && o.timeFormat !== 'none' ? o.timeFormat : undefined, noTime: o.timeFormat === 'none',
  });
  const column = table.columns[0];
  let rows = [...table.values[column].keys()];
  if (table.symbols) {
    const symbols = [...new Set(table.symbols)];
    if (!symbols.includes(o.symbol)) o.symbol = symbols[0];
    rows = rows.filter((r) => table.symbols[r] === o.symbol);
  }
  if (table.order === 'newest-first') rows.reverse();
  const values = table.values[column];
  const series = Float32Array.from(rows, (r) => values[r]);
  const x = table.times ? Float64Array.from(rows, (r) => table.times[r]) : Float64Array.from(rows, (_, i) => i);
  return { table, column, series, x, rows };
}

function render(vantrel, which = state.panels.map((p) => p.id)) {
  if (state.text === null) return;
  // The file is read again only when a reading option changed, not for a
  // function's parameter.
  const key = JSON.stringify([state.file, state.text.length, state.options]);
  let read = state.read?.key === key ? state.read : null;
  try {
    read ??= { key, ...readTable() };
  } catch (error) {
    state.read = null;
    fail(error.message);
    return;
  }
  state.read = read;
  const { table, column, series, x } = read;
  state.table = table;
  state.series = series;
  state.x = x;
  state.options.column = column;
  updateChoices(table);
  const symbol = table.symbols ? `, symbol ${state.options.symbol} (${series.length} of ${table.lines.length} rows)` : '';
  const order = table.order === 'newest-first' ? '; newest first in the file, computed and shown oldest first' : '';
  $('#message').textContent = `${state.file}: ${table.lines.length} rows, column ${column}${symbol}${order}`
    + (table.warnings.length ? `. ${table.warnings.filter((w) => !/newest first/.test(w)).join(' ')}` : '');
  $('#message').className = '';
  const times = Boolean(table.times);
  for (const panel of state.panels.filter((p) => which.includes(p.id))) {
    const info = vantrel.info(panel.function);
    const values = state.values[panel.follows ?? panel.id];
    const output = vantrel.compute(info.name, series, values);
    const rows = output instanceof Float32Array ? null : output;
    state.results[panel.id] = { function: info.name, values: { ...values }, output: rows ? rows.values : output, periods: rows?.periods ?? null };
    $(`#${panel.id} code`).textContent = commandLine(info, values, {
      column, names: table.header ? table.names : [], width: table.width, missing: state.options.missing,
      decimal: state.options.decimal, thousands: state.options.thousands, timeFormat: state.options.timeFormat,
      by: table.by, file: state.file,
    });
    if (panel.heatmap) {
      const cycle = state.results.cycle?.function === 'dominant_cycle' && sameValues(state.results.cycle.values, values)
        ? state.results.cycle.output : vantrel.compute('dominant_cycle', series, values);
      const box = $(`#${panel.id} .chart`);
      const started = performance.now();
      const picture = { x, times, periods: output.periods, grid: scaledGrid(output.values, output.width), cycle };
      drawSpectrum(box, picture);
      // The grid the figure was drawn from, for the tests; the draw's time.
      state.charts[panel.id] = {
        picture, destroy: () => box.replaceChildren(), resize: () => drawSpectrum(box, picture),
      };
      state.results[panel.id].drawMs = performance.now() - started;
      continue;
    }
    // uPlot draws a gap for null, not for NaN.
    const drawn = (v) => Array.from(v, (y) => (Number.isNaN(y) ? null : y));
    const data = panel.withSeries ? [x, drawn(series), drawn(output)] : [x, drawn(output)];
    const colours = { cycle: '#2e7d32', dominance: '#7b1fa2' };
    const lines = panel.withSeries
      ? [{ label: column, stroke: '#555b66', width: 1 }, { label: info.name, stroke: '#d03a2a', width: 1.5 }]
      : [{ label: info.name, stroke: colours[panel.id] ?? '#1f5fa8', width: 1.5 }];
    const old = state.charts[panel.id];
    if (old && old.series.length === lines.length + 1 && old.scales.x.time === times) {
      old.setData(data);
      old.setSeries(1, { label: lines[0].label });
    } else {
      old?.destroy();
      const box = $(`#${panel.id} .chart`);
      state.charts[panel.id] = new uPlot(
        {
          width: box.clientWidth || 900, height: panel.withSeries ? 260 : 170,
          scales: { x: { time: times }, ...(panel.id === 'dominance' && { y: { range: [0, 1] } }) },
          cursor: { sync: { key: 'vantrel' } },
          series: [{ label: times ? table.time : 'sample' }, ...lines], legend: { live: true },
        },
        data, box);
    }
  }
  state.renders += 1;
  document.body.dataset.renders = String(state.renders);
}

const sameValues = (a, b) => Object.keys(a).every((k) => a[k] === b[k]);

// The column, symbol-column and symbol choices of the file just read.
function updateChoices(table) {
  const fill = (select, options, value) => {
    const wanted = options.map(([v]) => v).join('\n');
    if (select.dataset.options !== wanted) {
      select.replaceChildren(...options.map(([v, text]) => element('option', { value: v }, text)));
      select.dataset.options = wanted;
    }
    select.value = value ?? '';
  };
  const names = table.names;
  const columns = [...new Set([...table.numeric, ...table.columns])];
  fill($('#column'), columns.map((n) => [n, n]), state.options.column);
  const textColumns = names.filter((n) => !table.numeric.includes(n) && n !== table.time);
  fill($('#by'), [['', 'none: one series'], ...textColumns.map((n) => [n, n])], state.options.by ?? '');
  const symbols = table.symbols ? [...new Set(table.symbols)] : [];
  fill($('#symbol'), symbols.map((s) => [s, s]), state.options.symbol);
  $('#symbol').disabled = symbols.length === 0;
}

function useText(vantrel, text, file) {
  state.read = null;
  state.text = text;
  state.file = file;
  Object.assign(state.options, { column: null, by: null, symbol: null });
  // A long file (a column of symbols named symbol or ticker) is read one
  // series per symbol; the user picks the symbol.
  const names = headerNames(text, { decimal: state.options.decimal, thousands: state.options.thousands || undefined });
  state.options.by = names.find((n) => /^(symbol|ticker)$/i.test(n.trim())) ?? null;
  render(vantrel);
}

async function main() {
  const started = performance.now();
  const vantrel = await load(wasmBytes);
  buildControls(vantrel);
  const readFile = (file) => file?.text().then((text) => useText(vantrel, text, file.name));
  $('#file').addEventListener('change', (event) => readFile(event.target.files[0]));
  $('#example').addEventListener('click', () => useText(vantrel, exampleCsv, 'prices.csv'));
  const bind = (id, key, value = (v) => v) => {
    $(id).value = state.options[key] ?? '';
    $(id).addEventListener('change', (event) => {
      state.options[key] = value(event.target.value);
      render(vantrel);
    });
  };
  bind('#missing', 'missing');
  bind('#decimal', 'decimal');
  bind('#thousands', 'thousands');
  bind('#timeFormat', 'timeFormat');
  bind('#column', 'column');
  bind('#by', 'by', (v) => v || null);
  bind('#symbol', 'symbol');
  const drop = document.body;
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('dragging');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('dragging'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('dragging');
    readFile(event.dataTransfer.files[0]);
  });
  window.addEventListener('resize', () => {
    for (const [id, chart] of Object.entries(state.charts)) {
      const width = $(`#${id} .chart`).clientWidth;
      if (chart.setSize) chart.setSize({ width, height: chart.height });
      else chart.resize();
    }
  });
  // For tests and the curious: the table, the results of the last render.
  // readyAt counts from the start of the navigation.
  window.vantrelPage = { vantrel, state, readyAt: performance.now(), startedAt: started };
  document.body.dataset.ready = 'true';
}

main().catch((error) => {
  document.getElementById('message').textContent = `vantrel: ${error.message}`;
  document.getElementById('message').className = 'error';
});
