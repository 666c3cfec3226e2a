// Bundles probe.js with the page modules it imports into a page for the
// desktop shell: index.html, probe.js and probe.css in --out.
//   node build_page.mjs --frontend DIR --out DIR
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { bundlePageModule } from '../../support/page_module_bundle.mjs';

const { values: options } = parseArgs({ options: { frontend: { type: 'string' }, out: { type: 'string' } } });
// The probe is a module of the page's own build, so that its imports resolve
// as the page's do.
const probe = readFileSync(new URL('./probe.js', import.meta.url), 'utf8');
const { code, css } = await bundlePageModule(options.frontend, probe, 'windowProbe');
rmSync(options.out, { recursive: true, force: true });
mkdirSync(options.out, { recursive: true });
writeFileSync(join(options.out, 'probe.js'), code);
writeFileSync(join(options.out, 'probe.css'), css);
writeFileSync(
  join(options.out, 'index.html'),
  '<!doctype html><html lang="zh"><head><meta charset="utf-8"><title>window probe</title><link rel="stylesheet" href="/probe.css"></head>' +
    '<body style="margin:0"><div id="root" style="width:760px"></div><script src="/probe.js"></script></body></html>',
);
