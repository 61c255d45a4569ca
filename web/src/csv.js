// The page's CSV reading, with the vantrel tool's rules, so that the command
// line the page shows reads the same samples from the same file:
//  - a UTF-8 byte-order mark is skipped; blank lines are skipped; line
//    numbers count every physical line from 1;
//  - the delimiter is comma, semicolon or tab, whichever occurs most often
//    outside quotes in the first non-blank line (comma on a tie);
//  - the first row is a header when one of its cells is text above a number
//    or a missing value in the second row (a lone row: when any cell is text);
//  - a missing value is an empty cell, NA, N/A, NaN or null in any case, or
//    an infinite one; `missing` says what the library gets: "raise" refuses
//    the file, "previous" carries the last value forward, "propagate" passes
//    NaN on;
//  - the column is the one named close, then adj close, then value (ignoring
//    case), or the only column.
// The Node tests read files with this same code.

// The float nearest a decimal number, as the tool reads it (from_chars to
// float rounds once). Number() rounds to double first, and the second
// rounding, to float, can differ from a single one only when the double lies
// exactly halfway between two floats: there the decimal text decides.
const bits32 = new DataView(new ArrayBuffer(8));
function adjacentFloat(f, up) {
  if (f === 0) return up ? 1.401298464324817e-45 : -1.401298464324817e-45;
  bits32.setFloat32(0, f);
  bits32.setUint32(0, bits32.getUint32(0) + ((f > 0) === up ? 1 : -1));
  return bits32.getFloat32(0);
}
// The sign of (decimal text - x), exactly; 0 when the text is not a plain
// decimal.
function compareDecimal(text, x) {
  const m = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/.exec(text);
  if (!m || (m[2] + (m[3] ?? '')) === '') return 0;
  const fraction = m[3] ?? '';
  let numerator = BigInt(m[2] + fraction) * (m[1] === '-' ? -1n : 1n);
  let denominator = 1n;
  const power = Number(m[4] ?? 0) - fraction.length;
  if (power >= 0) numerator *= 10n ** BigInt(power);
  else denominator = 10n ** BigInt(-power);
  bits32.setFloat64(0, x);
  const raw = bits32.getBigUint64(0);
  const exponent = Number((raw >> 52n) & 0x7ffn);
  let mantissa = raw & ((1n << 52n) - 1n);
  if (exponent > 0) mantissa |= 1n << 52n;
  const shift = (exponent > 0 ? exponent : 1) - 1075;
  let xNumerator = mantissa * (x < 0 ? -1n : 1n);
  let xDenominator = 1n;
  if (shift >= 0) xNumerator <<= BigInt(shift);
  else xDenominator <<= BigInt(-shift);
  const difference = numerator * xDenominator - xNumerator * denominator;
  return difference > 0n ? 1 : difference < 0n ? -1 : 0;
}
export function float32Of(text) {
  const d = Number(text);
  const f = Math.fround(d);
  if (d === f || !Number.isFinite(f)) return f;
  const below = d < f ? adjacentFloat(f, false) : f;
  const above = d < f ? f : adjacentFloat(f, true);
  if (d !== (below + above) / 2) return f;
  const side = compareDecimal(text.trim(), d);
  return side > 0 ? above : side < 0 ? below : f;
}

const MISSING = new Set(['', 'na', 'n/a', 'nan', 'null']);
const isMissing = (cell) => {
  const t = cell.trim().toLowerCase();
  return MISSING.has(t) || (t !== '' && !Number.isNaN(Number(t)) && !Number.isFinite(Number(t))) || /^[+-]?inf(inity)?$/.test(t);
};
const isNumber = (cell) => cell.trim() !== '' && Number.isFinite(Number(cell));
const isText = (cell) => !isNumber(cell) && !isMissing(cell);

