// Typing and the history screen with a full library, against the real core:
// in Chromium through page-harness, or in the real window (the test program
// driven through WebKitWebDriver, under a display). A loopback gateway
// answers at once, so the editors fill without waiting.
//   node bench/typing_bench.mjs --harness build/tests/browser/page-harness --frontend frontend
//   tests/support/xvfb_run.sh node bench/typing_bench.mjs --window build/tessellarium-automation
//     [--records 200] [--large 10000] [--rounds 5] [--keys 40]
//
// For each editor, on its own screen, rounds of typing into the editor
// alternate with rounds into a bare text field laid over that screen (the
// baseline), at --records and again at --large records:
//  - key-to-paint: from the key event's dispatch to the first task after the
//    next frame, both ends read from performance.now() (an event's timeStamp
//    has another base in WebKitGTK); the median and p95 of each round, then
//    min / median / max over rounds, and the editor's median over the bare
//    field's, round by round. Goal: median < 16 ms, p95 < 33 ms, ratio <= 1.2;
//  - bridge calls and characters written to local storage per key while
//    typing (goal: none), and those of the one save after the pause.
// The history screen: from the click to its first rows painted, the first
// opening (which loads the screen's code) apart from the later ones, with the
// library at --records and at --large records, and the longest task
// meanwhile (Chromium only: WebKit reports no long tasks). Goal: within
// 300 ms, the first opening as fast as a later one, no task over 50 ms.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import {
  BROWSER_GATEWAY_KEY,
  injectedShell,
  killHarness,
  launchChromium,
  serveLoopback,
  serveLocalFile,
  startHarness,
} from '../tests/browser/browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    window: { type: 'string' },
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
// Longer than the auto-save's pause.
const SAVE_PAUSE_MS = 1500;
const WAIT_LIMIT_MS = 120_000;
const TEXT = 'typing at the speed of the keyboard ';
const PAYLOAD_CHARS = 20_000;
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=';
const ARTICLE = ['## 为什么要写清单', '', '清单让复杂的事情变得可以检查。第一段正文。', '', '最后一段正文。'].join('\n');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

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
const gatewayOrigin = `http://127.0.0.1:${gateway.address().port}`;
const work = mkdtempSync(join(tmpdir(), 'tess-typing-bench-'));
const settingsFile = join(work, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=${gatewayOrigin}/v1/tessellarium\n`);

// Runs `fn` in the page with one argument and answers its (awaited) value.
function pageScript(fn) {
  return `const done = arguments[arguments.length - 1];
    Promise.resolve((${fn})(arguments[0])).then(done, (error) => done({ scriptError: String(error) }));`;
}

// The page in Chromium, its shell carried to page-harness.
async function chromiumSurface() {
  const dataDir = join(work, 'data');
  mkdirSync(dataDir);
  const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
  const browser = await launchChromium(resolve(options.frontend));
  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
  await context.addInitScript(injectedShell, `${gatewayOrigin}/files/`);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  return {
    name: 'Chromium',
    storeFile: join(dataDir, 'tessellarium.sqlite3'),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    async click(find, arg) {
      const element = (await page.evaluateHandle(find, arg)).asElement();
      if (!element) throw new Error(`nothing to click: ${find}`);
      await element.click();
    },
    key: (key) => page.keyboard.press(key),
    reload: () => page.reload(),
    async close() {
      await browser.close();
      await killHarness(child);
    },
  };
}

function freePort() {
  return new Promise((done) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// The real window: the test program under a WebKitWebDriver session, with
// XDG folders of its own.
async function windowSurface() {
  const port = await freePort();
  const env = { ...process.env, HOME: join(work, 'home'), XDG_DATA_HOME: join(work, 'data'), XDG_CONFIG_HOME: join(work, 'config'), XDG_CACHE_HOME: join(work, 'cache'), LANG: 'C.UTF-8' };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const send = async (method, path, body) => {
    const response = await fetch(`${base}${path}`, { method, body: body && JSON.stringify(body), headers: { 'Content-Type': 'application/json' } });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(value)}`);
    return value;
  };
  for (let attempt = 0; ; attempt += 1) {
    try {
      await send('GET', '/status');
      break;
    } catch (error) {
      if (attempt > 200) throw error;
      await sleep(50);
    }
  }
  const { sessionId } = await send('POST', '/session', {
    capabilities: {
      alwaysMatch: { browserName: 'Tessellarium', 'webkitgtk:browserOptions': { binary: resolve(options.window), args: ['--settings', settingsFile] } },
    },
  });
  const session = `/session/${sessionId}`;
  const evaluate = async (fn, arg) => {
    const value = await send('POST', `${session}/execute/async`, { script: pageScript(fn), args: [arg ?? null] });
    if (value?.scriptError) throw new Error(value.scriptError);
    return value;
  };
  const KEYS_OF = { End: '\uE010' };
  const surface = {
    name: 'real window',
    storeFile: join(work, 'data', 'app.tessellarium.desktop', 'tessellarium.sqlite3'),
    evaluate,
    async click(find, arg) {
      const element = await evaluate(find, arg);
      if (!element) throw new Error(`nothing to click: ${find}`);
      await send('POST', `${session}/element/${Object.values(element)[0]}/click`, {});
    },
    async key(key) {
      const value = KEYS_OF[key] ?? key;
      await send('POST', `${session}/actions`, {
        actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }],
      });
    },
    reload: () => send('POST', `${session}/refresh`, {}),
    async close() {
      await send('DELETE', session).catch(() => {});
      driver.kill();
    },
  };
  await waitFor(surface, () => document.querySelector('#root > *') !== null);
  return surface;
}

