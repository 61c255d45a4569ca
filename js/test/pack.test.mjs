// The package as npm gives it: `npm pack` holds exactly the module, its
// loader and declarations, and the tarball installed into an empty folder
// imports as `vantrel` and computes the same bits as this tree.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { load, packageDir, sameBits, seriesTable } from './support.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'vantrel-pack-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });

test('npm pack lists the module, the loader, the declarations, the README (npm\'s page) and package.json, nothing else', () => {
  const [pack] = JSON.parse(npm(['pack', '--dry-run', '--json'], packageDir));
  assert.equal(pack.name, 'vantrel');
  assert.deepEqual(pack.files.map((f) => f.path).sort(), ['README.md', 'dist/vantrel.wasm', 'package.json', 'vantrel.d.ts', 'vantrel.js']);
});

test('the tarball installed into an empty folder imports as vantrel and gives this tree\'s bits', async () => {
  const [pack] = JSON.parse(npm(['pack', '--json', '--pack-destination', scratch], packageDir));
  const app = join(scratch, 'app');
  execFileSync('mkdir', [app]);
  writeFileSync(join(app, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
  npm(['install', '--offline', join(scratch, pack.filename)], app);
  writeFileSync(join(app, 'run.mjs'), `
    import { load } from 'vantrel';
    const v = await load();
    const input = JSON.parse(process.argv[2]);
    const out = v.dominantCycle(input, { lower: 10, upper: 48, length: 40 });
    process.stdout.write(JSON.stringify(Array.from(new Uint32Array(out.buffer))));
  `);
  const input = Array.from(seriesTable(300)[1].values);
  const bits = JSON.parse(execFileSync(process.execPath, ['run.mjs', JSON.stringify(input)], { cwd: app, encoding: 'utf8' }));
  const here = (await load()).dominantCycle(input);
  sameBits(assert, new Float32Array(new Uint32Array(bits).buffer), here, 'installed package');
  assert.ok(here.some((x) => x >= 10), 'the cycle was found');
});
