// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { snapshotWith } from '../../test_support/snapshots';
import { useWorkflowStore } from '../workspace/store';
import { editTargetFor, runImagePromptEdit, runOutlineEdit, type EditTargetType } from './ai_edits';
import type { ImageView } from './entry_images';

const store = () => useWorkflowStore.getState();

// The backend answers edits when the test says; images are drawn at once.
let edits: Array<{ body: Record<string, unknown>; answer: (text: string) => void }>;
let imagePrompts: string[];

beforeEach(() => {
  edits = [];
  imagePrompts = [];
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    expect(url).toBe('/api/outline/modify');
    return new Promise((resolve) =>
      edits.push({ body: JSON.parse(String(init.body)) as Record<string, unknown>, answer: (text) => resolve(Response.json({ modified_text: text })) }),
    );
  });
  installFakeShell((command, args) => {
    if (command !== 'generate_image_asset') return null;
    imagePrompts.push((args as { request: { prompt: string } }).request.prompt);
    return { url: 'https://cdn.test/new.png', path: '/cache/new.png', sourceUrl: '', image_prompt: '' };
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const images: ImageView = { setGenerating: () => {}, alert: () => {} };

// The edits have reached the backend, which waits for the test.
const editsAsked = (count: number) => vi.waitFor(() => expect(edits).toHaveLength(count));

const drama = (): OutlineData => ({
  type: 'short_drama',
  articleContent: '港口故事',
  characters: [{ index: 0, name: '阿青', description: '船长' }],
  environments: [{ index: 0, name: '码头', description: '雨夜' }],
  scenes: [{ index: 0, content: '开场' }, { index: 1, content: '追逐' }],
});
const videoPost = (): OutlineData => ({ type: 'content_video', articleContent: '讲误区', scenes: [{ index: 0, content: '口播', image_prompt: '白板' }] });
const imagePost = (): OutlineData => ({
  type: 'image',
  style: '温暖',
  pages: [{ index: 0, type: 'cover', title: '封面' }, { index: 1, type: 'content', title: '第二页', subtitle: '副' }],
});
const article = (): OutlineData => ({ type: 'article', chapters: [{ index: 0, title: '一', content: '旧' }] });

describe('AI edits', () => {
  // target, outline, index, what changed in the store, whether the entry was redrawn
  const cases: Array<[EditTargetType, () => OutlineData, number, (outline: OutlineData) => unknown, unknown, boolean]> = [
    ['character', drama, 0, (o) => o.characters?.[0].description, 'T', true],
    ['environment', drama, 0, (o) => o.environments?.[0].description, 'T', true],
    ['storyboard', drama, 1, (o) => o.scenes?.[1].content, 'T', true],
    ['storyboard', videoPost, 0, (o) => o.scenes?.[0].content, '台词字幕：T', false],
    ['image_page', imagePost, 1, (o) => o.pages?.[1].content, 'T', false],
    ['image_style', imagePost, -1, (o) => o.style_card, 'T', false],
    ['content_video_style', videoPost, -1, (o) => o.style_card, 'T', false],
    ['article_style', article, -1, (o) => o.style_card, 'T', false],
    ['article_thumbnail', article, -1, (o) => [o.thumbnail_card?.content, o.thumbnail_card?.visual_concept], ['T', 'T'], false],
    ['article_chapter', article, 0, (o) => o.chapters?.[0].content, 'T', false],
  ];
  it.each(cases)('%s of %#', async (type, outline, index, read, expected, redrawn) => {
    useWorkflowStore.setState({ outlineData: outline() });
    const answer = type === 'storyboard' && outline().type === 'content_video' ? '**[口播]** T' : 'T';
    const redraws: boolean[] = [];
    const done = runOutlineEdit(editTargetFor(type, store().outlineData!, index), '改一下', {
      setGenerating: (_key, generating) => redraws.push(generating),
      alert: () => {},
    });
    await editsAsked(1);
    expect(edits[0].body).toMatchObject({ target_type: type, user_instruction: '改一下' });
    edits[0].answer(answer);
    await done;
    // A redraw is marked as soon as the edit lands, and unmarked once drawn.
    await vi.waitFor(() => expect(redraws).toEqual(redrawn ? [true, false] : []));
    expect(read(store().outlineData!)).toEqual(expected);
    expect(imagePrompts.length).toBe(redrawn ? 1 : 0);
  });

  it('sends the page brief and its context', () => {
    const target = editTargetFor('image_page', imagePost(), 1);
    expect(target.originalText).toBe('标题：第二页\n\n副标题：副');
    expect(JSON.parse(target.context)).toEqual({ page_type: 'content', title: '第二页', subtitle: '副', style: '温暖' });
  });

  it('lands on the page it was asked for after the pages moved, and is dropped after a switch', async () => {
    useWorkflowStore.setState({ outlineData: { ...imagePost(), pages: [...imagePost().pages!, { index: 2, type: 'content', title: '三' }] } });
    const moved = runOutlineEdit(editTargetFor('image_page', store().outlineData!, 1), '短一点', images);
    const switched = runOutlineEdit(editTargetFor('article_chapter', article(), 0), '短一点', images);
    await editsAsked(2);
    store().moveOutlineItem(2, 1, 'page');
    edits[0].answer('第二页的新文案');
    await moved;
    expect(store().outlineData?.pages?.map((page) => page.content)).toEqual([undefined, undefined, '第二页的新文案']);
    store().restoreWorkflow(snapshotWith({ contentType: 'article', outlineData: article() }));
    edits[1].answer('不该出现');
    await switched;
    expect(store().outlineData).toEqual(article());
  });

  it('fails with the app scheme’s 404 and changes nothing', async () => {
    vi.stubGlobal('fetch', async () => new Response('not found', { status: 404 }));
    useWorkflowStore.setState({ outlineData: drama() });
    await expect(runOutlineEdit(editTargetFor('character', drama(), 0), '改', images)).rejects.toThrow();
    expect(store().outlineData).toEqual(drama());
    expect(imagePrompts).toEqual([]);
  });

  it('AI 对话改图 rewrites the image prompt, keeps the card text and redraws the first frame', async () => {
    useWorkflowStore.setState({ outlineData: { ...videoPost(), scenes: [{ index: 0, dialogue: '你好', description: '推近', image_prompt: '白板' }] } });
    const done = runImagePromptEdit(0, '换成教室', images);
    await editsAsked(1);
    expect(edits[0].body).toMatchObject({ target_type: 'storyboard', original_text: '白板' });
    expect(String(edits[0].body.context)).toContain('卡片正文：台词字幕：你好\n画面动画：推近\n台词：你好\n动画过程：推近\n整体大纲：讲误区');
    edits[0].answer('教室黑板前的主讲人');
    await done;
    expect(store().outlineData?.scenes?.[0]).toMatchObject({
      image_prompt: '教室黑板前的主讲人',
      content: '台词字幕：你好\n画面动画：推近',
      image_path: '/cache/new.png',
    });
    expect(imagePrompts[0]).toContain('Scene brief:\n教室黑板前的主讲人');
  });
});