// Polls fn in the page until it answers a true value.
async function waitFor(surface, fn, arg) {
  const deadline = performance.now() + WAIT_LIMIT_MS;
  for (;;) {
    const value = await surface.evaluate(fn, arg);
    if (value) return value;
    if (performance.now() > deadline) throw new Error(`still false: ${fn}`);
    await sleep(20);
  }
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
function fillLibrary(storeFile, from, to) {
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
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', storeFile], { input: sql });
}

// In the page once it has loaded: key-to-paint samples, the page's bridge
// calls (the Chromium shell counts them itself; the window's travel as
// messages), characters written to local storage, and long tasks where the
// engine reports them. The key's start is read as its capture listener on
// the window runs, before any of the page's own.
function recorders() {
  if (window.__bench) return;
  window.__bench = { keys: [], stored: 0, longTasks: null };
  if (!window.__bridgeCalls) {
    const calls = { started: 0 };
    addEventListener('message', (event) => {
      if (event.source === window && ['invoke', 'save'].includes(event.data?.tessellarium)) calls.started += 1;
    });
    window.__bridgeCalls = calls;
  }
  addEventListener(
    'keydown',
    () => {
      const start = performance.now();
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
  if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
    window.__bench.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__bench.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  }
}

// Element finders, run in the page.
function recentEntry(title) {
  return [...document.querySelectorAll('.recent-entry')].find((entry) => entry.textContent.includes(title)) ?? null;
}
function editorField(name) {
  const fields = {
    outline: () => document.querySelector('[data-testid="page-2"] textarea'),
    article: () => document.querySelectorAll('[aria-label="文章编辑器"] textarea.article-block-text')[1],
    copy: () => document.querySelector('textarea[aria-label="正文"]'),
    bare: () => document.getElementById('bench-bare'),
  };
  return fields[name]() ?? null;
}
function historyButton() {
  return document.querySelector('.recent-head .link-button');
}

const sorted = (list) => [...list].sort((a, b) => a - b);
const quantile = (list, q) => sorted(list)[Math.min(list.length - 1, Math.floor(q * list.length))];
const spread = (list, digits = 1) =>
  list.some((value) => value === null) ? 'n/a' : `${Math.min(...list).toFixed(digits)} / ${quantile(list, 0.5).toFixed(digits)} / ${Math.max(...list).toFixed(digits)}`;

const surface = options.window ? await windowSurface() : await chromiumSurface();
try {
  const invoke = (cmd, args) =>
    surface.evaluate(async ([command, commandArgs]) => window.__TESS__.invoke(command, commandArgs), [cmd, args]);
  const bench = () => surface.evaluate(() => ({ keys: window.__bench.keys.length, stored: window.__bench.stored, calls: window.__bridgeCalls.started }));
  const reload = async () => {
    await surface.reload();
    await waitFor(surface, () => document.querySelector('.recent-entry') !== null);
    await surface.evaluate(recorders);
  };

  await surface.evaluate((key) => localStorage.setItem('tessellarium_gateway_access_key', key), BROWSER_GATEWAY_KEY);
  await invoke('db_list_history', { request: {} });
  // Their titles are locked, so that the recent list finds them after typing.
  for (const [order, record] of EDITOR_RECORDS.entries()) {
    const at = `2026-01-0${order + 1}T08:00:00.000Z`;
    await invoke('db_upsert_history', {
      record: { recordKind: 'creation', recordType: record.snapshot.contentType, titleLocked: true, status: 'idle', unread: false, createdAt: at, updatedAt: at, ...record },
    });
  }
  fillLibrary(surface.storeFile, 0, RECORDS - EDITOR_RECORDS.length);
  await reload();

  // One round: KEYS keys at a typist's pace into the field, then the pause.
  async function round(field) {
    await surface.click(editorField, field);
    await surface.key('End');
    await sleep(1000);
    const start = await bench();
    for (let key = 0; key < KEYS; key += 1) {
      await surface.key(TEXT[key % TEXT.length]);
      await waitFor(surface, (count) => window.__bench.keys.length > count, start.keys + key);
      await sleep(KEY_GAP_MS);
    }
    const typed = await bench();
    await sleep(SAVE_PAUSE_MS);
    const paused = await bench();
    const samples = await surface.evaluate((from) => window.__bench.keys.slice(from), start.keys);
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

  const layBareField = () =>
    surface.evaluate(() => {
      const area = document.createElement('textarea');
      area.id = 'bench-bare';
      area.style.cssText = 'position:fixed;top:8px;right:8px;width:300px;height:60px;z-index:99999';
      document.body.append(area);
    });
  const removeBareField = () => surface.evaluate(() => document.getElementById('bench-bare').remove());

  const report = (name, rounds) => {
    const of = (key) => rounds.map((entry) => entry[key]);
    console.log(
      `  ${name.padEnd(28)} median ${spread(of('median'))}  p95 ${spread(of('p95'))}  max ${spread(of('max'))}  ` +
        `per key: calls ${spread(of('callsPerKey'))}, chars ${spread(of('storedPerKey'))}  ` +
        `save after the pause: calls ${spread(of('saveCalls'))}, chars ${spread(of('saveStored'))}`,
    );
  };

  // The editor and the bare field over its screen, round by round.
  async function measure(name, field) {
    const editor = [];
    const bare = [];
    for (let index = 0; index < ROUNDS; index += 1) {
      await layBareField();
      bare.push(await round('bare'));
      await removeBareField();
      editor.push(await round(field));
    }
    console.log(`${name}: editor / bare field median, by round ${spread(editor.map((entry, index) => entry.median / bare[index].median), 2)}`);
    report('bare field on its screen', bare);
    report(name, editor);
  }

  const open = async (title, field) => {
    await surface.click(recentEntry, title);
    await waitFor(surface, editorField, field);
  };

  async function measureEditors(records) {
    console.log(`library ${records} records of about ${PAYLOAD_CHARS} characters; ${ROUNDS} rounds of ${KEYS} keys; min / median / max over rounds (ms)`);
    await open('大纲', 'outline');
    await measure('outline card', 'outline');
    await open('文章', 'article');
    await measure('article block editor', 'article');
    await open('文案', 'copy');
    await waitFor(surface, () => [...document.querySelectorAll('.result-card')].every((card) => card.dataset.status === 'completed'));
    await measure('image-post copy', 'copy');
  }

  // From the click to the first rows painted, and the longest task since;
  // the first opening apart, as it loads the screen's code.
  async function openHistory(records) {
    const shown = [];
    const longest = [];
    for (let index = 0; index < ROUNDS + 1; index += 1) {
      await open('大纲', 'outline');
      await sleep(500);
      await surface.evaluate(() => {
        window.__bench.history = new Promise((done) => {
          addEventListener(
            'click',
            () => {
              const clicked = performance.now();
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
      await surface.click(historyButton);
      const { clicked, painted } = await surface.evaluate(() => window.__bench.history);
      await sleep(1000);
      const tasks = await surface.evaluate((from) => window.__bench.longTasks?.filter((task) => task.start >= from) ?? null, clicked);
      shown.push(painted - clicked);
      longest.push(tasks && Math.max(0, ...tasks.map((task) => task.duration)));
    }
    const rows = await surface.evaluate(() => document.querySelectorAll('.history-row').length);
    const label = `history screen, ${String(records).padStart(5)} records, first ${rows} rows painted`;
    console.log(`${label}: first opening ${shown[0].toFixed(1)} ms (longest task ${longest[0]?.toFixed(1) ?? 'n/a'} ms)`);
    console.log(`${label}: later openings ${spread(shown.slice(1))} ms, longest task ${spread(longest.slice(1))} ms`);
  }

  console.log(`${surface.name}`);
  await measureEditors(RECORDS);
  await openHistory(RECORDS);

  fillLibrary(surface.storeFile, RECORDS - EDITOR_RECORDS.length, LARGE - EDITOR_RECORDS.length);
  await reload();
  await openHistory(LARGE);
  await measureEditors(LARGE);
} finally {
  await surface.close();
  gateway.close();
  rmSync(work, { recursive: true, force: true, maxRetries: 10 });
}
