// The package's TypeScript declarations compile under --strict as a user's
// code uses them (test/types/usage.ts), and refuse the misuses it marks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

const web = dirname(dirname(fileURLToPath(import.meta.url)));

test('the declarations type-check a use of every part of the package under --strict', () => {
  const tsc = join(web, 'node_modules', 'typescript', 'bin', 'tsc');
  const args = [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext', '--moduleResolution', 'nodenext',
    '--types', 'node', '--lib', 'es2022,dom', join(web, 'test', 'types', 'usage.ts')];
  let output = '';
  try {
    output = execFileSync(process.execPath, args, { encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    output = `${error.stdout}${error.stderr}`;
  }
  assert.equal(output.trim(), '');
});
