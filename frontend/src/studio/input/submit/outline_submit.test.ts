// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadLocalHistory, setActiveHistoryId } from '../../../library/history';
import type { GenerationTask } from '../../../library/task_guard';
import type { WorkflowSnapshot } from '../../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../../test_support/fake_shell';
import { snapshotWith } from '../../../test_support/snapshots';
import { useEnglish } from '../../../test_support/translation';
import { HISTORY_REQUEST_EVENT } from '../../workspace/history_selection';
import { submitInput, type SubmitView } from './outline_submit';
import { useWorkflowStore } from '../../workspace/store';

beforeAll(useEnglish);

const store = () => useWorkflowStore.getState();

// The native side: the store commands on memory, and skill answers the test
// hands out when it wants.
let taskRows: GenerationTask[];
let skillCalls: Array<(answer: unknown) => void>;
let runningTasks: number;
let selections: Array<string | undefined>;
const onSelection = (event: Event) => selections.push((event as CustomEvent<{ id?: string }>).detail.id);

beforeEach(() => {
  taskRows = [];
  skillCalls = [];
  runningTasks = 0;
  selections = [];
  window.addEventListener(HISTORY_REQUEST_EVENT, onSelection);
  installFakeShell((command, args) => {
    if (command === 'execute_skill') return new Promise((resolve) => skillCalls.push(resolve));
    if (command === 'db_upsert_generation_task') taskRows.push((args as { task: GenerationTask }).task);
    if (command === 'db_running_task_summary') return { total: runningTasks, byType: { image: runningTasks } };
    if (command === 'db_upsert_history') return (args as { record: unknown }).record;
    return null;
  });
});

