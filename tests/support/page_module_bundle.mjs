// Bundles a module written against the page's sources (its imports resolve
// as the page's do) into one script and one style sheet, for tests that run
// page components outside the page.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// Resolves to { code, css }; the script defines `globalName` on window.
export async function bundlePageModule(frontendDir, source, globalName) {
  const requireFromPage = createRequire(join(frontendDir, 'package.json'));
  const { build } = await import(pathToFileURL(requireFromPage.resolve('vite')).href);
  const react = (await import(pathToFileURL(requireFromPage.resolve('@vitejs/plugin-react')).href)).default;
  const entryId = 'page-module-entry';
  const entryPlugin = {
    name: entryId,
    resolveId: (id) => (id.endsWith(entryId) ? `\0${entryId}` : null),
    load: (id) => (id === `\0${entryId}` ? source : null),
  };
  const bundle = await build({
    root: frontendDir,
    configFile: false,
    logLevel: 'silent',
    plugins: [react(), entryPlugin],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: { write: false, minify: false, cssCodeSplit: false, lib: { entry: entryId, formats: ['iife'], name: globalName } },
  });
  const outputs = (Array.isArray(bundle) ? bundle[0] : bundle).output;
  return {
    code: outputs.find((output) => output.type === 'chunk').code,
    css: outputs.filter((output) => output.fileName.endsWith('.css')).map((output) => output.source).join('\n'),
  };
}
