// The update dialog and the settings card in Chromium: the real page against
// page-harness, with the feed answered by the test and the shell's updater
// and process operations played by the injected shell (the native updater
// has its own tests against a loopback https feed).
//   node update_flow.mjs --harness PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { acceptDialogs, collectPageErrors, eventually, launchChromium, startHarness, stepRunner } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

// The shell's API with the program's commands carried to the harness (as
// the shared injected shell does) and the version, updater and process
// operations played as a 0.1.1 program whose updater finds what the test
// stored; those calls are recorded.
function fakeUpdaterShell() {
  const calls = [];
  window.__updateCalls = calls;
  const channels = new Map();
  let lastChannel = 0;
  const post = async (cmd, args) => {
    const response = await fetch('/__bridge/invoke', { method: 'POST', body: JSON.stringify({ cmd, args: args ?? {} }) });
    const answer = await response.json();
    if (!answer.ok) throw answer.error;
    return answer.value;
  };
  const invoke = async (cmd, args) => {
    if (!cmd.startsWith('plugin:')) return post(cmd, args);
    calls.push([cmd, args ?? null]);
    if (cmd === 'plugin:app|version') return '0.1.1';
    if (cmd === 'plugin:updater|check') {
      const handle = JSON.parse(localStorage.getItem('test-updater-handle') ?? 'null');
      if (handle === 'refuse') throw 'the platform linux-x86_64 was not found in the update manifest';
      return handle;
    }
    if (cmd === 'plugin:updater|download_and_install') {
      const send = channels.get(args.onEvent);
      send({ event: 'Started', data: { contentLength: 10 } });
      send({ event: 'Progress', data: { chunkLength: 10 } });
      await new Promise((done) => setTimeout(done, 300));
      send({ event: 'Finished' });
      await new Promise((done) => setTimeout(done, 1500));
      throw 'the update package\'s signature does not verify';
    }
    return null;
  };
  window.__TESS__ = Object.freeze({
    invoke,
    convertFileSrc: (path) => `asset://localhost/${encodeURIComponent(path)}`,
    updateFeedUrl: 'https://releases.example.test/desktop-releases/latest.json',
    createChannel(onMessage) {
      const id = ++lastChannel;
      channels.set(id, onMessage);
      return { id, close: () => channels.delete(id) };
    },
  });
}

const handle = { rid: 1, currentVersion: '0.1.1', version: '0.1.2', date: '2026-12-01T00:00:00Z', body: '', rawJson: {} };
const dataDir = mkdtempSync(join(tmpdir(), 'tess-update-'));
mkdirSync(options.out, { recursive: true });
const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(fakeUpdaterShell);
  let manifest = {};
  const feedRequests = [];
  await context.route(/\/desktop-releases\/latest\.json/, (route) => {
    feedRequests.push(route.request().url());
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(manifest) });
  });
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  acceptDialogs(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `update-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');
  const start = async (updaterHandle) => {
    await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
    await page.evaluate((value) => localStorage.setItem('test-updater-handle', JSON.stringify(value)), updaterHandle);
    await page.reload();
  };
  const dialog = page.getByRole('dialog');

  await step('a newer release opens the dialog at start, with its notes as text', async () => {
    manifest = { version: '0.1.2', notes: '修复导出问题。\n<b>不是标记</b>', pub_date: '2026-12-01T00:00:00Z' };
    await start(handle);
    await dialog.getByText('发现新版本').waitFor();
    await dialog.getByText('当前版本 0.1.1，最新版本 0.1.2。').waitFor();
    assert.equal(await dialog.locator('.update-notes').textContent(), '修复导出问题。\n<b>不是标记</b>');
    assert.equal(await dialog.locator('b').count(), 0);
    assert.match(feedRequests.at(-1), /latest\.json\?t=\d+$/);
    await shot('dialog');
  });

  await step('installing shows the progress; a failure gives the buttons back', async () => {
    await dialog.getByRole('button', { name: '立即更新' }).click();
    await dialog.getByText('正在下载更新...').waitFor();
    assert.equal(await dialog.getByRole('button', { name: '稍后再说' }).isDisabled(), true);
    await dialog.getByText('正在安装更新并重启...').waitFor();
    await shot('installing');
    await dialog.getByText('安装更新失败。', { exact: true }).waitFor();
    await shot('install-failed');
    assert.equal(await dialog.getByRole('button', { name: '立即更新' }).isDisabled(), false);
    const calls = await page.evaluate(() => window.__updateCalls.map(([cmd]) => cmd));
    assert.ok(calls.includes('plugin:updater|download_and_install'));
    assert.ok(!calls.includes('plugin:process|restart'));
  });

  await step('"later" hides the offer; the settings card offers it again after a check', async () => {
    await dialog.getByRole('button', { name: '稍后再说' }).click();
    assert.equal(await dialog.count(), 0);
    await page.getByRole('button', { name: '设置' }).click();
    const card = page.locator('.software-update-card');
    await card.getByText('从 R2 发布通道检查桌面客户端更新。').waitFor();
    await shot('card');
    await card.getByRole('button', { name: '检查更新' }).click();
    await card.getByText('发现 0.1.2 版本。').waitFor();
    await dialog.waitFor();
    // The offer shows in the dialog over the card, and "later" clears both.
    await shot('card-offered');
    await dialog.getByRole('button', { name: '稍后再说' }).click();
    assert.equal(await card.getByRole('button', { name: '立即更新' }).count(), 0);
    manifest = { version: '0.1.1' };
    await page.evaluate(() => localStorage.setItem('test-updater-handle', 'null'));
    await card.getByRole('button', { name: '检查更新' }).click();
    await card.getByText('当前已是最新版本。').waitFor();
    assert.equal(await dialog.count(), 0);
    await shot('card-latest');
  });

  await step('a forced release without a package leaves only quitting', async () => {
    manifest = { version: '0.2.1', min_supported_version: '0.2.0', notes: '' };
    await start('refuse');
    await dialog.getByText('需要更新').waitFor();
    await dialog.getByText('当前版本已不再支持，请更新后继续使用。').waitFor();
    await dialog.getByText('当前平台的更新安装包还没有准备好。').waitFor();
    assert.equal(await dialog.getByRole('button', { name: '稍后再说' }).count(), 0);
    assert.equal(await dialog.getByRole('button', { name: '立即更新' }).isDisabled(), true);
    await shot('dialog-forced');
    await dialog.getByRole('button', { name: '退出应用' }).click();
    await eventually(async () => {
      const calls = await page.evaluate(() => window.__updateCalls);
      assert.deepEqual(calls.at(-1), ['plugin:process|exit', { code: 0 }]);
    });
  });

  await step('the same release in the dark theme', async () => {
    await page.evaluate(() => localStorage.setItem('theme', 'dark'));
    await page.reload();
    await dialog.getByText('需要更新').waitFor();
    await shot('dialog-forced-dark');
  });

  await step('the page ran without script errors', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}
