// The page's lint rules: typescript-eslint's strict set, the rules of React
// hooks, and the layering of the source folders:
//   shared  <-  library, generation, studio, trends, video  <-  app
// shared imports none of the others, no subsystem imports app, and no
// imports go round in a cycle. Tests may reach across to set things up.
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

const SUBSYSTEMS = ['library', 'generation', 'studio', 'trends', 'video'];
const TESTS = ['src/**/*.test.ts', 'src/**/*.test.tsx', 'src/test_support/**'];

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  tseslint.configs.strict,
  reactHooks.configs.flat['recommended-latest'],
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: TESTS,
    plugins: { 'import-x': importX },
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
            ...SUBSYSTEMS.map((name) => ({
              target: `./src/${name}`,
              from: ['./src/app', './src/test_support'],
              message: 'a subsystem never imports the app frame; the frame composes the subsystems.',
            })),
          ],
        },
      ],
      'import-x/no-cycle': 'error',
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
