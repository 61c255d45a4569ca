// Builds the page into build/: one classic script (the app, the vantrel
// package with its module inlined, uPlot, the example file), so the page
// works from any static web server and from file:// too, where a browser
// refuses module scripts and fetch. The package's module must be built
// first (js: npm run build).
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const wasm = join(here, '..', 'js', 'dist', 'vantrel.wasm');
if (!existsSync(wasm)) {
  console.error(`${wasm} is missing: build the package first (cd js && npm run build)`);
  process.exit(1);
}
mkdirSync(join(here, 'build'), { recursive: true });
await build({
  entryPoints: [join(here, 'src', 'app.js')],
  outfile: join(here, 'build', 'app.js'),
  bundle: true,
  format: 'iife',
  minify: true,
  target: ['es2022'],
  loader: { '.wasm': 'binary', '.csv': 'text' },
  // The package reads its module from a file only when given none; the page
  // hands it the inlined bytes, so Node's file system is never asked for.
  external: ['node:fs/promises'],
  logOverride: { 'empty-import-meta': 'silent' },
  legalComments: 'eof', // uPlot's licence line stays in the script
});
copyFileSync(join(here, 'node_modules', 'uplot', 'dist', 'uPlot.min.css'), join(here, 'build', 'uPlot.min.css'));
console.log('web: build/app.js, build/uPlot.min.css');
