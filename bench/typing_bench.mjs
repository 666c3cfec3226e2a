// Typing and the history screen with a full library, in Chromium through
// page-harness against the real core. A loopback gateway answers at once, so
// the editors fill without waiting.
//   node bench/typing_bench.mjs --harness build/tests/browser/page-harness --frontend frontend
//     [--records 200] [--large 10000] [--rounds 5] [--keys 40]
//
// For each editor (a bare text field laid over the page is the baseline):
//  - key-to-paint: from the key event to the first task after the next frame;
//    the median and p95 of each round, then min / median / max over rounds.
//    Goal: median < 16 ms, p95 < 33 ms;
//  - bridge calls and characters written to local storage per key while
//    typing (goal: none), and those of the one save after the pause.
// The history screen: from the click to its first rows painted, with the
// library at --records and at --large records, and the longest task meanwhile.
// Goal: within 300 ms, no task over 50 ms.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { BROWSER_GATEWAY_KEY, injectedShell, launchChromium, savedGatewayKey, serveLoopback, serveLocalFile, startHarness } from '../tests/browser/browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    records: { type: 'string', default: '200' },
    large: { type: 'string', default: '10000' },
    rounds: { type: 'string', default: '5' },
    keys: { type: 'string', default: '40' },
  },
});
const RECORDS = Number(options.records);
const LARGE = Number(options.large);
const ROUNDS = Number(options.rounds);
const KEYS = Number(options.keys);
// A fast typist's pace, well inside the auto-save's pause.
const KEY_GAP_MS = 40;
const TEXT = 'typing at the speed of the keyboard ';
const PAYLOAD_CHARS = 20_000;
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=';
const ARTICLE = ['## 为什么要写清单', '', '清单让复杂的事情变得可以检查。第一段正文。', '', '最后一段正文。'].join('\n');

const gateway = await serveLoopback(({ request, response, url, body, json }) => {
  if (request.method === 'POST' && url.pathname.endsWith('/api/skills/execute')) {
    const { skillId, params } = JSON.parse(body);
    const content =
      skillId !== 'tessellarium.copywriting'
        ? JSON.stringify({ prompt: `画面：${params.page?.title ?? '场景'}` })
        : params.outline?.type === 'article'
          ? `<title>清单的力量</title><abstract>一篇讲清单的文章</abstract><article>${ARTICLE}</article>`
          : '<title>秋日就穿这三件</title><content>米色风衣配白衬衫</content>';
    json({ result: { choices: [{ message: { content } }] } });
  } else if (request.method === 'POST' && url.pathname.endsWith('/images/generations')) {
    json({ data: [{ b64_json: PNG }] });
  } else if (!serveLocalFile(url, response)) {
    response.writeHead(404);
    response.end();
  }
});
const dataDir = mkdtempSync(join(tmpdir(), 'tess-typing-bench-'));
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.address().port}/v1/tessellarium\n`);
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const origin = `http://127.0.0.1:${port}`;

