import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The updater's build-time settings, shared with the shell: the page reads
// the same feed. A build for tests names its own file.
const updaterSettingsFile =
  process.env.TESS_UPDATER_SETTINGS ?? fileURLToPath(new URL('../src/shell/updater_settings.json', import.meta.url));
const updaterSettings = JSON.parse(readFileSync(updaterSettingsFile, 'utf8')) as { endpoints: string[] };

export default defineConfig({
  plugins: [react()],
  define: {
    __UPDATE_FEED_URL__: JSON.stringify(updaterSettings.endpoints[0]),
  },
  build: {
    // Each native build folder asks for its own output, so two builds with
    // different settings never embed each other's page.
    outDir: process.env.TESS_PAGE_OUT_DIR ?? 'dist',
    emptyOutDir: true,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
