import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { GenerateImageAssetRequest } from '../../shared/bridge/commands/generation';
import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useWorkflowStore } from '../workspace/store';
import { buildOutlineSignature, normalizeResultsOutline } from './results_outline';
import { ResultsRun } from './results_run';
import { STOPPED_TEXT, type ResultItem } from './run_items';

const store = () => useWorkflowStore.getState();

interface PendingImage {
  request: GenerateImageAssetRequest;
  answer(name: string): void;
  fail(text: string): void;
}

let images: PendingImage[];
let discarded: unknown[];
let copyAnswer: () => string;

// The shell: skills answer at once; every image waits for the test.
function desktop() {
  installFakeShell((command, args) => {
    const request = (args as { request: Record<string, unknown> }).request;
    if (command === 'db_delete_history') {
      discarded.push(request.snapshot);
      return true;
    }
    if (command === 'execute_skill') {
      const content = request.skillId === 'tessellarium.copywriting' ? copyAnswer() : `画 ${JSON.stringify((request.params as { page?: { title?: string } }).page?.title)}`;
      return { result: { choices: [{ message: { content } }] } };
    }
    if (command !== 'generate_image_asset') throw new Error(`unexpected ${command}`);
    return new Promise((resolve, reject) =>
      images.push({
        request: request as unknown as GenerateImageAssetRequest,
        answer: (name) => resolve({ url: `https://cdn.test/${name}`, path: `/cache/${name}`, sourceUrl: `https://src.test/${name}`, image_prompt: '' }),
        fail: (text) => reject(text),
      }),
    );
  });
}

const imagePost = (pageCount: number, fields: Partial<OutlineData> = {}): OutlineData => ({
  type: 'image',
  pages: Array.from({ length: pageCount }, (_, index) => ({ index, type: index === 0 ? 'cover' : 'content', title: `第${index + 1}页` })),
  ...fields,
});

async function settle() {
  for (let round = 0; round < 10; round += 1) await new Promise((done) => setTimeout(done, 0));
}

const statuses = (run: ResultsRun) => run.getState().items.map((item) => item.status);
const savedItems = () => (store().finalContent?.mediaItems ?? []) as ResultItem[];

function begin(outline: OutlineData, finalContent: FinalContent | null = null): ResultsRun {
  useWorkflowStore.setState({ contentType: outline.type ?? 'image', outlineData: outline, finalContent });
  const run = new ResultsRun();
  void run.start();
  return run;
}

beforeEach(() => {
  images = [];
  discarded = [];
  copyAnswer = () => '<title>秋日穿搭</title><content>三件基础款</content>';
  desktop();
});