async function call(cmd, args) {
  const answer = await (await fetch(`${origin}/__bridge/invoke`, { method: 'POST', body: JSON.stringify({ cmd, args }) })).json();
  if (!answer.ok) throw new Error(`${cmd}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

function snapshot(contentType, currentStep, outlineData) {
  return {
    currentStep,
    shortDramaSubStep: 1,
    inputContent: '',
    contentType,
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'split',
    modelOverrides: {},
    outlineData,
    finalContent: null,
  };
}

const imageOutline = {
  type: 'image',
  style: 'warm',
  pages: [
    { index: 0, type: 'cover', title: '秋日穿搭封面', content: '标题：秋日穿搭封面' },
    { index: 1, type: 'content', title: '三件基础款', content: '标题：三件基础款' },
  ],
};
const EDITOR_RECORDS = [
  { id: 'bench-outline', title: '大纲', snapshot: snapshot('image', 2, { ...imageOutline, outline_status: 'completed' }) },
  { id: 'bench-article', title: '文章', snapshot: snapshot('article', 3, { type: 'article', style: '简洁', illustrations: [] }) },
  { id: 'bench-copy', title: '文案', snapshot: snapshot('image', 3, imageOutline) },
];

// Older creations of about PAYLOAD_CHARS each, written straight into the
// store's file: the bridge would take minutes for ten thousand.
function fillLibrary(from, to) {
  const filler = '海边的日落 sunset over the sea 咖啡与书 city walk '.repeat(PAYLOAD_CHARS / 40);
  const template = JSON.stringify({ ...snapshot('image', 2, { ...imageOutline, articleTitle: '填充 @N@' }), inputContent: filler });
  const sql = [
    'BEGIN;',
    `CREATE TEMP TABLE template (text TEXT); INSERT INTO template VALUES ('${template.replaceAll("'", "''")}');`,
    `WITH RECURSIVE n(i) AS (SELECT ${from} UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${to})`,
    "INSERT INTO records (id, record_kind, record_type, title, payload_json, status, created_at, updated_at)",
    "SELECT 'filler-' || i, 'creation', 'image', '填充记录 ' || i, replace(text, '@N@', i), 'completed',",
    "  strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' seconds'),",
    "  strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' seconds') FROM n, template;",
    'COMMIT;',
  ].join('\n');
  execFileSync('sqlite3', [join(dataDir, 'tessellarium.sqlite3')], { input: sql });
}

// In the page before its own scripts: key-to-paint samples, characters
// written to local storage, and long tasks.
function recorders() {
  window.__bench = { keys: [], stored: 0, longTasks: [] };
  addEventListener(
    'keydown',
    (event) => {
      const start = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__bench.keys.push(performance.now() - start);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    window.__bench.stored += String(key).length + String(value).length;
    return setItem.call(this, key, value);
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__bench.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
}

const sorted = (list) => [...list].sort((a, b) => a - b);
const quantile = (list, q) => sorted(list)[Math.min(list.length - 1, Math.floor(q * list.length))];
const spread = (list) => `${Math.min(...list).toFixed(1)} / ${quantile(list, 0.5).toFixed(1)} / ${Math.max(...list).toFixed(1)}`;

const browser = await launchChromium(resolve(options.frontend));
try {
  await call('db_list_history', { request: {} });
  // Their titles are locked, so that the recent list finds them after typing.
  for (const [order, record] of EDITOR_RECORDS.entries()) {
    const at = `2026-01-0${order + 1}T08:00:00.000Z`;
    await call('db_upsert_history', {
      record: { recordKind: 'creation', recordType: record.snapshot.contentType, titleLocked: true, status: 'idle', unread: false, createdAt: at, updatedAt: at, ...record },
    });
  }
  fillLibrary(0, RECORDS - EDITOR_RECORDS.length);

  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
  await context.addInitScript(injectedShell, `http://127.0.0.1:${gateway.address().port}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript(recorders);
  const page = await context.newPage();
  let bridgeCalls = 0;
  page.on('request', (request) => {
    if (request.url().endsWith('/__bridge/invoke')) bridgeCalls += 1;
  });
  const bench = () => page.evaluate(() => ({ keys: window.__bench.keys.length, stored: window.__bench.stored }));
  await page.goto(`${origin}/?lng=zh`);
  await page.locator('.recent-entry').first().waitFor();
  await page.waitForTimeout(1000);

  // One round: KEYS keys at a typist's pace into the focused field, then the pause.
  async function round(field) {
    await field.click();
    await page.keyboard.press('End');
    await page.waitForTimeout(1000);
    const start = { ...(await bench()), calls: bridgeCalls };
    const samplesFrom = start.keys;
    for (let key = 0; key < KEYS; key += 1) {
      const before = (await bench()).keys;
      await page.keyboard.type(TEXT[key % TEXT.length]);
      await page.waitForFunction((count) => window.__bench.keys.length > count, before, { polling: 'raf' });
      await page.waitForTimeout(KEY_GAP_MS);
    }
    const typed = { ...(await bench()), calls: bridgeCalls };
    await page.waitForTimeout(1500);
    const paused = { ...(await bench()), calls: bridgeCalls };
    const samples = await page.evaluate((from) => window.__bench.keys.slice(from), samplesFrom);
    return {
      median: quantile(samples, 0.5),
      p95: quantile(samples, 0.95),
      max: Math.max(...samples),
      callsPerKey: (typed.calls - start.calls) / KEYS,
      storedPerKey: (typed.stored - start.stored) / KEYS,
      saveCalls: paused.calls - typed.calls,
      saveStored: paused.stored - typed.stored,
    };
  }

  async function measure(name, field) {
    const rounds = [];
    for (let index = 0; index < ROUNDS; index += 1) rounds.push(await round(field));
    const of = (key) => rounds.map((entry) => entry[key]);
    console.log(
      `${name.padEnd(30)} median ${spread(of('median'))}  p95 ${spread(of('p95'))}  max ${spread(of('max'))}  ` +
        `per key: calls ${spread(of('callsPerKey'))}, chars ${spread(of('storedPerKey'))}  ` +
        `save after the pause: calls ${spread(of('saveCalls'))}, chars ${spread(of('saveStored'))}`,
    );
  }

  const open = async (title, ready) => {
    await page.locator('.recent-entry', { hasText: title }).click();
    await ready.waitFor({ timeout: 60_000 });
  };
  const bare = async () => {
    await page.evaluate(() => {
      document.getElementById('bench-bare')?.remove();
      const area = document.createElement('textarea');
      area.id = 'bench-bare';
      area.style.cssText = 'position:fixed;top:8px;right:8px;width:300px;height:60px;z-index:99999';
      document.body.append(area);
    });
    await measure('bare text field (baseline)', page.locator('#bench-bare'));
    await page.evaluate(() => document.getElementById('bench-bare').remove());
  };

  console.log(`library ${RECORDS} records of about ${PAYLOAD_CHARS} characters; ${ROUNDS} rounds of ${KEYS} keys; min / median / max over rounds (ms)`);
  await bare();
  await open('大纲', page.getByTestId('page-2').locator('textarea'));
  await measure('outline card', page.getByTestId('page-2').locator('textarea'));
  await open('文章', page.getByLabel('文章编辑器').locator('textarea.article-block-text').nth(1));
  await measure('article block editor', page.getByLabel('文章编辑器').locator('textarea.article-block-text').nth(1));
  await open('文案', page.getByLabel('正文'));
  await page.waitForFunction(() => [...document.querySelectorAll('.result-card')].every((card) => card.dataset.status === 'completed'));
  await measure('image-post copy', page.getByLabel('正文'));
  await bare();

  // From the click to the first rows painted, and the longest task since.
  async function openHistory(records) {
    const shown = [];
    const longest = [];
    for (let index = 0; index < ROUNDS; index += 1) {
      await page.locator('.recent-entry', { hasText: '大纲' }).click();
      await page.getByTestId('page-2').waitFor();
      await page.waitForTimeout(500);
      await page.evaluate(() => {
        window.__bench.history = new Promise((done) => {
          addEventListener(
            'click',
            (event) => {
              const clicked = event.timeStamp;
              const observer = new MutationObserver(() => {
                if (!document.querySelector('.history-row')) return;
                observer.disconnect();
                requestAnimationFrame(() => {
                  const channel = new MessageChannel();
                  channel.port1.onmessage = () => done({ clicked, painted: performance.now() });
                  channel.port2.postMessage(null);
                });
              });
              observer.observe(document.body, { childList: true, subtree: true });
            },
            { capture: true, once: true },
          );
        });
      });
      await page.getByRole('button', { name: '更多' }).click();
      const { clicked, painted } = await page.evaluate(() => window.__bench.history);
      await page.waitForTimeout(1000);
      const tasks = await page.evaluate((from) => window.__bench.longTasks.filter((task) => task.start >= from), clicked);
      shown.push(painted - clicked);
      longest.push(Math.max(0, ...tasks.map((task) => task.duration)));
    }
    const rows = await page.locator('.history-row').count();
    console.log(`history screen, ${String(records).padStart(5)} records: first ${rows} rows painted ${spread(shown)} ms, longest task ${spread(longest)} ms`);
  }
  await openHistory(RECORDS);
  await open('大纲', page.getByTestId('page-2').locator('textarea'));
  await measure('outline card after the history', page.getByTestId('page-2').locator('textarea'));

  fillLibrary(RECORDS - EDITOR_RECORDS.length, LARGE - EDITOR_RECORDS.length);
  await openHistory(LARGE);
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  rmSync(dataDir, { recursive: true, force: true });
}