function splitRow(line, delimiter) {
  const cells = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (c === '"') {
      if (quoted && line[i + 1] === '"') {
        cell += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c === delimiter && !quoted) {
      cells.push(cell.trim());
      cell = '';
    } else {
      cell += c;
    }
  }
  cells.push(cell.trim());
  return cells;
}

function delimiterOf(line) {
  const counts = { ',': 0, ';': 0, '\t': 0 };
  let quoted = false;
  for (const c of line) {
    if (c === '"') quoted = !quoted;
    else if (!quoted && c in counts) counts[c]++;
  }
  return Object.entries(counts).reduce((best, entry) => (entry[1] > best[1] ? entry : best), [',', counts[',']])[0];
}

/** The tool's default column among the names, or null when it would ask. */
export function defaultColumn(names) {
  for (const wanted of ['close', 'adj close', 'value']) {
    const found = names.find((n) => n.toLowerCase() === wanted);
    if (found) return found;
  }
  return names.length === 1 ? names[0] : null;
}

/**
 * The file as a table: { names, header, rows, numeric, chosen, column(name, missing), times() }.
 * numeric lists the columns whose cells are all numbers or missing values;
 * column() gives one as a Float32Array by the `missing` rule, or throws an
 * Error naming the line. Throws for a file that is not a table.
 */
export function parseCsv(text) {
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  const lines = text.split(/\r?\n/);
  const kept = [];
  lines.forEach((line, i) => line.trim() !== '' && kept.push({ line, number: i + 1 }));
  if (kept.length === 0) throw new Error('the file holds no rows');
  const delimiter = delimiterOf(kept[0].line);
  const rows = kept.map(({ line, number }) => ({ cells: splitRow(line, delimiter), number }));
  const width = rows[0].cells.length;
  for (const row of rows) {
    if (row.cells.length !== width) throw new Error(`line ${row.number}: ${row.cells.length} cells where the first row has ${width}`);
  }
  const header = rows.length === 1
    ? rows[0].cells.some(isText)
    : rows[0].cells.some((cell, i) => isText(cell) && !isText(rows[1].cells[i]));
  const names = header ? rows[0].cells.map((name, i) => name || String(i + 1)) : rows[0].cells.map((_, i) => String(i + 1));
  const data = header ? rows.slice(1) : rows;
  const numeric = names.filter((_, i) => data.some((row) => isNumber(row.cells[i])) && data.every((row) => !isText(row.cells[i])));
  const chosen = (header && defaultColumn(names)) || (numeric.length === 1 ? numeric[0] : null) || numeric[numeric.length - 1] || null;

  const column = (name, missing = 'raise') => {
    const i = names.indexOf(name);
    if (i < 0) throw new Error(`no column ${name}`);
    const out = new Float32Array(data.length);
    let previous;
    data.forEach((row, k) => {
      const cell = row.cells[i];
      if (isNumber(cell)) {
        previous = out[k] = float32Of(cell);
      } else if (isMissing(cell)) {
        const what = `line ${row.number}: column ${i + 1} ('${name}') is ${cell === '' ? 'empty' : `'${cell}'`}, a missing value`;
        if (missing === 'propagate') out[k] = NaN;
        else if (missing === 'previous' && previous !== undefined) out[k] = previous;
        else if (missing === 'previous') throw new Error(`${what} before any value`);
        else throw new Error(what);
      } else {
        throw new Error(`line ${row.number}: column ${i + 1} ('${name}') holds '${cell}', not a number`);
      }
    });
    return out;
  };
  // The first column as times (seconds since 1970) when every cell is an ISO
  // date, for the charts' axis; null otherwise.
  const times = () => {
    if (!data.every((row) => /^\d{4}-\d{2}-\d{2}/.test(row.cells[0]))) return null;
    const seconds = Float64Array.from(data, (row) => Date.parse(row.cells[0]) / 1000);
    return seconds.every(Number.isFinite) ? seconds : null;
  };
  return { names, header, rows: data.length, numeric, chosen, column, times };
}
