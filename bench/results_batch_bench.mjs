// The results step's own cost per item: an image post's batch in Chromium
// through page-harness, with a loopback gateway that answers at once, set
// against the same commands sent three at a time on the same road (the
// shell's invoke in Chromium, to the same harness), without the page.
// Each round has a store and data folder of its own, so that every round
// draws the whole batch; the two sides run in the same round, and their
// ratio is taken round by round.
//   node bench/results_batch_bench.mjs --harness build/tests/browser/page-harness --frontend frontend [--pages N] [--rounds N]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import {
  BROWSER_GATEWAY_KEY,
  bridgeSettled,
  injectedShell,
  killHarness,
  launchChromium,
  savedGatewayKey,
  startHarness,
} from '../tests/browser/browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    pages: { type: 'string', default: '24' },
    rounds: { type: 'string', default: '3' },
  },
});
const PAGES = Number(options.pages);
const ROUNDS = Number(options.rounds);
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=';

const gateway = createServer((request, response) => {
  request.resume();
  request.on('end', () => {
    const url = new URL(request.url, 'http://127.0.0.1');
    // The stored images, in place of the shell's asset scheme.
    if (url.pathname.startsWith('/files/')) {
      response.writeHead(200, { 'Content-Type': 'image/png' });
      response.end(readFileSync(decodeURIComponent(url.pathname.slice('/files/'.length))));
      return;
    }
    const content = url.pathname.endsWith('/api/skills/execute')
      ? { result: { choices: [{ message: { content: '<title>标题</title><content>正文</content>' } }] } }
      : url.pathname.endsWith('/images/generations')
        ? { data: [{ b64_json: PNG }] }
        : null;
    response.writeHead(content ? 200 : 404, { 'Content-Type': 'application/json' });
    response.end(content ? JSON.stringify(content) : '');
  });
});
await new Promise((resolve) => gateway.listen(0, '127.0.0.1', resolve));
const gatewayBase = `http://127.0.0.1:${gateway.address().port}`;

const pages = Array.from({ length: PAGES }, (_, index) => ({ index, type: index === 0 ? 'cover' : 'content', title: `第${index + 1}页` }));
const outline = { type: 'image', pages };

// The same work without the page, on the same road: the same prompt skill
// request (the whole outline goes with every page) then the image, three at
// a time, sent through the shell's invoke from Chromium, in a document of
// the harness's origin that is not the page (its logo).
async function commandsOnly(browser, port) {
  const context = await browser.newContext();
  await context.addInitScript(injectedShell, `${gatewayBase}/files/`);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/logo.png`);
  const elapsed = await page.evaluate(
    async ({ outline, key }) => {
      const item = async (page) => {
        await window.__TESS__.invoke('execute_skill', {
          request: { appId: 'tessellarium', accessKey: key, machineId: 'bench', skillId: 'tessellarium.xhs_image_prompt', params: { outline, page, content: page } },
        });
        await window.__TESS__.invoke('generate_image_asset', {
          request: { accessKey: key, deviceId: 'bench', prompt: page.title, aspectRatio: '3:4', size: '768x1024' },
        });
      };
      const start = performance.now();
      await item(outline.pages[0]);
      const queue = outline.pages.slice(1);
      await Promise.all([0, 1, 2].map(async () => {
        for (let next = queue.shift(); next; next = queue.shift()) await item(next);
      }));
      return performance.now() - start;
    },
    { outline, key: BROWSER_GATEWAY_KEY },
  );
  await context.close();
  return elapsed;
}

// The batch in the page: the page starts on an empty studio, and opening
// the record shows step 3, which starts the batch at once.
async function pageBatch(browser, port) {
  const context = await browser.newContext();
  await context.addInitScript(injectedShell, `${gatewayBase}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript((seeded) => {
    localStorage.setItem('tessellarium_creation_history', JSON.stringify([seeded]));
  }, {
    id: 'bench', recordKind: 'creation', type: 'image', title: 'bench', status: 'idle', unread: false,
    createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
    snapshot: { currentStep: 3, contentType: 'image', inputContent: 'bench', inputFiles: [], outlineData: outline, finalContent: null },
  });
  // Both ends are read in the page, as the commands' own time is: from the
  // click's dispatch to the change that shows the last card completed. The
  // driver's own steps around the click (waiting for the entry to hold
  // still, about 80 ms) are no work of the page's.
  await context.addInitScript((count) => {
    const times = { clicked: 0, done: 0 };
    Object.defineProperty(window, '__batchTimes', { value: times });
    document.addEventListener('click', () => {
      times.clicked = performance.now();
    }, { capture: true, once: true });
    new MutationObserver((_, observer) => {
      if (document.querySelectorAll('.result-card[data-status="completed"]').length !== count) return;
      times.done = performance.now();
      observer.disconnect();
    }).observe(document, { subtree: true, childList: true, attributeFilter: ['data-status'] });
  }, PAGES);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await page.locator('.recent-entry').first().waitFor();
  await bridgeSettled(page);
  await page.locator('.recent-entry').first().click();
  await page.waitForFunction(() => window.__batchTimes.done > 0, null, { polling: 10, timeout: 300_000 });
  const { clicked, done } = await page.evaluate(() => window.__batchTimes);
  await context.close();
  return done - clicked;
}

// "min/median/max" of a list of numbers.
function spread(list, digits = 0) {
  const sorted = [...list].sort((a, b) => a - b);
  return [sorted[0], sorted[Math.floor(sorted.length / 2)], sorted.at(-1)].map((value) => value.toFixed(digits)).join('/');
}

const browser = await launchChromium(resolve(options.frontend));
try {
  const native = [];
  const batch = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const dataDir = mkdtempSync(join(tmpdir(), 'tess-results-bench-'));
    const settingsFile = join(dataDir, 'settings.env');
    writeFileSync(settingsFile, `RELAYDOCK_API_BASE=${gatewayBase}/v1/tessellarium\n`);
    const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
    try {
      native.push(await commandsOnly(browser, port));
      batch.push(await pageBatch(browser, port));
    } finally {
      await killHarness(child);
      rmSync(dataDir, { recursive: true, force: true });
    }
  }
  const perItem = (list) => list.map((ms) => ms / PAGES);
  console.log(`pages ${PAGES}, rounds ${ROUNDS}, min/median/max`);
  console.log(`commands only, 3 at a time: ${spread(native)} ms, ${spread(perItem(native), 1)} ms per item`);
  console.log(`results step batch:         ${spread(batch)} ms, ${spread(perItem(batch), 1)} ms per item`);
  console.log(`batch / commands, by round: ${spread(batch.map((ms, round) => ms / native[round]), 2)} (goal: median <= 1.3)`);
} finally {
  await browser.close();
  gateway.close();
}
