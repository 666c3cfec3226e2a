import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';
import { outlineHeaderSubtitle } from './outline_header';
import { followOutlineTask, generateStoryboards, mergeOutlineKeepingMedia, OUTLINE_POLL_MS } from './outline_tasks';

const store = () => useWorkflowStore.getState();

let requests: Array<{ url: string; method: string }>;
let statusAnswer: () => Response;

beforeEach(() => {
  vi.useFakeTimers();
  requests = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    requests.push({ url, method: init.method ?? 'GET' });
    if (url.startsWith('/api/outline/cancel/')) throw new TypeError('offline');
    return statusAnswer();
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

const running = (taskId: string): OutlineData => ({
  type: 'content_video',
  outline_status: 'running',
  outline_task_id: taskId,
  outline_completed_pages: 1,
  scenes: [
    { index: 0, content: '旧一' },
    { index: 2, content: '旧二', image_url: 'https://cdn.test/mine.png' },
  ],
});

describe('following an outline task', () => {
  it('merges progress, keeps the images made meanwhile, and stops once completed', async () => {
    useWorkflowStore.setState({ outlineData: running('t1') });
    let attempt = 0;
    statusAnswer = () => {
      attempt += 1;
      const done = attempt > 1;
      return Response.json({
        status: done ? 'completed' : 'running',
        total_pages: 2,
        completed_pages: done ? 2 : 0,
        outline: { aspect_ratio: '16:9', scenes: [{ index: 2, content: '新二' }, { index: 0, content: '新一' }] },
      });
    };
    const stop = followOutlineTask('t1');
    expect(store().generationCancels.size).toBe(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(store().outlineData).toMatchObject({ outline_status: 'running', outline_completed_pages: 0, outline_total_pages: 2, aspect_ratio: '16:9' });
    expect(store().outlineData?.scenes?.[0]).toEqual({ index: 2, content: '新二', image_url: 'https://cdn.test/mine.png' });
    await vi.advanceTimersByTimeAsync(OUTLINE_POLL_MS);
    expect(store().outlineData).toMatchObject({ outline_status: 'completed', outline_completed_pages: 2 });
    expect(store().outlineData?.outline_task_id).toBeUndefined();
    expect(store().generationCancels.size).toBe(0);
    stop();
    await vi.advanceTimersByTimeAsync(OUTLINE_POLL_MS * 3);
    expect(requests).toHaveLength(2);
  });

  it('reads cancelled as failed with the retry text', async () => {
    useWorkflowStore.setState({ outlineData: running('t1') });
    statusAnswer = () => Response.json({ status: 'cancelled' });
    const stop = followOutlineTask('t1');
    await vi.advanceTimersByTimeAsync(0);
    const outline = store().outlineData;
    expect(outline).toMatchObject({ outline_status: 'failed', outline_task_id: 't1' });
    // The hint is the header's, not stored, so it follows the UI's language.
    expect(outline?.outline_error).toBeUndefined();
    expect(outlineHeaderSubtitle('content_video', 1, outline ?? {})).toContain('请返回上一步重试');
    stop();
  });

  it('ignores an answer for an older task', async () => {
    useWorkflowStore.setState({ outlineData: running('t2') });
    statusAnswer = () => Response.json({ status: 'completed', outline: { scenes: [] } });
    const stop = followOutlineTask('t1');
    await vi.advanceTimersByTimeAsync(0);
    expect(store().outlineData).toEqual(running('t2'));
    stop();
  });

  it('cancel stops polling and sends the cancel call, whose failure is only logged', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    useWorkflowStore.setState({ outlineData: running('t1') });
    statusAnswer = () => Response.json({ status: 'running' });
    followOutlineTask('t1');
    await vi.advanceTimersByTimeAsync(0);
    store().cancelActiveGeneration();
    await vi.advanceTimersByTimeAsync(OUTLINE_POLL_MS * 3);
    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['GET /api/outline/status/t1', 'POST /api/outline/cancel/t1']);
    expect(logged).toHaveBeenCalledWith('Cancel outline task failed', expect.any(TypeError));
  });
});

describe('mergeOutlineKeepingMedia', () => {
  it('matches by index, else by position, and keeps the thumbnail’s media', () => {
    const merged = mergeOutlineKeepingMedia(
      {
        style: 'a',
        pages: [{ title: 'x', image_url: 'p0' }, { index: 1, audio_url: 'a1' }],
        thumbnail_card: { index: 0, image_url: 'thumb' },
        characters: [{ index: 0, image_url: 'c0' }],
      },
      { pages: [{ title: 'y' }, { index: 1, title: 'z', image_url: 'new' }], thumbnail_card: { index: 0, content: '新' } },
    );
    expect(merged).toEqual({
      style: 'a',
      pages: [{ title: 'y', image_url: 'p0' }, { index: 1, title: 'z', image_url: 'new', audio_url: 'a1' }],
      thumbnail_card: { index: 0, content: '新', image_url: 'thumb' },
      characters: [{ index: 0, image_url: 'c0' }],
    });
  });
});

describe('short-drama storyboards', () => {
  it('take the backend’s scenes and open sub-step 2', async () => {
    vi.useRealTimers();
    statusAnswer = () => Response.json({ scenes: [{ index: 0, content: '第一场' }] });
    useWorkflowStore.setState({ inputContent: '港口', outlineData: { type: 'short_drama', characters: [], environments: [] } });
    await generateStoryboards();
    expect(store().outlineData?.scenes).toEqual([{ index: 0, content: '第一场' }]);
    expect(store().shortDramaSubStep).toBe(2);
  });
});
