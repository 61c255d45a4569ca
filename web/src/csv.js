// The page's CSV reading, with the vantrel tool's rules (tools/README.md
// states them; tests/data/csv_cases.json holds them as cases, which the
// tool's tests and the page's tests both read), so that a file the tool
// refuses is refused here, and the command line the page shows reads the
// same samples from the same file. In brief:
//  - a UTF-8 byte-order mark is skipped; blank lines are skipped; line
//    numbers count every physical line from 1;
//  - the delimiter is comma, semicolon or tab, whichever occurs most often
//    outside quotes in the first non-blank line (comma on a tie);
//  - the first row is a header when one of its cells is text (no number,
//    not even in another locale's marks or with a currency sign, and no
//    missing value) above a cell of the second row that is not text;
//  - numbers are decimal, with the marks of `decimal` and `thousands`; a
//    cell that other marks would read is an error naming their options;
//    hexadecimal and currency signs are refused;
//  - the value column is the one named close, then adj close, then value
//    (ignoring case), or the only column; never another guess;
//  - the time column is named date, time, datetime or timestamp, or is a
//    first column of ISO dates; rows in time order oldest first or newest
//    first (within each symbol of `by`), anything else is an error;
//  - a missing value (an empty cell, NA, N/A, NaN, null, or an infinite one)
//    is refused, passed on as NaN, or replaced by the previous value in time
//    order (within its symbol).
// The Node tests read files with this same code.

// ---- numbers ---------------------------------------------------------------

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

const NUMBER = 'number';
const NOT_A_NUMBER = 'not a number';
const OUT_OF_RANGE = 'out of range';

// Plain decimal text as the tool's parser takes it: blanks around, an
// optional sign ('+' not before '-'), digits with an optional point, an
// optional exponent; or inf, infinity, nan in any case. Nothing else: no
// hexadecimal, no blanks inside.
const DECIMAL = /^-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;
const SPECIAL = /^-?(?:inf|infinity|nan)$/i;
function parseFloatText(text) {
  let t = trimBlanks(text);
  if (t.length > 1 && t[0] === '+' && t[1] !== '-') t = t.slice(1);
  if (SPECIAL.test(t)) {
    const negative = t[0] === '-';
    const word = t.replace(/^-/, '').toLowerCase();
    return { result: NUMBER, value: word === 'nan' ? NaN : negative ? -Infinity : Infinity };
  }
  if (!DECIMAL.test(t)) return { result: NOT_A_NUMBER };
  const value = float32Of(t);
  // Too large for a float, or too small for anything but zero.
  if (!Number.isFinite(value) || (value === 0 && /[1-9]/.test(t.replace(/[eE].*$/, '')))) return { result: OUT_OF_RANGE };
  return { result: NUMBER, value };
}

const isDigit = (c) => c >= '0' && c <= '9';
const isWord = (text) => /[A-Za-z]/.test(text);

// The integer part with its thousands marks removed, when they part groups
// of three digits (the first of one to three); null otherwise.
function ungroup(part, mark) {
  if (part === '') return '';
  if (!mark || !part.includes(mark)) return [...part].every(isDigit) ? part : null;
  const groups = part.split(mark);
  if (groups[0].length < 1 || groups[0].length > 3 || groups.slice(1).some((g) => g.length !== 3)) return null;
  return groups.every((g) => [...g].every(isDigit)) ? groups.join('') : null;
}

// Text under the marks rewritten in the plain form, or null.
function canonical(text, marks) {
  let i = 0;
  let out = '';
  if (text[i] === '+' || text[i] === '-') out += text[i++];
  const start = i;
  while (i < text.length && (isDigit(text[i]) || (marks.thousands && text[i] === marks.thousands))) ++i;
  const whole = text.slice(start, i);
  if (whole !== '' && (whole[0] === marks.thousands || whole[whole.length - 1] === marks.thousands)) return null;
  const digits = ungroup(whole, marks.thousands);
  if (digits === null) return null;
  out += digits;
  let fraction = false;
  if (i < text.length && text[i] === marks.decimal) {
    out += '.';
    ++i;
    while (i < text.length && isDigit(text[i])) {
      out += text[i++];
      fraction = true;
    }
  }
  if (whole === '' && !fraction) return null;
  if (i < text.length && (text[i] === 'e' || text[i] === 'E')) {
    out += text[i++];
    if (text[i] === '+' || text[i] === '-') out += text[i++];
    const at = i;
    while (i < text.length && isDigit(text[i])) out += text[i++];
    if (i === at) return null;
  }
  return i === text.length ? out : null;
}

