// The real page against the real native core: Chromium drives the embedded
// page served by page-harness, whose bridge runs the real dispatcher on a
// temporary data directory; the store is checked with tess-invoke.
//   node page_flow.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { eventually as retried, injectedShell, launchChromium, startHarness, stepRunner, collectPageErrors } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    invoke: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

// A creation that existed only in the page's local storage before the store.
function seedLocalHistory() {
  if (localStorage.getItem('seeded')) return;
  localStorage.setItem('seeded', '1');
  const snapshot = {
    currentStep: 1,
    shortDramaSubStep: 1,
    inputContent: '秋天的咖啡馆探店笔记 ☕',
    contentType: 'image',
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'auto',
    modelOverrides: {},
    outlineData: null,
    finalContent: null,
  };
  localStorage.setItem(
    'tessellarium_creation_history',
    JSON.stringify([
      {
        id: 'local-record-1',
        recordKind: 'creation',
        type: 'image',
        title: '秋天的咖啡馆探店笔记 ☕',
        snapshot,
        status: 'idle',
        unread: false,
        createdAt: '2026-01-01T08:00:00.000Z',
        updatedAt: '2026-01-01T08:00:00.000Z',
      },
    ]),
  );
}

const runner = stepRunner();
const { step, results } = runner;

const dataDir = mkdtempSync(join(tmpdir(), 'tess-page-'));
mkdirSync(options.out, { recursive: true });
const storeRecords = () =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, 'db_list_history', '{"request":{}}'], { encoding: 'utf8' }));

// The page's store writes are not awaited by the page; wait for the store
// to hold what the check wants.
const eventually = (check) => retried(() => check(storeRecords()));

const { child, port } = await startHarness(options.harness, dataDir);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell);
  await context.addInitScript(seedLocalHistory);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  page.on('dialog', (dialog) => dialog.accept());
  // Colours fade for 0.3 s after a theme change; the picture is taken after it.
  const shot = async (name) => {
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(options.out, `frame-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');
  const row = (text) => page.locator('.history-row', { hasText: text });

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);

  await step('a creation kept only in local storage is copied into the store and listed', async () => {
    await page.locator('.recent-entry', { hasText: '秋天的咖啡馆探店笔记' }).waitFor();
    await eventually((records) =>
      assert.deepEqual(records.map((record) => [record.id, record.title]), [['local-record-1', '秋天的咖啡馆探店笔记 ☕']]),
    );
    await shot('zh-light');
  });

  await step('renaming on the history screen renames and locks the stored record', async () => {
    await page.getByRole('button', { name: '更多' }).click();
    await row('咖啡馆').hover();
    await row('咖啡馆').getByRole('button', { name: '重命名' }).click();
    await page.getByRole('textbox', { name: '重命名' }).fill('探店合集 🍂');
    await page.keyboard.press('Enter');
    await row('探店合集').waitFor();
    await eventually(([record]) => assert.deepEqual([record.title, record.titleLocked], ['探店合集 🍂', true]));
  });

  await step('duplicating adds a locked copy to the store', async () => {
    await row('探店合集').hover();
    await row('探店合集').getByRole('button', { name: '复制' }).click();
    await row('副本').waitFor();
    await eventually((records) =>
      assert.deepEqual(records.map((record) => record.title).sort(), ['探店合集 🍂', '探店合集 🍂 副本']),
    );
  });

  await step('the theme toggle turns the page dark and remembers it', async () => {
    await page.getByRole('button', { name: '设置' }).click();
    await page.getByRole('button', { name: '浅色模式' }).click();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('theme')), 'dark');
    await page.getByRole('button', { name: '图文创作' }).click();
    await shot('zh-dark');
  });

  await step('choosing English changes the texts at once and survives a reload', async () => {
    await page.getByRole('button', { name: '设置' }).click();
    await page.getByRole('button', { name: 'English' }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.getByRole('button', { name: 'Trending News' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    await shot('en-dark');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Dark mode' }).click();
    await page.getByRole('button', { name: 'Image', exact: true }).click();
    await shot('en-light');
  });

  await step('the page ran without script errors under the content-security policy', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}
