// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GenerateImageAssetRequest } from '../../shared/bridge/commands/generation';
import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useWorkflowStore } from '../workspace/store';
import { buildOutlineSignature, normalizeResultsOutline } from './results_outline';
import { ResultsRun } from './results_run';
import { type ResultItem } from './run_items';

const store = () => useWorkflowStore.getState();

interface PendingImage {
  request: GenerateImageAssetRequest;
  answer(name: string): void;
  fail(text: string): void;
}

let images: PendingImage[];
let discarded: unknown[];
let copyAnswer: () => string | Promise<string>;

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
      return Promise.resolve(content).then((text) => ({ result: { choices: [{ message: { content: text } }] } }));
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

// Waits until the check passes; what it waits for comes within a few turns.
const until = (check: () => void) => vi.waitFor(check, { interval: 2 });
// The run has asked for this many images in all, which wait for the test.
const imagesAsked = (count: number) => until(() => expect(images).toHaveLength(count));
// The run has nothing out any more (batch, requests, copy), so it has let go
// of the frame's cancel; what it saves it saved on its last change.
const runEnded = () => until(() => expect(store().generationCancels.size).toBe(0));
// The copy's answer or failure has been taken.
const copyEnded = (run: ResultsRun) => until(() => expect(run.getState().copyRunning).toBe(false));
// A late answer's file has been handed to the clean-up.
const discardedLate = (path: string) => until(() => expect(discarded).toEqual([{ finalContent: { mediaItems: [{ path }] } }]));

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
    await imagesAsked(1);
    expect(images.map((image) => image.request.prompt)).toEqual(['画 "第1页"']);
    expect(images[0].request).toMatchObject({ aspectRatio: '3:4', size: '768x1024' });
    expect(images[0].request).not.toHaveProperty('referenceImageUrl');
    images[0].answer('p1.png');
    await imagesAsked(4);
    expect(images.map((image) => image.request.prompt).slice(1)).toEqual(['画 "第2页"', '画 "第3页"', '画 "第4页"']);
    expect(images.slice(1).map((image) => image.request.referenceImageUrl)).toEqual(Array(3).fill('https://src.test/p1.png'));
    expect(statuses(run)).toEqual(['completed', 'generating', 'generating', 'generating', 'pending', 'pending']);
    images[2].answer('p3.png');
    await imagesAsked(5);
    images[1].fail('tool_failed:upstream busy');
    await imagesAsked(6);
    for (const image of images.slice(3)) image.answer('later.png');
    await runEnded();
    expect(statuses(run)).toEqual(['completed', 'failed', 'completed', 'completed', 'completed', 'completed']);
    expect(run.getState().items[1].error).toBe('upstream busy');
    expect(run.getState().items[0]).toMatchObject({ url: 'asset://localhost/%2Fcache%2Fp1.png', path: '/cache/p1.png' });
    expect(savedItems().map((item) => item.status)).toEqual(statuses(run));
    expect(store().finalContent).toMatchObject({ articleTitle: '秋日穿搭', articleContent: '三件基础款' });
  });

  it('starts from a confirmed current cover preview and sends it as the reference', async () => {
    const outline = imagePost(2, { pages: [{ type: 'cover', title: '封面', image_url: 'https://cdn.test/cover.png' }, { type: 'content', title: '内页' }] });
    const { coverPreviewSignature } = await import('../style/cover_signature');
    const confirmed = { ...outline, cover_preview_confirmed: true, cover_preview_signature: coverPreviewSignature(outline) };
    const run = begin(confirmed);
    await imagesAsked(1);
    expect(statuses(run)).toEqual(['completed', 'generating']);
    expect(images.map((image) => image.request.referenceImageUrl)).toEqual(['https://cdn.test/cover.png']);
  });

  it('reopens saved results as they were saved and generates nothing', async () => {
    const outline = imagePost(4);
    const signature = buildOutlineSignature(normalizeResultsOutline(outline), 'split');
    const saved: FinalContent = {
      mediaItems: [
        { id: 0, status: 'completed', url: 'https://cdn.test/a.png', sourceUrl: 'https://src.test/a.png' },
        { id: 1, status: 'generating', startedAt: 5 },
        { id: 2, status: 'pending' },
        { id: 3, status: 'failed', error: '上游失败' },
      ],
      articleTitle: '标题',
      articleContent: '正文',
      outlineSignature: signature.replace(/::generation_mode=split$/, ''),
    };
    const run = begin(outline, saved);
    await run.start();
    expect(run.getState().items).toEqual(saved.mediaItems);
    expect([run.getState().title, run.getState().content]).toEqual(['标题', '正文']);
    expect(images).toHaveLength(0);
    expect(store().generationCancels.size).toBe(0);
  });

  it.each([
    ['itemStopped', '已停止生成，可点击刷新重新生成'],
    ['itemFailed', '内容生成失败'],
    ['itemServiceFailed', '服务连接失败，请检查后端服务后重试'],
    ['itemImageLoadFailed', '图片加载失败，请重新生成'],
    ['toString', undefined],
  ])('a failure saved as the key "%s" is read as its text, and saved as the text', async (errorKey, error) => {
    const outline = imagePost(2);
    const outlineSignature = buildOutlineSignature(normalizeResultsOutline(outline), 'split');
    const mediaItems = [
      { id: 0, status: 'completed', url: 'https://cdn.test/a.png' },
      { id: 1, status: 'failed', errorKey },
    ];
    const run = begin(outline, { mediaItems, articleContent: '正文', outlineSignature });
    await run.start();
    expect(run.getState().items[1]).toEqual({ id: 1, status: 'failed', ...(error && { error }) });
    run.setTitle('新标题');
    expect(savedItems()[1]).toEqual({ id: 1, status: 'failed', ...(error && { error }) });
  });

  // Fault: leaving mid-run saved nothing of it, so the pages it had finished
  // were lost; saved as they stood, the unfinished ones would show a run
  // nobody makes.
  it('leaving mid-run saves what was finished and the rest as stopped; coming back generates nothing', async () => {
    const run = begin(imagePost(5));
    await imagesAsked(1);
    images[0].answer('p1.png');
    await imagesAsked(4);
    images[2].answer('p3.png');
    await imagesAsked(5);
    expect(statuses(run)).toEqual(['completed', 'generating', 'completed', 'generating', 'generating']);
    run.leave();
    run.dispose();
    expect(savedItems().map((item) => [item.id, item.status, item.error])).toEqual([
      [0, 'completed', undefined],
      [1, 'failed', '已停止生成，可点击刷新重新生成'],
      [2, 'completed', undefined],
      [3, 'failed', '已停止生成，可点击刷新重新生成'],
      [4, 'failed', '已停止生成，可点击刷新重新生成'],
    ]);
    expect(store().generationCancels.size).toBe(0);
    const back = new ResultsRun();
    await back.start();
    expect(statuses(back)).toEqual(['completed', 'failed', 'completed', 'failed', 'failed']);
    expect(back.getState().content).toBe('三件基础款');
    expect(images).toHaveLength(5);
  });
});

