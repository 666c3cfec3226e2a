// Bundles probe.js with the page modules it imports into a page for the
// desktop shell: index.html, probe.js and probe.css in --out.
//   node build_page.mjs --frontend DIR --out DIR
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({ options: { frontend: { type: 'string' }, out: { type: 'string' } } });
const requireFromPage = createRequire(join(options.frontend, 'package.json'));
const { build } = await import(pathToFileURL(requireFromPage.resolve('vite')).href);
const react = (await import(pathToFileURL(requireFromPage.resolve('@vitejs/plugin-react')).href)).default;

// The probe is a module of the page's own build, so that its imports resolve
// as the page's do.
const PROBE = readFileSync(new URL('./probe.js', import.meta.url), 'utf8');
const entryPlugin = {
  name: 'window-probe-entry',
  resolveId: (id) => (id.endsWith('window-probe-entry') ? '\0window-probe-entry' : null),
  load: (id) => (id === '\0window-probe-entry' ? PROBE : null),
};

const bundle = await build({
  root: options.frontend,
  configFile: false,
  logLevel: 'silent',
  plugins: [react(), entryPlugin],
  define: { 'process.env.NODE_ENV': '"production"' },
  build: { write: false, minify: false, cssCodeSplit: false, lib: { entry: 'window-probe-entry', formats: ['iife'], name: 'windowProbe' } },
});
const outputs = (Array.isArray(bundle) ? bundle[0] : bundle).output;
rmSync(options.out, { recursive: true, force: true });
mkdirSync(options.out, { recursive: true });
writeFileSync(join(options.out, 'probe.js'), outputs.find((output) => output.type === 'chunk').code);
writeFileSync(join(options.out, 'probe.css'), outputs.filter((output) => output.fileName.endsWith('.css')).map((output) => output.source).join('\n'));
writeFileSync(
  join(options.out, 'index.html'),
  '<!doctype html><html lang="zh"><head><meta charset="utf-8"><title>window probe</title><link rel="stylesheet" href="/probe.css"></head>' +
    '<body style="margin:0"><div id="root" style="width:760px"></div><script src="/probe.js"></script></body></html>',
);
