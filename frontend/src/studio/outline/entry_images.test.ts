// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GenerateImageAssetRequest } from '../../shared/bridge/commands/generation';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { snapshotWith } from '../../test_support/snapshots';
import { useChinese, useEnglish } from '../../test_support/translation';
import { switchWorldEntry } from '../workspace/outline_items';
import { useWorkflowStore } from '../workspace/store';
import { downloadImage, generateEntryImage, linkEntryImage, uploadEntryImage, type ImageView } from './entry_images';
import type { EntryKind } from './entry_prompts';

const store = () => useWorkflowStore.getState();

// Image requests wait until the test answers them.
let requests: Array<{ request: GenerateImageAssetRequest; answer: (path: string) => void }>;

beforeEach(() => {
  requests = [];
  installFakeShell((command, args) => {
    if (command !== 'generate_image_asset') return null;
    const request = (args as { request: GenerateImageAssetRequest }).request;
    return new Promise((resolve) =>
      requests.push({ request, answer: (path) => resolve({ url: `https://cdn.test/${path}`, path, sourceUrl: '', image_prompt: '' }) }),
    );
  });
});

afterEach(() => {
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

function view(): ImageView & { alerts: string[]; marks: Array<[string, boolean]> } {
  const result = {
    alerts: [] as string[],
    marks: [] as Array<[string, boolean]>,
    setGenerating: (key: string, generating: boolean) => result.marks.push([key, generating]),
    alert: (message: string) => result.alerts.push(message),
  };
  return result;
}

// The request has reached the image command, which waits for the test.
const imageAsked = () => vi.waitFor(() => expect(requests).toHaveLength(1));

const world = (): OutlineData => ({
  type: 'short_drama',
  articleContent: '雨夜的港口',
  characters: [
    { index: 0, name: '阿青', description: '船长' },
    { index: 1, name: '小林', description: '学徒' },
    { index: 2, name: '老周', description: '码头工' },
  ],
  environments: [{ index: 0, name: '码头', description: '雨夜' }],
  scenes: [
    { index: 0, type: 'cover', content: '总结' },
    { index: 1, content: '第一场' },
    { index: 2, content: '第二场' },
  ],
});

const video = (ratio: string | undefined, sourceImages: string[] = []): OutlineData => ({
  type: 'content_video',
  ...(ratio !== undefined && { aspect_ratio: ratio }),
  sourceImages,
  scenes: [{ index: 0, content: '开场', image_prompt: '主讲人站在白板前' }],
});

describe('entry image requests', () => {
  // What is asked for, and the reference image sent (none: the field is left out).
  const cases: Array<[string, OutlineData, EntryKind, string, string, string | undefined]> = [
    ['video scene, 16:9', video('16:9'), 'storyboard', '16:9', '1792x1024', undefined],
    ['video scene, 9:16', video('9:16'), 'storyboard', '9:16', '1024x1792', undefined],
    ['video scene, no ratio', video(undefined), 'storyboard', '9:16', '1792x1024', undefined],
    ['video scene, web reference', video('9:16', ['https://i.test/a.png']), 'storyboard', '9:16', '1024x1792', 'https://i.test/a.png'],
    ['video scene, local reference', video('9:16', ['/home/u/a.png']), 'storyboard', '9:16', '1024x1792', undefined],
    ['drama scene', world(), 'storyboard', '1:1', '1792x1024', undefined],
    ['character', world(), 'character', '1:1', '1024x1024', undefined],
    ['environment', world(), 'environment', '1:1', '1024x1024', undefined],
  ];
  it.each(cases)('%s', async (_name, outline, kind, aspectRatio, size, reference) => {
    useWorkflowStore.setState({ outlineData: outline });
    void generateEntryImage(kind, kind === 'storyboard' && outline.type === 'short_drama' ? 1 : 0, view());
    await imageAsked();
    const { request } = requests[0];
    expect([request.aspectRatio, request.size, request.referenceImageUrl]).toEqual([aspectRatio, size, reference]);
    expect('referenceImageUrl' in request).toBe(reference !== undefined);
  });

  it('draws a character from its sheet prompt and stores the web-view URL and the path', async () => {
    useWorkflowStore.setState({ outlineData: world() });
    const marks = view();
    const done = generateEntryImage('character', 1, marks);
    await imageAsked();
    expect(requests[0].request.prompt).toContain('Character name: 小林\n\nCharacter description: 学徒\n\nStory/style context: 雨夜的港口');
    requests[0].answer('/cache/lin.png');
    await done;
    expect(store().outlineData?.characters?.[1]).toMatchObject({
      image_url: 'asset://localhost/%2Fcache%2Flin.png',
      image_path: '/cache/lin.png',
    });
    expect(marks.marks.map(([, on]) => on)).toEqual([true, false]);
  });
});

describe('an image arriving late', () => {
  it('lands on the scene it was made for after that scene moved', async () => {
    useWorkflowStore.setState({ outlineData: world() });
    const done = generateEntryImage('storyboard', 1, view());
    await imageAsked();
    store().moveOutlineItem(1, 2, 'scene');
    requests[0].answer('first.png');
    await done;
    const scenes = store().outlineData?.scenes ?? [];
    expect(scenes.map((scene) => [scene.content, scene.image_path])).toEqual([
      ['总结', undefined],
      ['第二场', undefined],
      ['第一场', 'first.png'],
    ]);
  });

  it('is dropped when its character was removed, and the others are untouched', async () => {
    useWorkflowStore.setState({ outlineData: world() });
    const done = generateEntryImage('character', 1, view());
    await imageAsked();
    store().removeOutlineItem(1, 'character');
    requests[0].answer('lin.png');
    await done;
    expect(store().outlineData?.characters?.map((entry) => entry.image_path)).toEqual([undefined, undefined]);
  });

  it('is dropped when another creation was opened meanwhile, even one with the same entries', async () => {
    useWorkflowStore.setState({ outlineData: world() });
    const done = generateEntryImage('character', 0, view());
    await imageAsked();
    store().restoreWorkflow(snapshotWith({ contentType: 'short_drama', outlineData: world() }));
    requests[0].answer('qing.png');
    await done;
    expect(store().outlineData?.characters?.[0].image_path).toBeUndefined();
  });

  it('still lands after the entry was edited', async () => {
    useWorkflowStore.setState({ outlineData: world() });
    const done = generateEntryImage('environment', 0, view());
    await imageAsked();
    store().updateEnvironmentItem(0, { description: '暴雨' });
    requests[0].answer('dock.png');
    await done;
    expect(store().outlineData?.environments?.[0]).toMatchObject({ description: '暴雨', image_path: 'dock.png' });
  });
});

describe('characters and environments', () => {
  it('keep unique indexes through delete, add and kind switch', () => {
    useWorkflowStore.setState({ outlineData: world() });
    store().removeOutlineItem(1, 'character');
    store().addOutlineItem('character');
    expect(store().outlineData?.characters?.map((entry) => entry.index)).toEqual([0, 1, 2]);
    store().setOutlineData(switchWorldEntry(store().outlineData!, 'character', 0));
    const outline = store().outlineData!;
    expect(outline.characters?.map((entry) => [entry.index, entry.name])).toEqual([
      [0, '老周'],
      [1, '新角色'],
    ]);
    expect(outline.environments?.map((entry) => [entry.index, entry.name, entry.description])).toEqual([
      [0, '码头', '雨夜'],
      [1, '阿青', '船长'],
    ]);
  });
});

describe('linking an image', () => {
  const cases: Array<[string, string, string | undefined]> = [
    ['https', ' https://i.test/a.png ', 'https://i.test/a.png'],
    ['http', 'http://i.test/a.png', 'http://i.test/a.png'],
    ['inline image', 'data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['app file', 'asset://localhost/%2Ftmp%2Fa.png', 'asset://localhost/%2Ftmp%2Fa.png'],
    ['script URL', 'javascript:alert(1)', 'old.png'],
    ['inline page', 'data:text/html,<b>x</b>', 'old.png'],
    ['local path', '/etc/passwd', 'old.png'],
    ['empty', '   ', 'old.png'],
  ];
  it.each(cases)('%s', (_name, text, shown) => {
    useWorkflowStore.setState({
      outlineData: { ...world(), characters: [{ index: 0, name: '阿青', image_url: 'old.png', image_path: '/cache/old.png' }] },
    });
    linkEntryImage('character', 0, text);
    const entry = store().outlineData?.characters?.[0];
    expect(entry?.image_url).toBe(shown);
    expect(entry?.image_path).toBe(shown === 'old.png' ? '/cache/old.png' : undefined);
  });
});

describe('in a browser, downloading an image that cannot be fetched', () => {
  const cases: Array<[string, string, string | null]> = [
    ['a web image opens in the browser', 'https://cdn.test/a.png', 'https://cdn.test/a.png'],
    ['a script URL is not opened', 'javascript:alert(1)', null],
    ['an inline page is not opened', 'data:text/html,<b>x</b>', null],
  ];
  it.each(cases)('%s', async (_name, url, opened) => {
    removeFakeShell();
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('offline');
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await downloadImage(url, 'a.jpg');
    expect(open.mock.calls.map((call) => call[0])).toEqual(opened === null ? [] : [opened]);
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
});

describe('uploading an image', () => {
  it('stores the uploaded file on the entry, which may have moved meanwhile', async () => {
    const uploads: Array<(value: unknown) => void> = [];
    installFakeShell((command) => (command === 'upload_file' ? new Promise((resolve) => uploads.push(resolve)) : null));
    useWorkflowStore.setState({ outlineData: world() });
    const marks = view();
    const done = uploadEntryImage('storyboard', 2, new File(['png'], 'frame.png', { type: 'image/png' }), marks);
    await vi.waitFor(() => expect(uploads).toHaveLength(1));
    store().moveOutlineItem(2, 0, 'scene');
    uploads[0]({ url: 'https://cdn.test/frame.png', path: '/uploads/frame.png' });
    await done;
    expect(store().outlineData?.scenes?.[0]).toMatchObject({
      content: '第二场',
      image_url: 'asset://localhost/%2Fuploads%2Fframe.png',
      image_path: '/uploads/frame.png',
    });
    expect(marks.alerts).toEqual([]);
  });
});

describe('an image failure, in Chinese also when the UI is English', () => {
  beforeAll(useEnglish);
  afterAll(useChinese);

  it.each([
    ['an answer without an image', () => ({ url: '', path: '' }), '图片生成成功但没有返回图片地址'],
    ['an empty command error', () => Promise.reject(new Error('')), '生成图片失败'],
  ])('%s', async (_name, answer, want) => {
    installFakeShell((command) => (command === 'generate_image_asset' ? answer() : null));
    useWorkflowStore.setState({ outlineData: world() });
    const marks = view();
    await generateEntryImage('character', 0, marks);
    expect(marks.alerts).toEqual([want]);
  });
});
