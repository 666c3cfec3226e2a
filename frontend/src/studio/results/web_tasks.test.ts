import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';
import { ResultsRun } from './results_run';
import { POLL_MS } from './web_tasks';

type Answer = { status: number; body?: unknown };

// The web backend: the task start answers at once, each status call takes
// the next answer of the list (a number is a failed call with that status).
function backend(statuses: Array<Answer['body'] | number>) {
  const calls: Array<{ url: string; body?: unknown }> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init?: RequestInit) => {
      calls.push({ url, body: init?.body ? JSON.parse(String(init.body)) : undefined });
      if (url.endsWith('/api/generate')) return Response.json({ task_id: 't1' });
      if (url.includes('/api/generate/status/')) {
        const next = statuses.shift();
        return typeof next === 'number' ? new Response('down', { status: next }) : Response.json(next);
      }
      if (url.includes('/api/skills/execute')) return Response.json({ result: { choices: [{ message: { content: '<title>T</title><content>C</content>' } }] } });
      return new Response('', { status: 200 });
    }),
  );
  return calls;
}

const video: OutlineData = { type: 'content_video', generation_mode: 'auto', scenes: [{ content: '一', duration: 4 }, { content: '二', duration: 20 }] };

async function runWith(outline: OutlineData) {
  vi.useFakeTimers();
  useWorkflowStore.setState({ contentType: outline.type, outlineData: outline, finalContent: null });
  const run = new ResultsRun();
  void run.start();
  return run;
}

const poll = (times: number) => vi.advanceTimersByTimeAsync(POLL_MS * times + 10);
const statuses = (run: ResultsRun) => run.getState().items.map((item) => [item.status, item.url ?? item.error ?? '']);

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

describe('the browser batch', () => {
  it('sends the pending ids with the backend mode; two failed polls before each success do not end it', async () => {
    const calls = backend([
      503,
      503,
      { status: 'running', results: [{ index: 0, url: 'https://cdn.test/0.mp4' }] },
      503,
      503,
      { status: 'completed', results: [{ index: 0, url: 'https://cdn.test/0.mp4' }, { index: 1, status: 'failed', error: 'tool_failed:busy' }] },
    ]);
    const run = await runWith(video);
    await poll(3);
    expect(calls.find((call) => call.url.endsWith('/api/generate'))?.body).toMatchObject({ items: [0, 1], generation_mode: 'split' });
    expect(statuses(run)).toEqual([['completed', 'https://cdn.test/0.mp4'], ['generating', '']]);
    await poll(3);
    expect(statuses(run)).toEqual([['completed', 'https://cdn.test/0.mp4'], ['failed', 'busy']]);
    expect(useWorkflowStore.getState().finalContent?.mediaItems).toHaveLength(2);
  });

  it('gives up after three failed polls in a row', async () => {
    backend([502, 502, 502]);
    const run = await runWith(video);
    await poll(3);
    expect(statuses(run)).toEqual([['failed', '服务连接失败，请检查后端服务后重试'], ['failed', '服务连接失败，请检查后端服务后重试']]);
  });

  it('fails what a finished task left without a picture with the task error', async () => {
    backend([{ status: 'failed', error: '额度不足', results: [] }]);
    const run = await runWith({ ...video, generation_mode: 'merged' });
    await poll(1);
    expect(statuses(run)).toEqual([['failed', '额度不足']]);
  });
});

describe('the browser copy stream', () => {
  it('falls back to the stream, decodes characters split across chunks, and stops at an error marker', async () => {
    const bytes = new TextEncoder().encode('<title>秋日</title><content>第一段\nStream connection failed: reset');
    const cut = 11; // inside the UTF-8 bytes of "日"
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        if (url.includes('/api/skills/execute')) return new Response('down', { status: 500 });
        if (url.endsWith('/api/generate/article')) {
          return new Response(
            new ReadableStream({
              start(controller) {
                controller.enqueue(bytes.slice(0, cut));
                controller.enqueue(bytes.slice(cut));
                controller.close();
              },
            }),
          );
        }
        return new Response('', { status: 404 });
      }),
    );
    useWorkflowStore.setState({ contentType: 'content_video', outlineData: { type: 'content_video', scenes: [] }, finalContent: null });
    const run = new ResultsRun();
    await run.startCopywriting();
    expect(run.getState()).toMatchObject({ title: '秋日', content: '第一段', copyError: '文案生成中断，请点击刷新按钮重试', copyRunning: false });
  });
});