const plain = (marks) => marks.decimal === '.' && !marks.thousands;

/** A cell's number under the marks: { result, value }. */
export function parseNumber(text, marks = PLAIN) {
  if (plain(marks) || isWord(text)) return parseFloatText(text);
  const c = canonical(text, marks);
  return c === null ? { result: NOT_A_NUMBER } : parseFloatText(c);
}

const PLAIN = Object.freeze({ decimal: '.', thousands: '' });
const READINGS = [
  [{ decimal: '.', thousands: '' }, ''],
  [{ decimal: ',', thousands: '.' }, '--decimal ,'],
  [{ decimal: ',', thousands: ' ' }, "--decimal , --thousands ' '"],
  [{ decimal: ',', thousands: "'" }, "--decimal , --thousands '"],
  [{ decimal: '.', thousands: ',' }, '--thousands ,'],
  [{ decimal: '.', thousands: ' ' }, "--thousands ' '"],
  [{ decimal: '.', thousands: "'" }, "--thousands '"],
];
const sameMarks = (a, b) => a.decimal === b.decimal && (a.thousands || '') === (b.thousands || '');

/** The tool's options for these marks: "" for the plain ones, "--decimal ,", ... */
export function marksOptions(marks) {
  const found = READINGS.find(([m]) => sameMarks(m, marks));
  if (found) return found[1];
  let text = `--decimal ${marks.decimal}`;
  if (marks.thousands) text += ` --thousands ${marks.thousands === ' ' ? "' '" : marks.thousands}`;
  return text;
}

function withoutCurrency(text) {
  for (const sign of ['$', '€', '£', '¥']) {
    if (text.length > sign.length && text.startsWith(sign)) return text.slice(sign.length);
    if (text.length > sign.length && text.endsWith(sign)) return text.slice(0, -sign.length);
    if (text.length > sign.length + 1 && text[0] === '-' && text.startsWith(sign, 1)) return text.slice(sign.length + 1);
  }
  return '';
}

// The shortest text that reads back to the float, as the tool writes one.
function floatText(value) {
  for (let digits = 1; digits <= 9; ++digits) {
    const text = value.toPrecision(digits);
    if (Math.fround(Number(text)) === value) return String(Number(text));
  }
  return String(value);
}

// What would read text that the marks do not: the end of a message.
function numberAdvice(text, marks) {
  if (withoutCurrency(text) !== '') return '; it has a currency sign, which the tool does not read (remove it from the file)';
  if (isWord(text)) return '';
  let advice = '';
  let found = 0;
  for (const [m, options] of READINGS) {
    if (sameMarks(m, marks)) continue;
    const c = canonical(text, m);
    if (c === null) continue;
    const parsed = parseFloatText(c);
    if (parsed.result !== NUMBER) continue;
    const how = options ? `${options} reads it` : `without ${marksOptions(marks)} it reads`;
    advice += `${found === 0 ? '; ' : ', '}${how} as ${floatText(parsed.value)}`;
    ++found;
  }
  return advice;
}

