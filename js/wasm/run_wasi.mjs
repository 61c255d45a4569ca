// Runs a standalone WASI program (a test compiled by emscripten with
// -sSTANDALONE_WASM) under Node's WASI, with its exit status: ctest's
// emulator for this build's test programs.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: process.env, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
// Emscripten tells its host when the heap grows; a WASI program has nothing
// to redo. Any other host call (GoogleTest's death-test file system calls)
// is not expected in these tests and stops the program.
const env = { emscripten_notify_memory_growth() {} };
for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
  if (from === 'env' && kind === 'function' && !(name in env)) {
    env[name] = () => {
      throw new Error(`${program} called the host function ${name}, which this runner lacks`);
    };
  }
}
const instance = await WebAssembly.instantiate(module, { ...wasi.getImportObject(), env });
process.exitCode = wasi.start(instance);
