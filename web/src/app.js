// The page: a CSV file in, the series with its smoother, predictor and
// dominant cycle drawn underneath, all computed in the browser by the
// vantrel package. The controls are built from the module's function table.
import uPlot from 'uplot';
import wasmBytes from '../../js/dist/vantrel.wasm';
import { load } from '../../js/vantrel.js';
import exampleCsv from '../../examples/data/prices.csv';
import { defaultColumn, parseCsv } from './csv.js';

// What each panel draws: a function of the table, by name.
const PANELS = [
  { id: 'smoother', function: 'super_smoother', title: 'Series and smoother', withSeries: true },
  { id: 'predictor', function: 'griffiths_predictor', title: 'Predictor' },
  { id: 'cycle', function: 'dominant_cycle', title: 'Dominant cycle' },
];

const $ = (selector) => document.querySelector(selector);
const state = { file: 'prices.csv', table: null, column: null, missing: 'previous', values: {}, results: {}, charts: {}, renders: 0 };

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
  node.append(...children);
  return node;
}

/**
 * The vantrel command line that computes a panel's column from the same
 * file: --column only where the tool would choose another, --missing only
 * where it is not the tool's default (raise).
 */
export function commandLine(info, values, { column, names, missing, file }) {
  const quote = (s) => (/^[\w.\/-]+$/.test(s) ? s : `'${s.replaceAll("'", "'\\''")}'`);
  const words = ['vantrel', info.command, ...info.parameters.map((p) => `--${p.name.replaceAll('_', '-')} ${values[p.option]}`)];
  if (defaultColumn(names) !== column) words.push('--column', quote(column));
  if (missing !== 'raise') words.push('--missing', missing);
  words.push(quote(file));
  return words.join(' ');
}

function buildControls(vantrel) {
  for (const panel of PANELS) {
    const info = vantrel.info(panel.function);
    state.values[panel.id] = Object.fromEntries(info.parameters.map((p) => [p.option, p.default]));
    const fields = info.parameters.map((p) => {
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
        render(vantrel, [panel.id]);
      });
      return element('label', {}, `${p.name} `, input);
    });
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
    const section = element('section', { id: panel.id },
      element('h2', {}, panel.title, ' ', element('span', { class: 'summary' }, `${info.batchName}: ${info.summary}`)),
      element('div', { class: 'controls' }, ...fields),
      element('p', { class: 'command' }, element('code'), ' ', copy),
      element('div', { class: 'chart' }),
      element('p', { class: 'scale' }, `Output: ${info.scaleText}; ${info.warmup.text}.`));
    $('#panels').append(section);
  }
}

function render(vantrel, which = PANELS.map((p) => p.id)) {
  if (!state.table || !state.column) return;
  let series;
  try {
    series = state.table.column(state.column, state.missing);
  } catch (error) {
    $('#message').textContent = `${state.file}: ${error.message}`;
    $('#message').className = 'error';
    return;
  }
  $('#message').textContent = `${state.file}: ${state.table.rows} rows, column ${state.column}`;
  $('#message').className = '';
  const times = state.table.times();
  const x = times ?? Float64Array.from(series, (_, i) => i);
  for (const panel of PANELS.filter((p) => which.includes(p.id))) {
    const info = vantrel.info(panel.function);
    const values = state.values[panel.id];
    const output = vantrel.compute(info.name, series, values);
    state.results[panel.id] = { function: info.name, values: { ...values }, output };
    $(`#${panel.id} code`).textContent = commandLine(info, values, {
      column: state.column, names: state.table.names, missing: state.missing, file: state.file,
    });
    // uPlot draws a gap for null, not for NaN.
    const drawn = (values) => Array.from(values, (v) => (Number.isNaN(v) ? null : v));
    const data = panel.withSeries ? [x, drawn(series), drawn(output)] : [x, drawn(output)];
    const lines = panel.withSeries
      ? [{ label: state.column, stroke: '#555b66', width: 1 }, { label: info.name, stroke: '#d03a2a', width: 1.5 }]
      : [{ label: info.name, stroke: panel.id === 'cycle' ? '#2e7d32' : '#1f5fa8', width: 1.5 }];
    const old = state.charts[panel.id];
    if (old && old.series.length === lines.length + 1 && old.scales.x.time === Boolean(times)) {
      old.setData(data);
      old.setSeries(1, { label: lines[0].label });
    } else {
      old?.destroy();
      const box = $(`#${panel.id} .chart`);
      state.charts[panel.id] = new uPlot(
        {
          width: box.clientWidth || 900, height: panel.withSeries ? 260 : 170,
          scales: { x: { time: Boolean(times) } }, cursor: { sync: { key: 'vantrel' } },
          series: [{ label: times ? state.table.names[0] : 'sample' }, ...lines], legend: { live: true },
        },
        data, box);
    }
  }
  state.renders += 1;
  document.body.dataset.renders = String(state.renders);
}

function useText(vantrel, text, file) {
  try {
    const table = parseCsv(text);
    if (!table.chosen) throw new Error('the file has no column of numbers');
    state.table = table;
    state.file = file;
    state.column = table.chosen;
    const select = $('#column');
    select.replaceChildren(...table.numeric.map((name) => element('option', { value: name }, name)));
    select.value = state.column;
    render(vantrel);
  } catch (error) {
    $('#message').textContent = `${file}: ${error.message}`;
    $('#message').className = 'error';
  }
}

async function main() {
  const started = performance.now();
  const vantrel = await load(wasmBytes);
  buildControls(vantrel);
  const readFile = (file) => file?.text().then((text) => useText(vantrel, text, file.name));
  $('#file').addEventListener('change', (event) => readFile(event.target.files[0]));
  $('#example').addEventListener('click', () => useText(vantrel, exampleCsv, 'prices.csv'));
  $('#missing').value = state.missing;
  $('#missing').addEventListener('change', (event) => {
    state.missing = event.target.value;
    render(vantrel);
  });
  $('#column').addEventListener('change', (event) => {
    state.column = event.target.value;
    render(vantrel);
  });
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
    for (const [id, chart] of Object.entries(state.charts)) chart.setSize({ width: $(`#${id} .chart`).clientWidth, height: chart.height });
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