// Digits with signs and marks only, however they are grouped ("12,34.5",
// "2024-01-02"): a number in intent, so a malformed one is reported as such,
// never taken for a header.
const numberShaped = (text) => /\d/.test(text) && /^[\d+\-.,' ]*$/.test(text);
const looksHexadecimal = (text) => /^[+-]?0[xX][0-9a-fA-F]+$/.test(text);

// A number under the marks, or one that other marks or a currency sign's
// removal would read: never a header cell.
function looksNumeric(text, marks) {
  if (looksHexadecimal(text) || numberShaped(text)) return true;
  if (parseNumber(text, marks).result !== NOT_A_NUMBER) return true;
  const bare = withoutCurrency(text);
  if (bare !== '' && parseNumber(bare, marks).result !== NOT_A_NUMBER) return true;
  return !isWord(text) && numberAdvice(text, marks) !== '';
}

// ---- cells -------------------------------------------------------------------

const trimBlanks = (text) => text.replace(/^[ \t]+|[ \t]+$/g, '');
function unquoted(raw) {
  const cell = trimBlanks(raw);
  return cell.length >= 2 && cell[0] === '"' && cell[cell.length - 1] === '"' ? trimBlanks(cell.slice(1, -1)) : cell;
}
// A header cell's text: blanks trimmed, surrounding quotes removed, "" -> ".
function cellText(raw) {
  const cell = trimBlanks(raw);
  if (cell.length < 2 || cell[0] !== '"' || cell[cell.length - 1] !== '"') return cell;
  return cell.slice(1, -1).replaceAll('""', '"');
}
const MISSING_WORDS = new Set(['', 'na', 'n/a', 'nan', 'null']);
const isMissingWord = (cell) => MISSING_WORDS.has(cell.toLowerCase());
const equalIgnoringCase = (a, b) => a.toLowerCase() === b.toLowerCase();

/** An error in the input: its message names the line (null when none) and the option that helps. */
export class CsvError extends Error {
  constructor(line, message) {
    super(line === null ? message : `line ${line}: ${message}`);
    this.line = line;
  }
}

// ---- times -------------------------------------------------------------------

function daysFromCivil(y, m, d) {
  y -= m <= 2 ? 1 : 0;
  const era = Math.floor((y >= 0 ? y : y - 399) / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}
function validDate(year, month, day) {
  const days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return day <= days[month - 1] + (month === 2 && leap ? 1 : 0);
}
// Instants as [seconds, nanoseconds] in one number pair; compared in order.
function timeOfDay(rest, iso, seconds) {
  if (rest === '') return [seconds, 0];
  const m = (iso ? /^[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?$/ : /^ (\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?()$/).exec(rest);
  if (!m) return null;
  const [hour, minute, second] = [Number(m[1]), Number(m[2]), Number(m[3] ?? 0)];
  if (hour > 23 || minute > 59 || second > 60) return null;
  let offset = 0;
  if (m[5] && m[5] !== 'Z' && m[5] !== 'z') {
    const o = /^([+-])(\d{2}):?(\d{2})?$/.exec(m[5]);
    const [oh, om] = [Number(o[2]), Number(o[3] ?? 0)];
    if (oh > 23 || om > 59) return null;
    offset = (o[1] === '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  const nanos = m[4] ? Number((m[4] + '000000000').slice(0, 9)) : 0;
  return [seconds + hour * 3600 + minute * 60 + second - offset, nanos];
}
const TIME_FORMS = {
  iso(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})(.*)$/.exec(text);
    if (!m || !validDate(Number(m[1]), Number(m[2]), Number(m[3]))) return null;
    return timeOfDay(m[4], true, daysFromCivil(Number(m[1]), Number(m[2]), Number(m[3])) * 86400);
  },
  unix(text) {
    const m = /^(\d{1,18})(?:\.(\d*))?$/.exec(text);
    if (!m) return null;
    return [Number(m[1]), m[2] ? Number((m[2] + '000000000').slice(0, 9)) : 0];
  },
  'day-first': (text) => dayMonth(text, true),
  'month-first': (text) => dayMonth(text, false),
};
function dayMonth(text, dayFirst) {
  const m = /^(\d{1,2})([./])(\d{1,2})\2(\d{4})(.*)$/.exec(text);
  if (!m || (m[2] === '.' && !dayFirst)) return null;
  const [first, second, year] = [Number(m[1]), Number(m[3]), Number(m[4])];
  const [day, month] = dayFirst ? [first, second] : [second, first];
  if (!validDate(year, month, day)) return null;
  return timeOfDay(m[5], false, daysFromCivil(year, month, day) * 86400);
}
function candidateForms(text, unixAllowed) {
  if (TIME_FORMS.iso(text)) return ['iso'];
  const forms = ['day-first', 'month-first'].filter((f) => TIME_FORMS[f](text));
  if (forms.length === 0 && unixAllowed && TIME_FORMS.unix(text)) forms.push('unix');
  return forms;
}
const compareInstants = (a, b) => (a[0] !== b[0] ? Math.sign(a[0] - b[0]) : Math.sign(a[1] - b[1]));

// ---- the table -----------------------------------------------------------------

function delimiterOf(line) {
  const counts = { ',': 0, ';': 0, '\t': 0 };
  let quoted = false;
  for (const c of line) {
    if (c === '"') quoted = !quoted;
    else if (!quoted && c in counts) counts[c]++;
  }
  let best = ',';
  for (const c of [';', '\t']) if (counts[c] > counts[best]) best = c;
  return best;
}

function splitCells(line, delimiter, number) {
  if (!line.includes('"')) return line.split(delimiter);
  const cells = [];
  let quoted = false;
  let start = 0;
  for (let i = 0; i < line.length; ++i) {
    if (line[i] === '"') quoted = !quoted;
    else if (line[i] === delimiter && !quoted) {
      cells.push(line.slice(start, i));
      start = i + 1;
    }
  }
  if (quoted) throw new CsvError(number, 'a quoted cell is not closed on this line');
  cells.push(line.slice(start));
  return cells;
}

/** The tool's default column among header names, or null when it would ask. */
export function defaultColumn(names, width = names.length) {
  for (const wanted of ['close', 'adj close', 'value']) {
    const found = names.find((n) => equalIgnoringCase(trimBlanks(n), wanted));
    if (found !== undefined) return found;
  }
  return width === 1 ? (names[0] ?? '1') : null;
}

// The marks, the rows and what the first rows settle: delimiter, width,
// header and its names.
function layoutOf(text, options) {
  const marks = { decimal: options.decimal || '.', thousands: options.thousands || '' };
  if (marks.decimal !== '.' && marks.decimal !== ',') throw new CsvError(null, `--decimal takes . or ,, not '${marks.decimal}'`);
  if (marks.thousands && !(",.' ".includes(marks.thousands) && marks.thousands.length === 1)) {
    throw new CsvError(null, `--thousands takes , . ' or a space, not '${marks.thousands}'`);
  }
  if (marks.thousands === marks.decimal) throw new CsvError(null, `--thousands ${marks.thousands} is the decimal mark`);
  if (marks.decimal === ',' && !options.thousands) marks.thousands = '.';
  const isText = (raw) => {
    const cell = unquoted(raw);
    return !isMissingWord(cell) && !looksNumeric(cell, marks);
  };
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  const rows = [];
  text.split('\n').forEach((line, i) => {
    const l = line.endsWith('\r') ? line.slice(0, -1) : line;
    if (trimBlanks(l) !== '') rows.push({ line: l, number: i + 1 });
  });
  if (rows.length === 0) throw new CsvError(null, 'the file holds no rows');
  const first = rows[0];
  const delimiter = options.delimiter || delimiterOf(first.line);
  const cells = splitCells(first.line, delimiter, first.number);
  const width = cells.length;
  let header = options.header === true;
  if (options.header === undefined || options.header === null) {
    const below = rows[1] ? splitCells(rows[1].line, delimiter, rows[1].number) : null;
    header = cells.some((cell, i) => isText(cell) && (!below || (i < below.length && !isText(below[i]))));
  }
  const names = header ? cells.map(cellText) : [];
  return { marks, isText, rows, first, delimiter, cells, width, header, names };
}

/** The header's names as the tool reads them, or [] when the file has none (or is no table). */
export function headerNames(text, options = {}) {
  try {
    return layoutOf(text, options).names;
  } catch {
    return [];
  }
}

/**
 * Reads CSV text as the tool does. Options, as the tool's (all optional):
 * delimiter, header (true/false), column (names or 1-based numbers), time,
 * noTime, timeFormat ('iso', 'unix', 'day-first', 'month-first'), by,
 * decimal (',' or '.'), thousands (',', '.', "'", ' '), missing ('raise',
 * 'propagate', 'previous').
 *
 * Returns { header, names, delimiter, width, order ('oldest-first',
 * 'newest-first' or 'as-is'), time (the time column's name or null), by,
 * columns (the chosen columns' names), values (per chosen column a
 * Float32Array in the file's row order, what the computation gets),
 * symbols (each row's symbol, or null), times (each row's instant in
 * seconds, or null), lines (each data row's line number), warnings,
 * numeric (the columns whose cells are all numbers or missing) }.
 * Throws a CsvError for anything the tool refuses.
 */
export function readCsv(text, options = {}) {
  const { marks, isText, rows, first, delimiter, cells, width, header, names } = layoutOf(text, options);
  const missing = options.missing ?? 'raise';
  const columnsWanted = [options.column ?? []].flat().flatMap((c) => String(c).split(',')).filter((c) => c !== '');
  const nameOf = (i) => (header ? names[i] : String(i + 1));
  const label = (i) => `column ${i + 1}${header ? ` ('${names[i]}')` : ''}`;
  const refuse = (message) => {
    throw new CsvError(first.number, message);
  };
  const findColumn = (column, option) => {
    const prefix = option ? `${option}: ` : '';
    let i = names.indexOf(column);
    if (i < 0) i = names.findIndex((n) => equalIgnoringCase(n, column));
    if (i >= 0) return i;
    if (/^\d{1,12}$/.test(column)) {
      const index = Number(column) - 1;
      if (index >= 0 && index < width) return index;
      refuse(`${prefix}no column ${column}: the rows have ${width} ${width === 1 ? 'column' : 'columns'}, numbered from 1`);
    }
    if (!header) refuse(`${prefix}no column named '${column}': the input has no header row, so give a column number`);
    refuse(`${prefix}no column named '${column}' (the columns are ${names.join(', ')})`);
  };

  const by = options.by ? findColumn(options.by, '--by') : -1;
  let time = -1;
  let timeNamed = false;
  if (!options.noTime && options.time) {
    time = findColumn(options.time, '--time');
    timeNamed = true;
  }
  if (!options.noTime && !options.time) {
    time = names.findIndex((n) => ['date', 'time', 'datetime', 'timestamp'].some((w) => equalIgnoringCase(trimBlanks(n), w)));
    timeNamed = time >= 0;
  }
  const columns = [];
  for (const column of columnsWanted) {
    const index = findColumn(column, '');
    if (columns.includes(index)) refuse(`--column ${column}: ${label(index)} is chosen twice`);
    columns.push(index);
  }
  if (columns.length === 0) {
    // Only the names people give a price or a measurement; any other guess
    // (the last numeric column is usually the volume) would be silent.
    const found = ['close', 'adj close', 'value'].map((w) => names.findIndex((n) => equalIgnoringCase(trimBlanks(n), w))).find((i) => i >= 0);
    if (found !== undefined) columns.push(found);
    else if (width === 1) columns.push(0);
    else if (!header) refuse(`the input has no header row, so choose the column with --column and its number, 1 to ${width}`);
    else refuse(`no column named close, adj close or value; choose one with --column (the columns are ${names.join(', ')})`);
  }

  const data = header ? rows.slice(1) : rows;
  const count = data.length;
  const values = columns.map(() => new Float32Array(count));
  const gaps = columns.map(() => []); // rows whose value the previous one fills
  const gapSet = columns.map(() => new Set());
  const symbols = by >= 0 ? new Array(count) : null;
  const warnings = [];
  const numericSeen = new Array(width).fill(true);
  // Time: the first data row decides the column and its readings.
  let forms = null;
  let instants = null;
  const decideTime = (split, number) => {
    if (options.noTime) return;
    const column = time < 0 ? 0 : time;
    const cell = unquoted(split[column]);
    let found;
    if (options.timeFormat) {
      found = TIME_FORMS[options.timeFormat](cell) ? [options.timeFormat] : [];
      if (found.length === 0 && timeNamed) {
        throw new CsvError(number, `'${cell}' in ${label(column)} is not a time in the form --time-format ${options.timeFormat} reads`);
      }
    } else {
      found = candidateForms(cell, timeNamed);
    }
    if (!timeNamed) {
      if (found.length === 1 && found[0] === 'iso') {
        time = column;
        forms = ['iso'];
      }
      return;
    }
    if (found.length === 0) {
      if (options.time) {
        throw new CsvError(number, `'${cell}' in ${label(column)} is not a time the tool reads (ISO 8601 dates or date-times, Unix seconds or milliseconds, 31.12.2020, 12/31/2020); --no-time takes the rows as they stand`);
      }
      warnings.push(`${label(column)} looks like a time column, but '${cell}' on line ${number} is no time the tool reads; the rows are taken as they stand (--time names another column, --no-time silences this)`);
      time = -1;
      return;
    }
    forms = found;
  };

  data.forEach((row, r) => {
    const split = splitCells(row.line, delimiter, row.number);
    if (split.length !== width) {
      throw new CsvError(row.number, `${split.length} ${split.length === 1 ? 'cell' : 'cells'}, but line ${first.number} has ${width}`);
    }
    for (let i = 0; i < width; ++i) {
      if (!numericSeen[i]) continue;
      const cell = unquoted(split[i]);
      if (!isMissingWord(cell) && parseNumber(cell, marks).result !== NUMBER) numericSeen[i] = false;
    }
    columns.forEach((column, k) => {
      const cell = unquoted(split[column]);
      const parsed = parseNumber(cell, marks);
      if (parsed.result === NUMBER && Number.isFinite(parsed.value)) {
        values[k][r] = parsed.value;
        return;
      }
      if (parsed.result === OUT_OF_RANGE) throw new CsvError(row.number, `'${cell}' in ${label(column)} is outside the float range`);
      let value = parsed.value;
      if (parsed.result === NOT_A_NUMBER) {
        if (!isMissingWord(cell)) {
          const shown = marksOptions(marks);
          throw new CsvError(row.number, `'${cell}' in ${label(column)} is not a number${shown ? ` as ${shown} reads them` : ''}${numberAdvice(cell, marks)}`);
        }
        value = NaN;
      }
      if (missing === 'propagate') {
        values[k][r] = value;
        return;
      }
      if (missing === 'previous') {
        values[k][r] = NaN;
        gaps[k].push(r);
        gapSet[k].add(r);
        return;
      }
      const what = Number.isNaN(value) ? (cell === '' ? `${label(column)} is empty, a missing value` : `'${cell}' in ${label(column)} is a missing value`) : `'${cell}' in ${label(column)} is not finite`;
      throw new CsvError(row.number, `${what} (--missing previous carries the last value forward, --missing propagate passes it to the library)`);
    });
    if (symbols) symbols[r] = unquoted(split[by]);
    if (r === 0) decideTime(split, row.number);
    if (time >= 0 && forms) {
      const cell = unquoted(split[time]);
      const read = forms.map((f) => TIME_FORMS[f](cell));
      if (read.every((t) => t === null)) {
        throw new CsvError(row.number, `'${cell}' in ${label(time)} is not a time of the column's form (${forms.join(' or ')}); --no-time takes the rows as they stand`);
      }
      if (!instants) instants = forms.map(() => new Array(count));
      // A reading that cannot read this cell is dropped.
      const keep = read.map((t) => t !== null);
      if (keep.some((k) => !k)) {
        forms = forms.filter((_, i) => keep[i]);
        instants = instants.filter((_, i) => keep[i]);
        read.splice(0, read.length, ...read.filter((t) => t !== null));
      }
      read.forEach((t, i) => (instants[i][r] = t));
    }
  });

  // The order, per reading: the first strict step (within a symbol) sets
  // the file's direction, and every later step must agree with it.
  let order = 'as-is';
  let direction = 0;
  const checkOrder = (reading) => {
    const outcome = { direction: 0, decided: -1, broken: -1, before: -1 };
    const last = new Map();
    for (let r = 0; r < count && outcome.broken < 0; ++r) {
      const symbol = symbols ? symbols[r] : '';
      const before = last.get(symbol);
      last.set(symbol, r);
      if (before === undefined) continue;
      const step = compareInstants(reading[r], reading[before]);
      if (step === 0) continue;
      if (outcome.direction === 0) {
        outcome.direction = step;
        outcome.decided = r;
      } else if (step !== outcome.direction) {
        outcome.broken = r;
        outcome.before = before;
      }
    }
    return outcome;
  };
  const outOfOrder = ({ broken: row, before, direction: was }) => {
    const cell = unquoted(splitCells(data[row].line, delimiter, data[row].number)[time]);
    const within = symbols ? ` of symbol '${symbols[row]}'` : '';
    throw new CsvError(data[row].number, `'${cell}' in ${label(time)} is out of time order: the rows${within} ran ${was > 0 ? 'oldest first' : 'newest first'} until line ${data[before].number}; the rows must run oldest first or newest first${symbols ? ' within each symbol' : ' (--by COLUMN reads a file of several symbols one series each)'}, and --no-time takes the rows as they stand`);
  };
  if (time >= 0 && forms && instants) {
    const outcomes = instants.map(checkOrder);
    if (outcomes.length === 1) {
      if (outcomes[0].broken >= 0) outOfOrder(outcomes[0]);
      direction = outcomes[0].direction;
    } else {
      const [a, b] = outcomes;
      const agree = a.broken < 0 && b.broken < 0 && (a.direction === b.direction || a.direction === 0 || b.direction === 0);
      if (agree) {
        direction = a.direction || b.direction;
      } else if (a.broken >= 0 && b.broken >= 0) {
        outOfOrder(a.broken < b.broken ? a : b);
      } else {
        const first = (o) => (o.broken >= 0 ? o.broken : o.decided >= 0 ? o.decided : Infinity);
        throw new CsvError(data[Math.min(first(a), first(b))].number, `the dates in ${label(time)} read as day-first or as month-first, and the order of the rows depends on which: give --time-format day-first or --time-format month-first`);
      }
    }
    order = direction < 0 ? 'newest-first' : 'oldest-first';
    if (direction < 0) warnings.push(`${label(time)} runs newest first: the rows are computed oldest first and shown in time order`);
  } else if (time >= 0 && forms) {
    order = 'oldest-first';
  }

  // Missing values take the previous value in time order: symbol after
  // symbol (in the order they first appear), column after column.
  if (missing === 'previous' && gaps.some((g) => g.length > 0)) {
    const groups = new Map();
    for (let r = 0; r < count; ++r) {
      const symbol = symbols ? symbols[r] : '';
      (groups.get(symbol) ?? groups.set(symbol, []).get(symbol)).push(r);
    }
    for (const rows of groups.values()) {
      if (direction < 0) rows.reverse();
      columns.forEach((column, k) => {
        let have = false;
        let last = 0;
        for (const r of rows) {
          if (gaps[k].length && Number.isNaN(values[k][r]) && gapSet[k].has(r)) {
            if (!have) {
              const cell = unquoted(splitCells(data[r].line, delimiter, data[r].number)[column]);
              const what = cell === '' ? `${label(column)} is empty, a missing value` : `'${cell}' in ${label(column)} is ${/inf/i.test(cell) ? 'not finite' : 'a missing value'}`;
              throw new CsvError(data[r].number, `${what}, before any value${symbols ? ` of symbol '${symbols[r]}'` : ''} that --missing previous could carry forward`);
            }
            values[k][r] = last;
          } else {
            last = values[k][r];
          }
          have = true;
        }
      });
    }
  }

  const times = time >= 0 && instants ? Float64Array.from(instants[0], (t) => t[0] + t[1] / 1e9) : null;
  const columnNames = columns.map(nameOf);
  return {
    header, names: header ? names : cells.map((_, i) => String(i + 1)), delimiter, width, order,
    time: time >= 0 && forms ? nameOf(time) : null, by: by >= 0 ? nameOf(by) : null,
    columns: columnNames,
    values: Object.fromEntries(columnNames.map((name, k) => [name, values[k]])),
    symbols, times, lines: data.map((row) => row.number), warnings,
    numeric: (header ? names : cells.map((_, i) => String(i + 1))).filter((_, i) => numericSeen[i] && i !== by && i !== time && count > 0),
  };
}
