// What the browser tests share: Chromium's flags, the shell's injected API
// carried to page-harness over loopback, starting page-harness, and steps
// that report as they go.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { extname, join } from 'node:path';
import { createInterface } from 'node:readline';

export const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function chromiumOf(frontendDir) {
  return createRequire(join(frontendDir, 'package.json'))('playwright-core').chromium;
}

// Waits are upper limits for a hung page, not a verdict on speed: a machine
// busy with other work may take many times a quiet one's.
const WAIT_LIMIT_MS = 90_000;

export async function launchChromium(frontendDir) {
  const browser = await chromiumOf(frontendDir).launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(WAIT_LIMIT_MS);
    return context;
  };
  return browser;
}

// What the shell injects, with invoke carried to the harness over loopback.
// Runs in the page, through addInitScript. Chromium cannot load the shell's
// asset scheme, so a test that shows local files passes the loopback address
// that serves them in its place.
export function injectedShell(fileBase) {
  const post = async (cmd, args) => {
    const response = await fetch('/__bridge/invoke', { method: 'POST', body: JSON.stringify({ cmd, args: args ?? {} }) });
    const answer = await response.json();
    if (!answer.ok) throw answer.error;
    return answer.value;
  };
  // The shell runs the store commands on its main thread in the order the
  // page sent them; separate HTTP requests could overtake one another, so
  // they go one after another.
  let storeCommands = Promise.resolve();
  const send = (cmd, args) => {
    if (!cmd.startsWith('db_')) return post(cmd, args);
    const answer = storeCommands.then(() => post(cmd, args));
    storeCommands = answer.catch(() => {});
    return answer;
  };
  // The calls the page has made and those not yet answered, for bridgeSettled.
  const calls = { started: 0, inFlight: 0 };
  Object.defineProperty(window, '__bridgeCalls', { value: calls });
  const invoke = (cmd, args) => {
    calls.started += 1;
    calls.inFlight += 1;
    const answer = send(cmd, args);
    const settled = () => {
      calls.inFlight -= 1;
    };
    answer.then(settled, settled);
    return answer;
  };
  Object.defineProperty(window, '__TESS__', {
    value: Object.freeze({
      invoke,
      convertFileSrc: (path) => `${fileBase ?? 'asset://localhost/'}${encodeURIComponent(path)}`,
    }),
  });
}

const FILE_TYPES = { '.mp4': 'video/mp4', '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg' };

// The loopback stand-in for the shell's asset scheme, under the "/files/"
// base a test gives injectedShell: answers the local file a request names,
// or false when the request is not for one.
export function serveLocalFile(url, response) {
  if (!url.pathname.startsWith('/files/')) return false;
  const path = decodeURIComponent(url.pathname.slice('/files/'.length));
  const type = FILE_TYPES[extname(path)];
  response.writeHead(200, type ? { 'Content-Type': type } : {});
  response.end(readFileSync(path));
  return true;
}

// Starts page-harness on a data directory, on `port` when given; answers once
// it listens.
export function startHarness(harness, dataDir, extraArgs = [], port = undefined) {
  const portArgs = port === undefined ? [] : ['--port', String(port)];
  const child = spawn(harness, [...portArgs, '--data-dir', dataDir, ...extraArgs], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`page-harness exited with ${code}`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^port (\d+)$/.exec(line);
      if (match) resolve({ child, port: Number(match[1]) });
    });
  });
}

// Ends page-harness at once, as closing the window ends the program: a call
// still running is not waited for. Answers once it has exited.
export function killHarness(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGKILL');
  });
}

// Named steps in TAP style; the first failure stops the run after onFailure.
export function stepRunner() {
  const results = { passed: 0, failed: 0 };
  const runner = {
    results,
    onFailure: async () => {},
    async step(name, body) {
      try {
        await body();
        results.passed += 1;
        console.log(`ok - ${name}`);
      } catch (error) {
        results.failed += 1;
        console.log(`not ok - ${name}\n${error.stack ?? error}`);
        await runner.onFailure().catch(() => {});
        throw error;
      }
    },
  };
  return runner;
}

// Retries the check until it passes: the page does not wait for its store writes.
export async function eventually(check, attempts = 600) {
  let last;
  for (let attempt = 0; attempt < attempts; attempt += 1) {
    try {
      return await check();
    } catch (error) {
      last = error;
      await new Promise((done) => setTimeout(done, 100));
    }
  }
  throw last;
}

// Waits until the page has `inFlight` bridge calls unanswered (none by
// default) and starts no other over two frames and a task: what the page
// does by itself has settled, and a call it were to make (a generation, a
// save) would have been made by then. A check that nothing was sent follows
// this, never a fixed wait.
export async function bridgeSettled(page, inFlight = 0) {
  await eventually(async () => {
    const quiet = await page.evaluate(
      (expected) =>
        new Promise((resolve) => {
          const calls = window.__bridgeCalls;
          const started = calls.started;
          requestAnimationFrame(() =>
            requestAnimationFrame(() => setTimeout(() => resolve(calls.inFlight === expected && calls.started === started))),
          );
        }),
      inFlight,
    );
    if (!quiet) throw new Error(`the page's bridge calls did not settle at ${inFlight} in flight`);
  });
}

// Script errors and console errors of the page, for a last "no script
// errors" step; PAGE_LOG=1 prints what the page logs.
export function collectPageErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => {
    if (process.env.PAGE_LOG) console.log('page error:', error.message);
    errors.push(error.message);
  });
  page.on('console', (message) => {
    if (process.env.PAGE_LOG) console.log('page:', message.type(), message.text());
    if (message.type() === 'error') errors.push(message.text());
  });
  return errors;
}

// Accepts every script dialog and keeps its message.
export function acceptDialogs(page) {
  const messages = [];
  page.on('dialog', (dialog) => {
    messages.push(dialog.message());
    void dialog.accept();
  });
  return messages;
}

// A loopback server standing in for the gateway or a local service: the
// handler gets each request once its whole body has arrived, with its URL and
// a way to answer JSON. Resolves to the listening server.
export function serveLoopback(handler) {
  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const json = (value) => response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(value));
      handler({ request, response, url, body: Buffer.concat(chunks), json });
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export const BROWSER_GATEWAY_KEY = 'browser-gateway-key';

// The user's saved gateway key, as settings store it; runs in the page,
// through addInitScript, before the page reads it. A blank page, where a test
// sends the page away, has no storage.
export function savedGatewayKey(key) {
  if (location.protocol === 'about:') return;
  localStorage.setItem('tessellarium_gateway_access_key', key);
}