describe('stopping and regenerating', () => {
  it('stop all fails every unfinished item and a late answer changes nothing', async () => {
    const run = begin(imagePost(4));
    await imagesAsked(1);
    images[0].answer('p1.png');
    await imagesAsked(4);
    run.stopAll();
    expect(statuses(run)).toEqual(['completed', 'failed', 'failed', 'failed']);
    expect(store().generationCancels.size).toBe(0);
    images[1].answer('late.png');
    // The late answer's file is left to the library's clean-up; taken answers are not.
    await discardedLate('/cache/late.png');
    expect(run.getState().items[1]).toEqual({ id: 1, status: 'failed', error: '已停止生成，可点击刷新重新生成' });
    expect(images).toHaveLength(4);
  });

  it('stopping one item lets the batch go on with the next', async () => {
    const run = begin(imagePost(5));
    await imagesAsked(1);
    images[0].answer('p1.png');
    await imagesAsked(4);
    run.stopItem(2);
    await imagesAsked(5);
    expect(statuses(run)).toEqual(['completed', 'generating', 'failed', 'generating', 'generating']);
    expect(images).toHaveLength(5);
  });

  it("the screen's own outline change ends the batch and starts nothing; the page it regenerates runs alone", async () => {
    const run = begin(imagePost(6));
    await imagesAsked(1);
    images[0].answer('p1.png');
    await imagesAsked(4);
    images[1].answer('p2.png');
    await imagesAsked(5);
    const edited = { ...store().outlineData!, pages: store().outlineData!.pages!.map((page, index) => (index === 5 ? { ...page, title: '新第6页' } : page)) };
    run.markOwnChange();
    store().setOutlineData(edited);
    await run.start();
    expect(statuses(run)).toEqual(['completed', 'completed', 'generating', 'generating', 'generating', 'pending']);
    const regenerated = run.regenerateItem(5, edited);
    await imagesAsked(6);
    expect(images.map((image) => image.request.prompt).slice(5)).toEqual(['画 "新第6页"']);
    for (const image of images.slice(2)) image.answer('x.png');
    await regenerated;
    await runEnded();
    expect(images).toHaveLength(6);
    expect(statuses(run)).toEqual(['completed', 'completed', 'generating', 'generating', 'generating', 'completed']);
    run.stopAll();
    expect(statuses(run)).toEqual(['completed', 'completed', 'failed', 'failed', 'failed', 'completed']);
  });

  it('a second single regeneration ends the first, whose late answer is dropped', async () => {
    const run = begin(imagePost(3));
    await imagesAsked(1);
    images[0].answer('p1.png');
    await imagesAsked(3);
    for (const image of images.slice(1)) image.answer('p.png');
    await runEnded();
    images.length = 0;
    void run.regenerateItem(1);
    await imagesAsked(1);
    const second = run.regenerateItem(2);
    await imagesAsked(2);
    expect(statuses(run)).toEqual(['completed', 'generating', 'generating']);
    images[0].answer('late.png');
    await discardedLate('/cache/late.png');
    images[1].answer('again.png');
    await second;
    expect(statuses(run)).toEqual(['completed', 'generating', 'completed']);
    expect(run.getState().items[2].url).toBe('asset://localhost/%2Fcache%2Fagain.png');
  });

  // Fault: a screen that was gone still took answers and clicks.
  it('after dispose no late answer and no call changes anything or sends a request', async () => {
    const run = begin(imagePost(3));
    await imagesAsked(1);
    run.dispose();
    const before = run.getState();
    images[0].answer('late.png');
    run.setTitle('迟到的标题');
    await Promise.all([run.regenerateItem(1), run.startCopywriting(), discardedLate('/cache/late.png')]);
    expect(run.getState()).toBe(before);
    expect(images).toHaveLength(1);
    expect(store().generationCancels.size).toBe(0);
  });

  // Fault: an AI edit answered after another record was opened was written
  // into that record, and a second edit could overwrite the first.
  it('an AI edit is applied only while its creation is open, and one runs at a time', async () => {
    const run = begin(imagePost(1));
    await imagesAsked(1);
    let answer: (text: string) => void = () => {};
    const applied: string[] = [];
    const first = run.editWithAi('block', () => new Promise<string>((resolve) => (answer = resolve)), (text) => applied.push(text));
    await run.editWithAi('rewrite', async () => '第二个', (text) => applied.push(text));
    expect(run.getState().aiEdit).toBe('block');
    store().restoreWorkflow({ contentType: 'image', outlineData: imagePost(1), currentStep: 3 });
    answer('迟到的改写');
    await first;
    expect(applied).toEqual([]);
    expect(run.getState().aiEdit).toBeNull();
  });

  // Fault: a screen about to be replaced ran again for the creation opened
  // meanwhile and saved its own texts into it.
  it('starts nothing for a creation opened after the screen was made', async () => {
    const run = begin(imagePost(1));
    await imagesAsked(1);
    run.setTitle('甲的标题');
    store().restoreWorkflow({ contentType: 'image', outlineData: imagePost(2), currentStep: 3, finalContent: { articleTitle: '乙的标题' } });
    await run.start();
    expect(images).toHaveLength(1);
    expect(store().finalContent).toEqual({ articleTitle: '乙的标题' });
  });

  it('an answer for a creation that is no longer open changes nothing', async () => {
    const run = begin(imagePost(2));
    await imagesAsked(1);
    store().restoreWorkflow({ contentType: 'image', outlineData: imagePost(1), currentStep: 3 });
    images[0].answer('p1.png');
    await discardedLate('/cache/p1.png');
    expect(statuses(run)).toEqual(['generating', 'pending']);
    expect(store().finalContent).toBeNull();
  });
});

