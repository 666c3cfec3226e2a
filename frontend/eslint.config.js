// The page's lint rules: typescript-eslint's strict set, the rules of React
// hooks, and the layering of the source folders:
//   shared  <-  the subsystems  <-  app
// shared imports none of the others and app composes them all. A subsystem
// imports shared and only the subsystems its line in SUBSYSTEM_IMPORTS
// names, the same edges the native layers grant (src/layers.txt). Inside the
// studio, each step (STUDIO_STEPS) imports only the studio's common folders
// (workspace, skills, style), never another step. No imports go round in a
// cycle, neither between files nor between folders (lint/folder_cycles.js).
// Tests may reach across to set things up.
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';
import { folderCycles } from './lint/folder_cycles.js';

// Each subsystem and the subsystems it may import; a new edge is one entry.
const SUBSYSTEM_IMPORTS = {
  library: [],
  generation: ['library'],
  studio: ['library', 'generation'],
  trends: [],
  video: [],
};
const SUBSYSTEMS = Object.keys(SUBSYSTEM_IMPORTS);

// The studio's folders below its steps, in layers: each imports only those
// on its own line.
const STUDIO_COMMON_IMPORTS = {
  skills: [],
  style: [],
  workspace: ['skills', 'style'],
  translation: [],
};
const STUDIO_COMMON = Object.keys(STUDIO_COMMON_IMPORTS);
const STUDIO_STEPS = ['input', 'outline', 'results', 'publish', 'poster'];
const STUDIO_FOLDERS = [...STUDIO_COMMON, ...STUDIO_STEPS];

const subsystemZones = SUBSYSTEMS.map((name) => ({
  target: `./src/${name}`,
  from: [
    './src/app',
    './src/test_support',
    ...SUBSYSTEMS.filter((other) => other !== name && !SUBSYSTEM_IMPORTS[name].includes(other)).map((other) => `./src/${other}`),
  ],
  message: `${name} imports shared and ${SUBSYSTEM_IMPORTS[name].join(', ') || 'no other subsystem'}; the app frame composes the subsystems.`,
}));

const studioStepZones = STUDIO_STEPS.map((step) => ({
  target: `./src/studio/${step}`,
  from: STUDIO_STEPS.filter((other) => other !== step).map((other) => `./src/studio/${other}`),
  message: 'a studio step shares only the workspace, skills and style with the other steps.',
}));

const studioCommonZones = STUDIO_COMMON.map((name) => ({
  target: `./src/studio/${name}`,
  from: STUDIO_FOLDERS.filter((other) => other !== name && !STUDIO_COMMON_IMPORTS[name].includes(other)).map(
    (other) => `./src/studio/${other}`,
  ),
  message: `studio/${name} imports ${STUDIO_COMMON_IMPORTS[name].join(', ') || 'no other folder of the studio'}: the steps build on it.`,
}));

const TESTS = ['src/**/*.test.ts', 'src/**/*.test.tsx', 'src/test_support/**'];

// What crosses the bridge or the network (a native command, the web backend,
// an upload, a fetch): the subsystems and the frame make such calls only in
// their folders' api.ts, so that each screen's calls can be read, and faked,
// in one place. Checks and types from shared/bridge stay free to use.
const BRIDGE_CALLS = [
  { module: 'command_calls', names: ['sendCommand', 'invokeLocalOnly', 'invokeLocalRequired', 'invokeIfDesktop'] },
  { module: 'request_helpers', names: ['apiFetch', 'getDeviceId'] },
  { module: 'upload', names: ['uploadInputFile'] },
  { module: 'desktop_bridge', names: ['desktopBridge'] },
  { module: 'shell_api', names: ['shellApi', 'requireShellApi'] },
].map(({ module, names }) => ({
  group: [`**/shared/bridge/${module}`],
  importNames: names,
  message: 'a call across the bridge goes into the folder\'s api.ts.',
}));
const CALLS_THROUGH_API = ['src/app/**', 'src/generation/**', 'src/library/**', 'src/studio/**', 'src/trends/**', 'src/video/**'];

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  tseslint.configs.strict,
  reactHooks.configs.flat['recommended-latest'],
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: TESTS,
    plugins: { 'import-x': importX, local: { rules: { 'folder-cycles': folderCycles } } },
    settings: {
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js'] })],
    },
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        {
          zones: [
            {
              target: './src/shared',
              from: ['./src/app', './src/test_support', ...SUBSYSTEMS.map((name) => `./src/${name}`)],
              message: 'shared is the bottom layer: it imports only from shared.',
            },
            ...subsystemZones,
            ...studioStepZones,
            ...studioCommonZones,
          ],
        },
      ],
      'import-x/no-cycle': 'error',
      'local/folder-cycles': [
        'error',
        { root: 'src', skip: String.raw`\.test\.tsx?$|/test_support/` },
      ],
    },
  },
  {
    files: CALLS_THROUGH_API,
    ignores: [...TESTS, '**/api.ts'],
    rules: {
      'no-restricted-imports': ['error', { patterns: BRIDGE_CALLS }],
      'no-restricted-globals': ['error', { name: 'fetch', message: 'a request goes into the folder\'s api.ts.' }],
    },
  },
  {
    files: TESTS,
    rules: {
      // A test states what it has just set up.
      '@typescript-eslint/no-non-null-assertion': 'off',
    },
  },
);