afterEach(() => {
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

describe('the desktop batch of an image post', () => {
  it('draws the cover alone, then at most three pages at once in order, each referring to the cover', async () => {
    const run = begin(imagePost(6));
    await settle();
    expect(images.map((image) => image.request.prompt)).toEqual(['画 "第1页"']);
    expect(images[0].request).toMatchObject({ aspectRatio: '3:4', size: '768x1024' });
    expect(images[0].request).not.toHaveProperty('referenceImageUrl');
    images[0].answer('p1.png');
    await settle();
    expect(images.map((image) => image.request.prompt).slice(1)).toEqual(['画 "第2页"', '画 "第3页"', '画 "第4页"']);
    expect(images.slice(1).map((image) => image.request.referenceImageUrl)).toEqual(Array(3).fill('https://src.test/p1.png'));
    expect(statuses(run)).toEqual(['completed', 'generating', 'generating', 'generating', 'pending', 'pending']);
    images[2].answer('p3.png');
    await settle();
    expect(images).toHaveLength(5);
    images[1].fail('tool_failed:upstream busy');
    await settle();
    expect(images).toHaveLength(6);
    for (const image of images.slice(3)) image.answer('later.png');
    await settle();
    expect(statuses(run)).toEqual(['completed', 'failed', 'completed', 'completed', 'completed', 'completed']);
    expect(run.getState().items[1].error).toBe('内容生成失败（upstream busy）');
    expect(run.getState().items[0]).toMatchObject({ url: 'asset://localhost/%2Fcache%2Fp1.png', path: '/cache/p1.png' });
    expect(savedItems().map((item) => item.status)).toEqual(statuses(run));
    expect(store().finalContent).toMatchObject({ articleTitle: '秋日穿搭', articleContent: '三件基础款' });
    expect(store().activeGenerationCancel).toBeNull();
  });

  it('starts from a confirmed current cover preview and sends it as the reference', async () => {
    const outline = imagePost(2, { pages: [{ type: 'cover', title: '封面', image_url: 'https://cdn.test/cover.png' }, { type: 'content', title: '内页' }] });
    const { coverPreviewSignature } = await import('../style/cover_signature');
    const confirmed = { ...outline, cover_preview_confirmed: true, cover_preview_signature: coverPreviewSignature(outline) };
    const run = begin(confirmed);
    await settle();
    expect(statuses(run)).toEqual(['completed', 'generating']);
    expect(images.map((image) => image.request.referenceImageUrl)).toEqual(['https://cdn.test/cover.png']);
  });

  it('reopens saved results without generating, and shows items saved mid-run as stopped', async () => {
    const outline = imagePost(3);
    const signature = buildOutlineSignature(normalizeResultsOutline(outline), 'split');
    const saved: FinalContent = {
      mediaItems: [
        { id: 0, status: 'completed', url: 'https://cdn.test/a.png' },
        { id: 1, status: 'generating', startedAt: 5 },
        { id: 2, status: 'pending' },
      ],
      articleTitle: '标题',
      articleContent: '正文',
      outlineSignature: signature.replace(/::generation_mode=split$/, ''),
    };
    const run = begin(outline, saved);
    await settle();
    expect(images).toEqual([]);
    expect(run.getState().items).toEqual([
      { id: 0, status: 'completed', url: 'https://cdn.test/a.png' },
      { id: 1, status: 'failed', error: STOPPED_TEXT },
      { id: 2, status: 'failed', error: STOPPED_TEXT },
    ]);
    expect([run.getState().title, run.getState().content]).toEqual(['标题', '正文']);
    expect(savedItems().map((item) => item.status)).toEqual(['completed', 'failed', 'failed']);
  });
});

describe('stopping and regenerating', () => {
  it('stop all fails every unfinished item and a late answer changes nothing', async () => {
    const run = begin(imagePost(4));
    await settle();
    images[0].answer('p1.png');
    await settle();
    run.stopAll();
    expect(statuses(run)).toEqual(['completed', 'failed', 'failed', 'failed']);
    expect(store().activeGenerationCancel).toBeNull();
    images[1].answer('late.png');
    await settle();
    expect(run.getState().items[1]).toEqual({ id: 1, status: 'failed', error: STOPPED_TEXT });
    expect(images).toHaveLength(4);
    // The late answer's file is left to the library's clean-up; taken answers are not.
    expect(discarded).toEqual([{ finalContent: { mediaItems: [{ path: '/cache/late.png' }] } }]);
  });

  it('stopping one item lets the batch go on with the next', async () => {
    const run = begin(imagePost(5));
    await settle();
    images[0].answer('p1.png');
    await settle();
    run.stopItem(2);
    await settle();
    expect(statuses(run)).toEqual(['completed', 'generating', 'failed', 'generating', 'generating']);
    expect(images).toHaveLength(5);
  });

  // A page saved while the batch runs regenerates that page; the other
  // pages must still be generated, and the results saved at the end.
  it('a page regenerated by the screen while the batch runs leaves no item stranded', async () => {
    const run = begin(imagePost(6));
    await settle();
    images[0].answer('p1.png');
    await settle();
    const edited = { ...store().outlineData!, pages: store().outlineData!.pages!.map((page, index) => (index === 5 ? { ...page, title: '新第6页' } : page)) };
    run.markOwnChange();
    store().setOutlineData(edited);
    void run.start();
    void run.regenerateItem(5, edited);
    await settle();
    expect(images.map((image) => image.request.prompt).slice(4)).toEqual(['画 "新第6页"']);
    for (const image of images.slice(1)) image.answer('x.png');
    await settle();
    expect(images.map((image) => image.request.prompt).slice(5)).toEqual(['画 "第5页"']);
    images[5].answer('p5.png');
    await settle();
    expect(statuses(run)).toEqual(Array(6).fill('completed'));
    expect(savedItems().every((item) => item.status === 'completed')).toBe(true);
  });

  it('an item no request will finish does not hold back saving an edit', async () => {
    const run = begin(imagePost(3));
    await settle();
    run.dispose();
    expect(statuses(run)).toEqual(['generating', 'pending', 'pending']);
    run.setTitle('手写的标题');
    expect(store().finalContent?.articleTitle).toBe('手写的标题');
  });

  it('an answer for a creation that is no longer open changes nothing', async () => {
    const run = begin(imagePost(2));
    await settle();
    store().restoreWorkflow({ contentType: 'image', outlineData: imagePost(1), currentStep: 3 });
    images[0].answer('p1.png');
    await settle();
    expect(statuses(run)).toEqual(['generating', 'pending']);
    expect(store().finalContent).toBeNull();
    expect(discarded).toEqual([{ finalContent: { mediaItems: [{ path: '/cache/p1.png' }] } }]);
  });
});

describe('copywriting', () => {
  it('fills the editors, normalising an image post title and body', async () => {
    copyAnswer = () => '<title>一个超过二十个字的标题一个超过二十个字的标题</title><content>## 小标题\n#话题 **重点**</content>';
    const run = begin(imagePost(1));
    await settle();
    expect(run.getState().title).toBe('一个超过二十个字的标题一个超过二十个字的');
    expect(run.getState().content).toBe('小标题\n#话题 重点');
  });

  it('shows a failure in the banner and in an empty body', async () => {
    copyAnswer = () => '';
    const run = begin(imagePost(1));
    await settle();
    expect(run.getState().copyError).toBe('Flowyard 没有返回文案内容');
    expect(run.getState().content).toBe('Flowyard 没有返回文案内容');
    expect(run.getState().copyRunning).toBe(false);
  });
});

describe('an article', () => {
  const article = (fields: Partial<OutlineData> = {}): OutlineData => ({
    type: 'article',
    thumbnail_card: { index: 0, type: 'thumbnail', content: '封面' },
    illustrations: [{ index: 1, marker: '{{TS_IMG_1}}', content: '图一' }],
    ...fields,
  });

  it('saves the publish form where it is read and the marker form to reopen from', async () => {
    copyAnswer = () => '<title>标题</title><article>开头\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n结尾</article>';
    const run = begin(article());
    await settle();
    images[0].answer('thumb.png');
    images[1].answer('one.png');
    await settle();
    expect(store().finalContent).toMatchObject({
      articleContent: '开头\n\n<img src="asset://localhost/%2Fcache%2Fone.png" alt="正文插图 1" />\n\n结尾',
      articleEditorContent: '开头\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n结尾',
    });
    run.dispose();
    const reopened = new ResultsRun();
    void reopened.start();
    await settle();
    expect(reopened.getState().content).toBe('开头\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n结尾');
    expect(images).toHaveLength(2);
  });

  it('an illustration waiting for its prompt never holds back saving, and is generated once its prompt is saved', async () => {
    const run = begin(article());
    await settle();
    images[0].answer('thumb.png');
    images[1].answer('one.png');
    await settle();
    const withSecond = article({ illustrations: [...article().illustrations!, { index: 2, marker: '{{TS_IMG_2}}', content: '图二' }] });
    run.markOwnChange();
    store().setOutlineData(withSecond);
    void run.start();
    run.addPendingItem(2);
    run.setContent('改过的正文\n\n{{TS_IMG_2}}');
    await settle();
    expect(images).toHaveLength(2);
    expect(store().finalContent).toMatchObject({ articleEditorContent: '改过的正文\n\n{{TS_IMG_2}}', articleContent: '改过的正文\n\n' });
    expect(savedItems().map((item) => [item.id, item.status])).toEqual([[0, 'completed'], [1, 'completed'], [2, 'pending']]);
    void run.regenerateItem(2, withSecond);
    await settle();
    expect(images).toHaveLength(3);
    images[2].answer('two.png');
    await settle();
    expect(store().finalContent?.articleContent).toBe('改过的正文\n\n<img src="asset://localhost/%2Fcache%2Ftwo.png" alt="正文插图 2" />');
    run.removeItem(2);
    expect(statuses(run)).toEqual(['completed', 'completed']);
  });
});
