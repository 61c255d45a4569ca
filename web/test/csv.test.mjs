// Decimal text to float as the tool reads it: one rounding, even where
// Number()'s rounding to double lands exactly between two floats.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { float32Of, readCsv } from '../src/csv.js';

const bits = (x) => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, x);
  return view.getUint32(0).toString(16);
};

test('a decimal just off a midpoint between two floats rounds to its side', () => {
  // 1 + 2^-24 is halfway between 1 and the float after it; both texts below
  // are closer to it than half a double, so Number() gives the midpoint.
  const cases = [
    ['1.00000005960464477539062500001', '3f800001'],
    ['1.00000005960464477539062499999', '3f800000'],
    ['1.000000059604644775390625', '3f800000'],  // the tie itself: to even
    ['-1.00000005960464477539062500001', 'bf800001'],
    ['100.25', '42c88000'],
    ['0.1', '3dcccccd'],
  ];
  for (const [text, expected] of cases) assert.equal(bits(float32Of(text)), expected, text);
  // Number() alone gets the first one wrong: the test sees the fault.
  assert.notEqual(bits(Math.fround(Number(cases[0][0]))), cases[0][1]);
});

test('the CSV reader stores the once-rounded floats', () => {
  const csv = readCsv('close\n1.00000005960464477539062500001\n2\n');
  assert.equal(bits(csv.values.close[0]), '3f800001');
});
