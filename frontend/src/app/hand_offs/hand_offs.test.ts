// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setActiveHistoryId } from '../../library/history';
import { useWorkflowStore } from '../../studio/workspace/store';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { createFrameStore, type FrameStore } from '../frame_store';
import { handOffParsedVideo, handOffTrendItem } from './hand_offs';

const store = () => useWorkflowStore.getState();
let frame: FrameStore;

beforeEach(() => {
  setActiveHistoryId('record-a');
  frame = createFrameStore();
  frame.setState({ view: 'trends', recordSelected: true });
  useWorkflowStore.getState().restoreWorkflow({ inputContent: '创作 A', contentType: 'article', currentStep: 2, shortDramaSubStep: 2 });
});

afterEach(() => {
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

// What the frame and the local storage say at the moment the input changes.
function activeRecordAtInputChange(): Array<[string, string | null]> {
  const seen: Array<[string, string | null]> = [];
  useWorkflowStore.subscribe((state, previous) => {
    if (state.inputContent !== previous.inputContent) {
      seen.push([frame.getState().activeHistoryId, localStorage.getItem('tessellarium_active_history_id')]);
    }
  });
  return seen;
}

describe('hand-offs into the studio', () => {
  it('a trend item opens step 1 of a new creation of the current type, the active record let go before the input changes', async () => {
    installFakeShell(() => ({ ok: true, url: 'u', content: '正文', error: null }));
    frame.setState({ activeHistoryId: 'record-a' });
    const seen = activeRecordAtInputChange();
    await handOffTrendItem(frame, { title: '热点', url: 'https://n.example/1' }, '源');
    expect(seen).toEqual([['', null]]);
    expect(store()).toMatchObject({ contentType: 'article', currentStep: 1, shortDramaSubStep: 1 });
    expect(store().inputContent).toContain('原文摘录：\n正文');
    expect(store().inputFiles.map((file) => file.kind)).toEqual(['link']);
    expect(frame.getState()).toMatchObject({ view: null, recordSelected: false, activeHistoryId: '' });
  });

  it('a user who opened another creation during the article fetch keeps it', async () => {
    let answer!: (value: unknown) => void;
    installFakeShell((command) => (command === 'get_trend_article' ? new Promise((resolve) => (answer = resolve)) : null));
    const handing = handOffTrendItem(frame, { title: '热点', url: 'https://n.example/1' }, '源');
    store().restoreWorkflow({ inputContent: '创作 B', contentType: 'image' });
    frame.setState({ activeHistoryId: 'record-b', view: null });
    setActiveHistoryId('record-b');
    answer({ ok: true, url: 'u', content: '正文', error: null });
    await handing;
    expect([store().inputContent, store().contentType, frame.getState().activeHistoryId]).toEqual(['创作 B', 'image', 'record-b']);
    expect(localStorage.getItem('tessellarium_active_history_id')).toBe('record-b');
  });

  it('of two trend items chosen while the first article loads, the last choice wins whichever answers first', async () => {
    const answers = new Map<unknown, (value: unknown) => void>();
    installFakeShell((command, args) =>
      command === 'get_trend_article' ? new Promise((resolve) => answers.set((args as { request: { url: string } }).request.url, resolve)) : null,
    );
    const first = handOffTrendItem(frame, { title: '第一条', url: 'https://n.example/1' }, '源');
    const second = handOffTrendItem(frame, { title: '第二条', url: 'https://n.example/2' }, '源');
    answers.get('https://n.example/1')!({ ok: true, url: 'u', content: '第一篇', error: null });
    await first;
    expect(store().inputContent).toBe('创作 A');
    answers.get('https://n.example/2')!({ ok: true, url: 'u', content: '第二篇', error: null });
    await second;
    expect(store().inputContent).toContain('第二条');
    expect(store().inputContent).toContain('原文摘录：\n第二篇');
    expect(frame.getState().view).toBeNull();
  });

  it('a declined guard changes nothing; an accepted one stops the running generation', async () => {
    const cancel = vi.fn();
    store().addGenerationCancel(cancel);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await handOffTrendItem(frame, { title: '热点' }, '源');
    handOffParsedVideo(frame, { video: { title: 'v' }, sourceUrl: 'https://v.example', targetType: 'short_drama' });
    expect([store().inputContent, frame.getState().view, cancel.mock.calls.length]).toEqual(['创作 A', 'trends', 0]);
    confirm.mockReturnValue(true);
    handOffParsedVideo(frame, { video: { title: 'v' }, sourceUrl: 'https://v.example', targetType: 'short_drama' });
    expect(cancel).toHaveBeenCalledOnce();
  });

  it('a video sent to short drama switches the creation to short drama at step 1, sub-step 1, with no active record', () => {
    const seen = activeRecordAtInputChange();
    handOffParsedVideo(frame, { video: { title: '视频' }, sourceUrl: 'https://v.example/1', targetType: 'short_drama' });
    expect(seen).toEqual([['', null]]);
    expect(store()).toMatchObject({ contentType: 'short_drama', currentStep: 1, shortDramaSubStep: 1, outlineData: null });
    expect(store().inputFiles.map((file) => file.id)).toEqual([expect.stringMatching(/^parsed-video-link-\d+$/)]);
    expect(frame.getState()).toMatchObject({ view: null, recordSelected: false });
  });
});
