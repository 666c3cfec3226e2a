// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blankSnapshot, type OutlineData, type WorkflowSnapshot } from '../../shared/workflow_snapshot';
import { snapshotWorkflow, useWorkflowStore } from './store';

afterEach(() => {
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const store = () => useWorkflowStore.getState();

function withOutline(outline: OutlineData): void {
  useWorkflowStore.setState({ outlineData: outline });
}

const threePages = (): OutlineData => ({
  type: 'image',
  pages: [
    { index: 0, type: 'cover', title: 'a' },
    { index: 1, type: 'content', title: 'b' },
    { index: 2, type: 'content', title: 'c' },
  ],
});

const numberedIllustrations = (): OutlineData => ({
  type: 'article',
  chapters: [],
  illustrations: [
    { index: 1, marker: '{{TS_IMG_1}}' },
    { index: 2, marker: '{{TS_IMG_2}}' },
    { index: 3, marker: '{{TS_IMG_3}}' },
  ],
});

describe('workflow store', () => {
  it('setInputData builds legacy attachments from plain URL lists, images first', () => {
    store().setInputData('text', 'poster', ['https://i.example/a.png'], ['https://a.example/b.mp3']);
    const state = store();
    expect(state.inputFiles.map((file) => file.id)).toEqual([
      'legacy-image-0-https://i.example/a.png',
      'legacy-audio-0-https://a.example/b.mp3',
    ]);
    expect([state.contentType, state.outlineData, state.finalContent]).toEqual(['poster', null, null]);
  });

  // Fault: a record saved with attachments but without the address lists
  // reopened with no reference images for the poster.
  it("a record saved without the address lists takes them from its attachments", () => {
    store().restoreWorkflow({
      contentType: 'poster',
      inputFiles: [
        { id: 'f1', kind: 'image', url: 'https://i.example/a.png', source: 'upload' },
        { id: 'f2', kind: 'link', url: 'https://l.example', source: 'url' },
      ],
    });
    expect([store().inputImages, store().inputAudios]).toEqual([['https://i.example/a.png'], []]);
    store().restoreWorkflow({ inputFiles: [{ id: 'f1', kind: 'image', url: 'https://i.example/a.png', source: 'upload' }], inputImages: [] });
    expect(store().inputImages).toEqual([]);
  });

  it('setInputFiles keeps the URL lists in step with the attachments', () => {
    store().setInputFiles([
      { id: 'a', kind: 'audio', url: 'u1', source: 'upload' },
      { id: 'b', kind: 'image', url: 'u2', source: 'upload' },
      { id: 'c', kind: 'link', url: 'u3', source: 'url' },
    ]);
    expect([store().inputImages, store().inputAudios]).toEqual([['u2'], ['u1']]);
  });

  it('setContentType to the type already set still clears the outline and the results', () => {
    useWorkflowStore.setState({ outlineData: threePages(), finalContent: { articleTitle: 'x' }, shortDramaSubStep: 2 });
    store().setContentType('image');
    expect([store().outlineData, store().finalContent, store().shortDramaSubStep]).toEqual([null, null, 1]);
  });

  it('choosing a model override normalises it and writes it through to local storage; an empty id removes it', () => {
    store().setModelOverrides({ text: '  gpt-x ' });
    expect(localStorage.getItem('tessellarium_model_overrides')).toBe('{"text":"gpt-x"}');
    store().setModelOverrides({ text: '' });
    expect([store().modelOverrides, localStorage.getItem('tessellarium_model_overrides')]).toEqual([{}, null]);
  });

  it('restoreWorkflow of an empty snapshot gives the defaults and drops a running cancel uncalled', () => {
    const cancel = vi.fn();
    useWorkflowStore.setState({ generationCancels: new Set([cancel]), currentStep: 3, contentType: 'article' });
    store().restoreWorkflow({});
    expect(snapshotWorkflow(store())).toEqual(blankSnapshot('image', {}));
    expect(Object.keys(snapshotWorkflow(store()))).toHaveLength(14);
    expect(store().generationCancels.size).toBe(0);
    expect(cancel).not.toHaveBeenCalled();
  });

  it("restoreWorkflow stores the snapshot's overrides normalised", () => {
    store().restoreWorkflow({ modelOverrides: { text: ' m1 ', image: '', bogus: 'x' } as never });
    expect(store().modelOverrides).toEqual({ text: 'm1' });
    expect(localStorage.getItem('tessellarium_model_overrides')).toBe('{"text":"m1"}');
  });

  it('a snapshot restored and taken again, through its stored JSON form, keeps every field', () => {
    const full: WorkflowSnapshot = {
      currentStep: 3,
      shortDramaSubStep: 2,
      inputContent: '第一行\n第二行 🍂',
      contentType: 'content_video',
      inputFiles: [{ id: 'input-file-1-abcdef', kind: 'image', url: 'asset://localhost/a.png', path: '/d/a.png', name: 'a.png', mimeType: 'image/png', source: 'upload' }],
      inputImages: ['asset://localhost/a.png'],
      inputAudios: ['https://a.example/voice.mp3'],
      posterAspectRatio: '4:3',
      contentVideoAspectRatio: '16:9',
      contentVideoAudioRole: 'background',
      contentVideoGenerationMode: 'split',
      modelOverrides: { text: 'MiniMax-M2.7', video: 'gemini-omni' },
      outlineData: { type: 'content_video', scenes: [{ index: 0, type: 'content', duration: 8, content: '台词字幕：你好' }], outline_status: 'completed' },
      finalContent: { mediaItems: [{ id: 'm1', status: 'completed', url: 'https://x.example/1.mp4' }], articleTitle: 't' },
    };
    const stored = JSON.parse(JSON.stringify(full)) as WorkflowSnapshot;
    store().restoreWorkflow(stored);
    expect(JSON.parse(JSON.stringify(snapshotWorkflow(store())))).toEqual(full);
    expect(Object.keys(snapshotWorkflow(store()))).toEqual(Object.keys(full));
  });

  it.each([
    { action: 'restoreWorkflow', run: () => store().restoreWorkflow({}) },
    { action: 'setInputData', run: () => store().setInputData('x', 'image') },
    { action: 'setContentType', run: () => store().setContentType('article') },
  ])('$action starts a new workspace epoch', ({ run }) => {
    const before = store().workspaceEpoch;
    run();
    expect(store().workspaceEpoch).toBe(before + 1);
  });

  // Fault: one cancel slot served every run, so a second run's cancel hid
  // the first's and the end of one run could clear another's.
  it('cancelActiveGeneration calls every registered cancel once; removing one leaves the others', () => {
    const [first, second, third] = [vi.fn(), vi.fn(), vi.fn()];
    for (const cancel of [first, second, third]) store().addGenerationCancel(cancel);
    store().removeGenerationCancel(second);
    store().removeGenerationCancel(second);
    store().cancelActiveGeneration();
    store().cancelActiveGeneration();
    expect([first, second, third].map((cancel) => cancel.mock.calls.length)).toEqual([1, 0, 1]);
    expect(store().generationCancels.size).toBe(0);
  });
});

describe('outline actions', () => {
  it('do nothing without an outline', () => {
    store().addOutlineItem('page');
    store().updateOutlineItem(0, { title: 'x' });
    store().removeOutlineItem(0);
    expect(store().outlineData).toBeNull();
  });

  it('removing page 0 of three makes the former second page the cover with index 0', () => {
    withOutline(threePages());
    store().removeOutlineItem(0);
    expect(store().outlineData!.pages!.map((page) => [page.index, page.type, page.title])).toEqual([
      [0, 'cover', 'b'],
      [1, 'content', 'c'],
    ]);
  });

  it('moving a page re-indexes the pages and keeps the cover first', () => {
    withOutline(threePages());
    store().moveOutlineItem(2, 1, 'page');
    expect(store().outlineData!.pages!.map((page) => [page.index, page.type, page.title])).toEqual([
      [0, 'cover', 'a'],
      [1, 'content', 'c'],
      [2, 'content', 'b'],
    ]);
  });

  it('illustrations keep their numbers and markers when one is removed; the next added takes the next number', () => {
    withOutline(numberedIllustrations());
    store().removeOutlineItem(0, 'illustration');
    store().addOutlineItem('illustration');
    expect(store().outlineData!.illustrations!.map((item) => [item.index, item.marker])).toEqual([
      [2, '{{TS_IMG_2}}'],
      [3, '{{TS_IMG_3}}'],
      [4, '{{TS_IMG_4}}'],
    ]);
  });

  it('a moved illustration without index or marker takes the number of its marker, else its position + 1', () => {
    withOutline({ illustrations: [{ marker: '{{ TS_IMG_7 }}' }, {}, { index: 5 }] });
    store().moveOutlineItem(2, 0, 'illustration');
    expect(store().outlineData!.illustrations!.map((item) => [item.index, item.marker])).toEqual([
      [5, '{{TS_IMG_5}}'],
      [7, '{{ TS_IMG_7 }}'],
      [3, '{{TS_IMG_3}}'],
    ]);
  });

  it('adding an illustration when the existing ones carry no numeric index gives number 1', () => {
    withOutline({ illustrations: [{ marker: 'x' }] });
    store().addOutlineItem('illustration');
    expect(store().outlineData!.illustrations![1]).toEqual({
      index: 1,
      type: 'framework',
      marker: '{{TS_IMG_1}}',
      title: '新正文插图',
      caption: '',
      purpose: '说明这一段里的关键观点',
      content: '用途：说明这一段里的关键观点。\n\n画面：写清楚主体元素、构图关系、颜色风格，以及是否需要保留极少量中文短词。',
      visual_concept: '',
    });
  });

  it.each([
    { kind: 'page' as const, outline: { pages: [{}] }, list: 'pages', want: { index: 1, type: 'content', content: '' } },
    { kind: 'scene' as const, outline: { type: 'content_video' }, list: 'scenes', want: { index: 0, type: 'content', content: '', duration: 5 } },
    { kind: 'scene' as const, outline: { type: 'short_drama', scenes: [{}] }, list: 'scenes', want: { index: 1, content: '' } },
    { kind: 'chapter' as const, outline: {}, list: 'chapters', want: { index: 0, content: '' } },
    { kind: 'contentVideoBlock' as const, outline: {}, list: 'contentVideoBlocks', want: { index: 0, character_name: '', emotion: '', dialogue: '' } },
    { kind: 'character' as const, outline: { characters: [{}, {}] }, list: 'characters', want: { index: 2, name: '新角色', description: '' } },
    { kind: 'environment' as const, outline: {}, list: 'environments', want: { index: 0, name: '新场景', description: '' } },
  ])('adding a $kind to $outline appends $want', ({ kind, outline, list, want }) => {
    withOutline(outline);
    store().addOutlineItem(kind);
    const items = store().outlineData![list] as unknown[];
    expect(items[items.length - 1]).toEqual(want);
  });

  it.each([
    { name: 'an index beyond every list', outline: threePages(), index: 5, kind: undefined, changed: null },
    { name: 'the first list holding the index', outline: { pages: [{}], scenes: [{}, {}] }, index: 1, kind: undefined, changed: 'scenes' as string | null },
    { name: 'a named list without the item', outline: threePages(), index: 0, kind: 'chapter' as const, changed: null },
  ])('updateOutlineItem at $name', ({ outline, index, kind, changed }) => {
    withOutline(outline);
    store().updateOutlineItem(index, { title: 'patched' }, kind);
    if (changed === null) {
      expect(store().outlineData).toBe(outline);
    } else {
      expect((store().outlineData![changed] as Array<{ title?: string }>)[index].title).toBe('patched');
    }
  });

  it('removing without a kind takes the first list that exists, an empty one included, never the illustrations', () => {
    withOutline({ scenes: [], chapters: [{ index: 0 }], illustrations: [{ index: 1 }] });
    store().removeOutlineItem(0);
    expect(store().outlineData).toMatchObject({ scenes: [], chapters: [{ index: 0 }], illustrations: [{ index: 1 }] });
  });

  it('characters and environments are updated only when the entry exists, and re-indexed on removal', () => {
    withOutline({ characters: [{ index: 0, name: 'A' }, { index: 1, name: 'B' }], environments: [] });
    store().updateCharacterItem(1, { description: 'tall' });
    store().updateEnvironmentItem(0, { name: 'ghost' });
    store().removeOutlineItem(0, 'character');
    expect(store().outlineData).toEqual({ characters: [{ index: 0, name: 'B', description: 'tall' }], environments: [] });
  });
});