afterEach(() => {
  window.removeEventListener(HISTORY_REQUEST_EVENT, onSelection);
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

function fakeView(): SubmitView & { busy: boolean[]; alerts: string[]; shown: string[] } {
  const view = {
    busy: [] as boolean[],
    alerts: [] as string[],
    shown: [] as string[],
    setBusy: (busy: boolean) => view.busy.push(busy),
    alert: (message: string) => view.alerts.push(message),
    showText: (text: string) => view.shown.push(text),
  };
  return view;
}

// The outline run has reached the native skill call, which waits for the test.
const skillAsked = () => vi.waitFor(() => expect(skillCalls).toHaveLength(1));

const imageAnswer = {
  result: {
    choices: [{ message: { content: '```json\n{"outline": {"style": "warm", "pages": [{"title": "封面"}, {"title": "第二页"}]}}\n```' } }],
  },
};

const recordB: Partial<WorkflowSnapshot> = snapshotWith({
  inputContent: '另一个创作 B',
  outlineData: { type: 'image', outline_status: 'completed', pages: [{ index: 0, title: 'B 的封面' }] },
  currentStep: 2,
});

const image = (file = 'https://i.example/ref.png') => ({ id: 'f1', kind: 'image', url: file, source: 'url' });

describe('submitting step 1 inside the desktop shell', () => {
  it('shows the provisional outline at once, then the real one, in one record with running then completed rows', async () => {
    const view = fakeView();
    const done = submitInput({ text: '秋日穿搭', files: [image()], contentType: 'image' }, view);
    await skillAsked();
    expect(store().currentStep).toBe(2);
    expect(store().outlineData).toMatchObject({ type: 'image', outline_status: 'running', outline_total_pages: 6, sourceImages: ['https://i.example/ref.png'] });
    expect(store().outlineData!.pages!.map((page) => [page.type, page.outline_status])).toEqual([
      ['cover', 'generating'],
      ...Array(5).fill(['content', 'generating']),
    ]);
    const [record] = loadLocalHistory();
    expect(taskRows.map((row) => [row.status, row.title, row.historyId])).toEqual([['running', '大纲生成中', record.id]]);
    expect(store().generationCancels.size).toBe(1);

    skillCalls[0](imageAnswer);
    await done;
    expect(store().outlineData).toMatchObject({ outline_status: 'completed', style: 'warm', sourceImages: ['https://i.example/ref.png'] });
    expect(store().outlineData!.pages!.map((page) => [page.index, page.type, page.layout])).toEqual([
      [0, 'cover', 'balanced'],
      [1, 'content', 'balanced'],
    ]);
    expect(loadLocalHistory().map((saved) => [saved.id, saved.snapshot.outlineData?.outline_status])).toEqual([[record.id, 'completed']]);
    expect(taskRows.map((row) => [row.id, row.status, row.title])).toEqual([
      [taskRows[0].id, 'running', '大纲生成中'],
      [taskRows[0].id, 'completed', '大纲生成完成'],
    ]);
    expect(taskRows[0].id).toMatch(/^outline-\d+-[0-9a-z]{6}$/);
    expect(selections).toEqual([record.id, record.id]);
    expect([store().generationCancels.size, view.busy.at(-1), view.alerts]).toEqual([0, false, []]);
  });

  // A native skill call cannot be aborted: its answer arrives after the user
  // left, and once landed in the other creation and its record.
  it.each([
    {
      name: 'cancel, then open another record',
      leave: () => {
        store().cancelActiveGeneration();
        store().restoreWorkflow(recordB);
        setActiveHistoryId('record-b');
      },
    },
    {
      name: 'open another record, the cancel not called',
      leave: () => {
        store().restoreWorkflow(recordB);
        setActiveHistoryId('record-b');
      },
    },
    {
      name: 'a hand-off replaces the input',
      leave: () => {
        store().cancelActiveGeneration();
        setActiveHistoryId('');
        store().setInputData('热点来源：微博', 'image');
      },
    },
  ])('a late answer after "$name" lands nowhere and the row ends cancelled', async ({ leave }) => {
    const view = fakeView();
    const done = submitInput({ text: '创作 A', files: [], contentType: 'image' }, view);
    await skillAsked();
    const [recordA] = loadLocalHistory();
    const workspace = { inputContent: store().inputContent, outlineData: store().outlineData };
    leave();
    const after = { inputContent: store().inputContent, outlineData: store().outlineData, active: localStorage.getItem('tessellarium_active_history_id') };
    skillCalls[0](imageAnswer);
    await done;
    await vi.waitFor(() => expect(taskRows.map((row) => row.status)).toEqual(['running', 'cancelled']));
    expect({ inputContent: store().inputContent, outlineData: store().outlineData }).toEqual({
      inputContent: after.inputContent,
      outlineData: after.outlineData,
    });
    expect(localStorage.getItem('tessellarium_active_history_id')).toBe(after.active);
    const savedA = loadLocalHistory().find((record) => record.id === recordA.id)!;
    expect([savedA.snapshot.inputContent, savedA.snapshot.outlineData]).toEqual([workspace.inputContent, workspace.outlineData]);
    expect(selections).toEqual([recordA.id]);
    expect(view.alerts).toEqual([]);
  });

  it('a cancel ends the row at once, without waiting for the native answer', async () => {
    const done = submitInput({ text: '创作 A', files: [], contentType: 'article' }, fakeView());
    await skillAsked();
    store().cancelActiveGeneration();
    await done;
    expect(taskRows.map((row) => [row.status, row.title])).toEqual([
      ['running', '大纲生成中'],
      ['cancelled', '大纲生成已停止'],
    ]);
    expect(skillCalls).toHaveLength(1);
  });

  it('a second submit while one runs is refused and cannot interleave', async () => {
    const first = submitInput({ text: '第一次', files: [], contentType: 'image' }, fakeView());
    await skillAsked();
    const secondView = fakeView();
    await submitInput({ text: '第二次', files: [], contentType: 'image' }, secondView);
    expect([skillCalls.length, store().inputContent, secondView.busy]).toEqual([1, '第一次', []]);
    skillCalls[0](imageAnswer);
    await first;
    expect(store().outlineData?.outline_status).toBe('completed');
  });

  it('a failing skill marks the outline and every page failed, saves it, ends the row failed and alerts once', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const view = fakeView();
    const done = submitInput({ text: '主题', files: [], contentType: 'image' }, view);
    await skillAsked();
    skillCalls[0]({ result: { base_resp: { status_code: 1008, status_msg: 'insufficient balance' } } });
    await done;
    const message = 'Flowyard 上游模型返回错误：insufficient balance（code 1008）';
    expect(store().outlineData).toMatchObject({ outline_status: 'failed', outline_error: message });
    expect(new Set(store().outlineData!.pages!.map((page) => page.outline_status))).toEqual(new Set(['failed']));
    expect(loadLocalHistory()[0].snapshot.outlineData?.outline_status).toBe('failed');
    expect(taskRows.map((row) => [row.status, row.error])).toEqual([
      ['running', undefined],
      ['failed', message],
    ]);
    expect(view.alerts).toEqual([message]);
  });

  it('with three outlines running, the submit is refused with the limit message and changes nothing', async () => {
    runningTasks = 3;
    const view = fakeView();
    const before = store();
    await submitInput({ text: '主题', files: [image()], contentType: 'image' }, view);
    expect(view.alerts).toEqual(['当前已有 3 个任务正在生成，请等待任意一个完成后再开始新的创作。']);
    expect(store()).toBe(before);
    expect([skillCalls.length, taskRows.length]).toEqual([0, 0]);
  });

  it('a short drama fails at once saying the client has no outline, writes no row and leaves the outline empty', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const view = fakeView();
    await submitInput({ text: '霸总短剧', files: [], contentType: 'short_drama' }, view);
    expect(view.alerts).toEqual(['客户端没有可用的大纲生成结果，请检查 RelayDock / Flowyard 配置后重试']);
    expect([store().outlineData, taskRows.length, skillCalls.length, store().inputContent]).toEqual([null, 0, 0, '霸总短剧']);
  });

  it('a poster goes straight to step 2 with its input stored and its first send asked for, and runs nothing', async () => {
    const view = fakeView();
    await submitInput({ text: '夏日海报', files: [{ id: 'l', kind: 'link', url: 'https://a.example', source: 'url' }], contentType: 'poster' }, view);
    expect([store().currentStep, store().inputContent, store().posterSendPending, skillCalls.length, store().generationCancels.size]).toEqual([
      2,
      '夏日海报\n\n参考链接：\n@Link1 https://a.example',
      true,
      0,
      0,
    ]);
    expect(view.shown).toEqual(['夏日海报\n\n参考链接：\n@Link1 https://a.example']);
  });

  it('a content video outline keeps the store options and takes the character role for its reference image', async () => {
    useWorkflowStore.setState({ contentType: 'content_video', contentVideoAspectRatio: '16:9', contentVideoGenerationMode: 'split' });
    const done = submitInput({ text: '口播', files: [image(), { id: 'a', kind: 'audio', url: 'https://a.example/v.mp3', source: 'url' }], contentType: 'content_video' }, fakeView());
    await skillAsked();
    expect(store().outlineData).toMatchObject({ aspect_ratio: '16:9', generation_mode: 'split', sourceAudioRole: 'voiceover', sourceAudios: ['https://a.example/v.mp3'] });
    skillCalls[0]({ result: { choices: [{ message: { content: '{"scenes": [{"dialogue": "大家好", "duration": "6"}], "aspect_ratio": "9:16"}' } }] } });
    await done;
    expect(store().outlineData).toMatchObject({
      aspect_ratio: '16:9',
      generation_mode: 'split',
      sourceImageRole: 'character',
      scenes: [{ index: 0, duration: 6, content: '台词字幕：大家好' }],
    });
    expect(store().inputAudios).toEqual(['https://a.example/v.mp3']);
  });

  // The submit claimed the provisional outline object, so any touch of it
  // dropped the answer as a cancel and left step 2 generating for good.
  it('an outline touched while it generates still takes the answer', async () => {
    const done = submitInput({ text: '口播', files: [], contentType: 'content_video' }, fakeView());
    await skillAsked();
    store().updateOutlineItem(0, { duration: 6 }, 'scene');
    skillCalls[0]({ result: { choices: [{ message: { content: '{"scenes": [{"dialogue": "大家好", "duration": "7"}]}' } }] } });
    await done;
    expect(store().outlineData).toMatchObject({ outline_status: 'completed', scenes: [{ duration: 7, content: '台词字幕：大家好' }] });
    expect(taskRows.map((row) => row.status)).toEqual(['running', 'completed']);
    expect(loadLocalHistory()[0].snapshot.outlineData?.outline_status).toBe('completed');
  });
});

describe('submitting outside the desktop shell', () => {
  it('falls back to the web backend when the skill fails', async () => {
    removeFakeShell();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) =>
        url.endsWith('/api/skills/execute')
          ? new Response('{"error": "down"}', { status: 500 })
          : new Response('{"outline": {"pages": [{"title": "来自后端"}]}}', { status: 200 }),
      ),
    );
    await submitInput({ text: '主题', files: [], contentType: 'image' }, fakeView());
    expect(warn.mock.calls[0][0]).toBe('Flowyard outline failed, falling back to web backend:');
    expect(store().outlineData?.pages).toEqual([{ title: '来自后端' }]);
  });
});
