// Builds the package's module: configures and builds the WebAssembly tree
// (cmake/toolchain-wasm.cmake) and copies vantrel.wasm into dist/.
//   node scripts/build.mjs           build (tree: $VANTREL_WASM_BUILD or ../build/wasm)
//   node scripts/build.mjs --check   only check that dist/ holds a module (npm pack)
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const root = dirname(here);
const target = join(here, 'dist', 'vantrel.wasm');

if (process.argv.includes('--check')) {
  if (!existsSync(target)) {
    console.error(`vantrel: ${target} is missing; run npm run build first`);
    process.exit(1);
  }
  process.exit(0);
}

const tree = resolve(process.env.VANTREL_WASM_BUILD ?? join(root, 'build', 'wasm'));
const run = (...args) => execFileSync('cmake', args, { stdio: 'inherit' });
run('-S', root, '-B', tree, `-DCMAKE_TOOLCHAIN_FILE=${join(root, 'cmake', 'toolchain-wasm.cmake')}`,
    '-DCMAKE_BUILD_TYPE=Release');
run('--build', tree, '-j', process.env.VANTREL_JOBS ?? '4');
mkdirSync(dirname(target), { recursive: true });
copyFileSync(join(tree, 'js', 'wasm', 'vantrel.wasm'), target);
console.log(`vantrel: ${target}`);
