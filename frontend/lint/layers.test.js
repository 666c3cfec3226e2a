// @vitest-environment node
// The folder rules of eslint.config.js, run on one made-up file at a time
// against the real source tree.
import { ESLint } from 'eslint';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const frontend = resolve(import.meta.dirname, '..');
const eslint = new ESLint({ cwd: frontend });

async function folderRulesBroken(file, specifier) {
  const [result] = await eslint.lintText(`import '${specifier}';\n`, { filePath: `${frontend}/src/${file}` });
  return result.messages.map((message) => message.ruleId).filter((rule) => rule !== null).sort();
}

// The first lint loads the plugins and resolves the tree.
describe('the folder rules', { timeout: 60_000 }, () => {
  it.each([
    ['studio/input/probe.ts', '../results/ResultsStep', ['import-x/no-restricted-paths']],
    ['studio/poster/probe.ts', '../input/submit/outline_submit', ['import-x/no-restricted-paths']],
    ['studio/workspace/probe.ts', '../outline/ai_edits', ['import-x/no-restricted-paths', 'local/folder-cycles']],
    ['generation/probe.ts', '../studio/workspace/store', ['import-x/no-restricted-paths', 'local/folder-cycles']],
    ['library/probe.ts', '../generation/model_overrides', ['import-x/no-restricted-paths']],
    ['shared/probe.ts', '../app/frame_store', ['import-x/no-restricted-paths', 'local/folder-cycles']],
    // app/settings already shows the update card.
    ['app/update/probe.ts', '../settings/theme', ['local/folder-cycles']],
    // shared/ui already imports shared/bridge.
    ['shared/bridge/probe.ts', '../ui/dialogs', ['local/folder-cycles']],
  ])('%s may not import %s', async (file, specifier, rules) => {
    expect(await folderRulesBroken(file, specifier)).toEqual(rules);
  });

  it.each([
    ['studio/results/probe.ts', '../workspace/store'],
    ['studio/results/article/probe.ts', '../run_items'],
    ['studio/input/probe.ts', '../../generation/components/ModelSelector'],
    ['generation/probe.ts', '../library/task_guard'],
    ['app/probe.ts', '../studio/results/ResultsStep'],
    ['app/update/probe.ts', '../frame_store'],
  ])('%s may import %s', async (file, specifier) => {
    expect(await folderRulesBroken(file, specifier)).toEqual([]);
  });
});

describe('calls across the bridge', { timeout: 60_000 }, () => {
  const call = "import { apiFetch } from '../../shared/bridge/request_helpers';\nvoid apiFetch('/x');\n";
  const check = "import { isDesktopRuntime } from '../../shared/bridge/command_calls';\nvoid isDesktopRuntime();\n";
  const request = "void fetch('/x');\n";

  it.each([
    ['studio/outline/probe.ts', 'a call', call, ['no-restricted-imports']],
    ['studio/results/probe.ts', 'a call', call, ['no-restricted-imports']],
    ['app/hand_offs/probe.ts', 'a call', call, ['no-restricted-imports']],
    ['studio/publish/probe.ts', 'a fetch', request, ['no-restricted-globals']],
    ['library/probe.ts', 'a fetch', request, ['no-restricted-globals']],
    ['app/update/probe.ts', 'a fetch', request, ['no-restricted-globals']],
    ['studio/outline/api.ts', 'a call', call, []],
    ['app/update/api.ts', 'a fetch', request, []],
    ['studio/outline/probe.ts', 'a check of the shell', check, []],
  ])('%s with %s', async (file, _label, source, rules) => {
    const [result] = await eslint.lintText(source, { filePath: `${frontend}/src/${file}` });
    expect(result.messages.map((message) => message.ruleId)).toEqual(rules);
  });
});
