// The page's CSV reading, with the vantrel tool's rules: the first row is a
// header if any of its cells is not a number; the column is the one named
// "close" or "value", else the last numeric one. A numeric column is one
// whose every data cell is a number. The Node tests read files with this
// same code, so the page and the tests see the same samples.

const isNumber = (cell) => cell.trim() !== '' && Number.isFinite(Number(cell));
const unquote = (cell) => {
  const t = cell.trim();
  return t.length >= 2 && t.startsWith('"') && t.endsWith('"') ? t.slice(1, -1).replaceAll('""', '"') : t;
};

function splitRow(line) {
  const cells = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (c === '"') quoted = !quoted;
    if (c === ',' && !quoted) {
      cells.push(unquote(cell));
      cell = '';
    } else {
      cell += c;
    }
  }
  cells.push(unquote(cell));
  return cells;
}

/** { names, columns: {name: Float64Array}, numeric: [names], rows, chosen } or throws an Error naming the line. */
export function parseCsv(text) {
  const lines = text.split(/\r?\n/).filter((line, i, all) => line.trim() !== '' || i < all.length - 1);
  const rows = lines.filter((line) => line.trim() !== '').map(splitRow);
  if (rows.length === 0) throw new Error('the file holds no rows');
  const header = rows[0].some((cell) => !isNumber(cell));
  const width = rows[0].length;
  const names = header ? rows[0].map((name, i) => name || `column ${i + 1}`) : rows[0].map((_, i) => String(i + 1));
  const data = header ? rows.slice(1) : rows;
  data.forEach((row, k) => {
    if (row.length !== width) {
      throw new Error(`line ${k + (header ? 2 : 1)}: ${row.length} cells where the first row has ${width}`);
    }
  });
  const numeric = names.filter((_, i) => data.length > 0 && data.every((row) => isNumber(row[i])));
  const columns = {};
  for (const name of numeric) {
    const i = names.indexOf(name);
    columns[name] = Float64Array.from(data, (row) => Number(row[i]));
  }
  const preferred = numeric.find((n) => n.toLowerCase() === 'close') ?? numeric.find((n) => n.toLowerCase() === 'value');
  return { names, columns, numeric, rows: data.length, header, chosen: preferred ?? numeric[numeric.length - 1] ?? null };
}
