// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GenerateImageAssetRequest } from '../../shared/bridge/commands/generation';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { snapshotWith } from '../../test_support/snapshots';
import { useChinese, useEnglish } from '../../test_support/translation';
import { useWorkflowStore } from '../workspace/store';
import { isCoverPreviewCurrent, isCoverPreviewStale } from '../style/cover_signature';
import { COVER_POLL_ATTEMPTS, generateCoverPreview, XHS_SOURCE_IMAGE_REFERENCE, type CoverView } from './cover_preview';

const store = () => useWorkflowStore.getState();

let images: Array<{ request: GenerateImageAssetRequest; answer: () => void }>;
let skillParams: unknown[];

function desktop() {
  installFakeShell((command, args) => {
    if (command === 'execute_skill') {
      skillParams.push((args as { request: { params: unknown } }).request.params);
      return { result: { choices: [{ message: { content: '一张暖色封面' } }] } };
    }
    if (command !== 'generate_image_asset') return null;
    const request = (args as { request: GenerateImageAssetRequest }).request;
    return new Promise((resolve) =>
      images.push({ request, answer: () => resolve({ url: 'https://cdn.test/c.png', path: '/cache/c.png', sourceUrl: '', image_prompt: '' }) }),
    );
  });
}

beforeEach(() => {
  images = [];
  skillParams = [];
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

function view(): CoverView & { busy: boolean[]; errors: string[]; alerts: string[]; shown: number } {
  const result = {
    busy: [] as boolean[],
    errors: [] as string[],
    alerts: [] as string[],
    shown: 0,
    setBusy: (busy: boolean) => result.busy.push(busy),
    setError: (text: string) => result.errors.push(text),
    alert: (message: string) => result.alerts.push(message),
    showPreview: () => (result.shown += 1),
  };
  return result;
}

// The preview has reached the image command, which waits for the test.
const imageAsked = () => vi.waitFor(() => expect(images).toHaveLength(1));

const imagePost = (fields: Partial<OutlineData> = {}): OutlineData => ({
  type: 'image',
  style: '温暖',
  pages: [
    { index: 0, type: 'cover', title: '封面', image_url: 'https://cdn.test/old.png' },
    { index: 1, type: 'content', title: '第二页' },
  ],
  ...fields,
});

describe('cover preview in the desktop shell', () => {
  it('draws 3:4 from the prompt skill, completes a running outline and confirms the settings until the cover changes', async () => {
    desktop();
    useWorkflowStore.setState({ outlineData: imagePost({ outline_status: 'running', outline_task_id: 'task-1' }) });
    const marks = view();
    const done = generateCoverPreview(marks);
    await imageAsked();
    expect(images[0].request).toMatchObject({ prompt: '一张暖色封面', aspectRatio: '3:4', size: '768x1024' });
    expect(images[0].request).not.toHaveProperty('referenceInstruction');
    expect((skillParams[0] as { page: { image_url?: string } }).page.image_url).toBeUndefined();
    images[0].answer();
    await done;
    const outline = store().outlineData!;
    expect(outline.outline_status).toBe('completed');
    expect(outline.outline_task_id).toBeUndefined();
    expect(outline.pages?.[0]).toMatchObject({ image_url: 'asset://localhost/%2Fcache%2Fc.png', image_path: '/cache/c.png' });
    expect(isCoverPreviewCurrent(outline)).toBe(true);
    expect([marks.busy, marks.shown]).toEqual([[true, false], 1]);
    store().updateOutlineItem(0, { title: '新封面' }, 'page');
    expect(isCoverPreviewStale(store().outlineData!)).toBe(true);
  });

  it('sends the first web source image with the reference instruction', async () => {
    desktop();
    useWorkflowStore.setState({ outlineData: imagePost({ sourceImages: ['/home/u/a.png', 'HTTPS://i.test/p.png'] }) });
    void generateCoverPreview(view());
    await imageAsked();
    expect(images[0].request).toMatchObject({ referenceImageUrl: 'HTTPS://i.test/p.png', referenceInstruction: XHS_SOURCE_IMAGE_REFERENCE });
  });

  const switches: Array<[string, OutlineData]> = [
    ['an article', { type: 'article', chapters: [] }],
    ['another running image post', imagePost({ outline_status: 'running', outline_task_id: 'task-b' })],
  ];
  it.each(switches)('is dropped when the user switched to %s meanwhile', async (_name, other) => {
    desktop();
    useWorkflowStore.setState({ outlineData: imagePost() });
    const marks = view();
    const done = generateCoverPreview(marks);
    await imageAsked();
    store().restoreWorkflow(snapshotWith({ contentType: other.type, outlineData: other }));
    images[0].answer();
    await done;
    expect(store().outlineData).toEqual(other);
    expect([marks.busy, marks.shown]).toEqual([[true, false], 0]);
  });

  it('asks to wait for an outline without pages', async () => {
    desktop();
    useWorkflowStore.setState({ outlineData: imagePost({ pages: [] }) });
    const marks = view();
    await generateCoverPreview(marks);
    expect(marks.alerts).toEqual(['还没有封面大纲，请等待大纲生成完成后再试']);
  });
});

describe('cover preview of the browser deployment', () => {
  function backend(status: (attempt: number) => unknown) {
    let attempts = 0;
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      if (url === '/api/generate') return Response.json({ task_id: 't1' });
      attempts += 1;
      return Response.json(status(attempts));
    });
    return fetched;
  }

  it('applies the result of index 0', async () => {
    vi.useFakeTimers();
    backend((attempt) => (attempt < 3 ? { status: 'running', results: [] } : { results: [{ index: 0, url: 'https://cdn.test/w.png' }] }));
    useWorkflowStore.setState({ outlineData: imagePost() });
    const done = generateCoverPreview(view());
    await vi.runAllTimersAsync();
    await done;
    expect(store().outlineData?.pages?.[0].image_url).toBe('https://cdn.test/w.png');
  });

  const failures = [
    { name: 'a failed cover', status: () => ({ results: [{ index: 0, status: 'failed' }] }), zh: '封面样张生成失败' },
    { name: 'a cancelled task', status: () => ({ status: 'cancelled', error: '已取消' }), zh: '已取消' },
    {
      name: 'a task that never ends',
      status: () => ({ status: 'running' }),
      zh: '封面样张生成超时，请稍后重试',
    },
  ];
  // Chinese in both languages.
  describe.each([
    { language: 'Chinese', use: useChinese },
    { language: 'English', use: useEnglish },
  ])('in $language', ({ use }) => {
    beforeAll(use);
    afterAll(useChinese);

    it.each(failures)('reports $name', async (row) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      vi.useFakeTimers();
      const fetched = backend(row.status);
      useWorkflowStore.setState({ outlineData: imagePost() });
      const marks = view();
      const done = generateCoverPreview(marks);
      await vi.runAllTimersAsync();
      await done;
      expect(marks.errors.at(-1)).toBe(row.zh);
      expect(store().outlineData?.pages?.[0].image_url).toBe('https://cdn.test/old.png');
      if (row.name.includes('never ends')) expect(fetched).toHaveLength(COVER_POLL_ATTEMPTS + 1);
    });
  });
});