describe('copywriting', () => {
  it('fills the editors, normalising an image post title and body', async () => {
    copyAnswer = () => '<title>一个超过二十个字的标题一个超过二十个字的标题</title><content>## 小标题\n#话题 **重点**</content>';
    const run = begin(imagePost(1));
    await copyEnded(run);
    expect(run.getState().title).toBe('一个超过二十个字的标题一个超过二十个字的');
    expect(run.getState().content).toBe('小标题\n#话题 重点');
  });

  // Fault: the failure's text became the body, and a new attempt wiped the title.
  it('a failure is a state beside the editors: the body stays empty, a typed title stays, a retry fills them', async () => {
    copyAnswer = () => '';
    const run = begin(imagePost(1));
    await copyEnded(run);
    expect([run.getState().copyError, run.getState().content, run.getState().copyRunning]).toEqual(['Flowyard 没有返回文案内容', '', false]);
    run.setTitle('我的标题');
    await run.startCopywriting();
    expect([run.getState().title, run.getState().content]).toEqual(['我的标题', '']);
    copyAnswer = () => '<title>秋日穿搭</title><content>三件基础款</content>';
    await run.startCopywriting();
    expect([run.getState().copyError, run.getState().title, run.getState().content]).toEqual(['', '秋日穿搭', '三件基础款']);
  });

  // Fault: every keystroke was normalised, joining paragraphs and words.
  it('keeps typed copy as typed and normalises only what is saved for publishing', async () => {
    const run = begin(imagePost(1));
    await Promise.all([imagesAsked(1), copyEnded(run)]);
    images[0].answer('p1.png');
    run.setTitle('Fall outfit ');
    run.setContent('第一段\n\n**第二段** ');
    await runEnded();
    expect([run.getState().title, run.getState().content]).toEqual(['Fall outfit ', '第一段\n\n**第二段** ']);
    expect(store().finalContent).toMatchObject({ articleTitle: 'Fall outfit', articleContent: '第一段\n\n第二段' });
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
    await imagesAsked(2);
    images[0].answer('thumb.png');
    images[1].answer('one.png');
    await runEnded();
    expect(store().finalContent).toMatchObject({
      articleContent: '开头\n\n<img src="asset://localhost/%2Fcache%2Fone.png" alt="正文插图 1" />\n\n结尾',
      articleEditorContent: '开头\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n结尾',
    });
    run.dispose();
    const reopened = new ResultsRun();
    await reopened.start();
    expect(reopened.getState().content).toBe('开头\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n结尾');
    expect(images).toHaveLength(2);
  });

  it('an illustration waiting for its prompt never holds back saving, and is generated once its prompt is saved', async () => {
    const run = begin(article());
    await imagesAsked(2);
    images[0].answer('thumb.png');
    images[1].answer('one.png');
    await runEnded();
    const withSecond = article({ illustrations: [...article().illustrations!, { index: 2, marker: '{{TS_IMG_2}}', content: '图二' }] });
    run.markOwnChange();
    store().setOutlineData(withSecond);
    await run.start();
    run.addPendingItem(2);
    run.setContent('改过的正文\n\n{{TS_IMG_2}}');
    expect(images).toHaveLength(2);
    expect(store().finalContent).toMatchObject({ articleEditorContent: '改过的正文\n\n{{TS_IMG_2}}', articleContent: '改过的正文\n\n' });
    expect(savedItems().map((item) => [item.id, item.status])).toEqual([[0, 'completed'], [1, 'completed'], [2, 'pending']]);
    const reopened = new ResultsRun();
    await reopened.start();
    expect(reopened.getState().items.map((item) => [item.id, item.status])).toEqual([[0, 'completed'], [1, 'completed'], [2, 'pending']]);
    expect(images).toHaveLength(2);
    reopened.dispose();
    const regenerated = run.regenerateItem(2, withSecond);
    await imagesAsked(3);
    images[2].answer('two.png');
    await regenerated;
    expect(store().finalContent?.articleContent).toBe('改过的正文\n\n<img src="asset://localhost/%2Fcache%2Ftwo.png" alt="正文插图 2" />');
    run.removeItem(2);
    expect(statuses(run)).toEqual(['completed', 'completed']);
  });

  it('stop all ends the copy too, marks every unfinished item stopped, and the late copy lands nowhere', async () => {
    let answerCopy: ((text: string) => void) | null = null;
    copyAnswer = () => new Promise((resolve) => (answerCopy = resolve));
    const outline = article({ illustrations: [...article().illustrations!, { index: 2, marker: '{{TS_IMG_2}}', content: '图二' }] });
    const mediaItems = [
      { id: 0, status: 'failed', error: '上游失败' },
      { id: 1, status: 'completed', url: 'https://cdn.test/one.png' },
      { id: 2, status: 'generating', startedAt: 5 },
    ];
    const run = begin(outline, { mediaItems, articleContent: '', outlineSignature: buildOutlineSignature(normalizeResultsOutline(outline), 'split') });
    await until(() => expect(answerCopy).not.toBeNull());
    run.stopAll();
    expect(run.getState()).toMatchObject({ copyRunning: false, copyStopped: true });
    expect(statuses(run)).toEqual(['failed', 'completed', 'failed']);
    expect(run.getState().items.map((item) => item.error)).toEqual(['已停止生成，可点击刷新重新生成', undefined, '已停止生成，可点击刷新重新生成']);
    expect(store().generationCancels.size).toBe(0);
    answerCopy!('<title>迟到</title><article>迟到的正文</article>');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(run.getState()).toMatchObject({ copyStopped: true, title: '', content: '' });
    copyAnswer = () => '<title>题</title><article>正文</article>';
    await run.startCopywriting();
    expect(run.getState()).toMatchObject({ copyStopped: false, title: '题', content: '正文' });
  });
});
