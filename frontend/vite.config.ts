import { randomBytes } from 'node:crypto';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The development build's window loads the page from this origin and trusts
// no other (src/shell/page_origin_dev_server.cpp); `make dev` starts it.
const devHost = '127.0.0.1';
const devPort = 5173;

// The shipped page's policy (src/shell/app_config.hpp) as the development
// server needs it: its inline scripts (the fast-refresh preamble) carry a
// nonce made at each start, and its hot updates come over a WebSocket.
function devContentSecurityPolicy(nonce: string): string {
  return [
    "default-src 'self'",
    `script-src 'self' 'nonce-${nonce}'`,
    "object-src 'none'",
    "base-uri 'none'",
    'frame-src http: https:',
    "frame-ancestors 'none'",
    "img-src 'self' asset: data: blob: https: http://127.0.0.1:*",
    "media-src 'self' asset: blob: http://127.0.0.1:*",
    `connect-src 'self' https: asset: http://127.0.0.1:8000 ws://${devHost}:${devPort}`,
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self' data:",
  ].join('; ');
}

export default defineConfig(({ command }) => {
  const nonce = randomBytes(16).toString('hex');
  return {
    plugins: [react()],
    build: {
      // Each native build folder asks for its own output, so two builds with
      // different settings never embed each other's page.
      outDir: process.env.TESS_PAGE_OUT_DIR ?? 'dist',
      emptyOutDir: true,
    },
    // The built page gets its policy from the shell, without a nonce.
    html: command === 'serve' ? { cspNonce: nonce } : {},
    server: {
      host: devHost,
      port: devPort,
      strictPort: true,
      headers: { 'Content-Security-Policy': devContentSecurityPolicy(nonce) },
    },
    test: {
      restoreMocks: true,
      unstubGlobals: true,
      // Limits that only stop a test that hangs: on a busy machine a
      // component test can take several seconds.
      testTimeout: 60_000,
      hookTimeout: 60_000,
      // Components render into jsdom; logic runs in plain Node, which starts
      // several times faster. A logic file that needs the DOM (storage, the
      // document's attributes) says so in its first line:
      // `// @vitest-environment jsdom`.
      projects: [
        {
          extends: true,
          test: {
            name: 'logic',
            environment: 'node',
            include: ['src/**/*.test.ts', 'lint/**/*.test.js'],
            setupFiles: ['src/test_support/setup.ts'],
          },
        },
        {
          extends: true,
          test: {
            name: 'components',
            environment: 'jsdom',
            include: ['src/**/*.test.tsx'],
            setupFiles: ['src/test_support/setup.ts', 'src/test_support/setup_components.ts'],
          },
        },
      ],
    },
  };
});
