import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { useEnglish } from '../../test_support/translation';
import { provisionalOutline } from '../input/submit/outline_drafts';
import { normalizeSkillOutline } from '../workspace/outline_normalize';
import { useWorkflowStore } from '../workspace/store';
import { coverPreviewSignature } from '../style/cover_signature';
import OutlineEditorStep from './OutlineEditorStep';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

const video = { contentVideoAudioRole: 'voiceover', contentVideoGenerationMode: 'auto', contentVideoAspectRatio: '9:16' };

describe('step 2 header and cards', () => {
  it('shows the provisional outline with its progress, then the finished one with its style card and briefs', () => {
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: provisionalOutline('image', { images: [], audios: [] }, video, {}) });
    render(<OutlineEditorStep />);
    screen.getByRole('heading', { name: '编辑图文' });
    screen.getByText('AI 正在生成图文大纲，已完成 0 / 6 张');
    expect(screen.getAllByPlaceholderText('AI 正在构思这张卡片...')).toHaveLength(6);
    act(() =>
      useWorkflowStore.getState().setOutlineData(
        normalizeSkillOutline({ style: 'retro', pages: [{ title: '封面标题' }, { title: '第二页', layout: 'list' }] }, 'image'),
      ),
    );
    screen.getByText('调整整体风格和页面顺序，修改文案，打造完美图文');
    expect((screen.getByRole('textbox', { name: '整体风格' }) as HTMLTextAreaElement).value).toMatch(/^整体风格：复古杂志/);
    screen.getByDisplayValue('版式：清单列表 标题：第二页', { normalizer: (text) => text.replace(/\s+/g, ' ') });
    expect(screen.queryByText('生成中')).toBeNull();
  });

  it('an outline left generating by an ended program offers stop and a way back to submit again', () => {
    const stranded = provisionalOutline('content_video', { images: [], audios: [] }, video, {});
    useWorkflowStore.setState({ contentType: 'content_video', currentStep: 2, outlineData: stranded, generationCancels: new Set([() => {}]) });
    render(<OutlineEditorStep />);
    expect(screen.queryByRole('button', { name: '停止生成' })).toBeNull();
    expect((screen.getByRole('button', { name: '添加视频分镜' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: '加长' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => useWorkflowStore.setState({ generationCancels: new Set() }));
    fireEvent.click(screen.getByRole('button', { name: '停止生成' }));
    expect(useWorkflowStore.getState().outlineData).toMatchObject({ outline_status: 'failed', outline_error: '已停止生成' });
    expect((screen.getByRole('button', { name: '添加视频分镜' }) as HTMLButtonElement).disabled).toBe(false);

    act(() => useWorkflowStore.setState({ outlineData: stranded }));
    fireEvent.click(screen.getByRole('button', { name: '返回重新生成' }));
    expect([useWorkflowStore.getState().currentStep, useWorkflowStore.getState().outlineData]).toEqual([1, null]);
  });

  it('shows a failed outline with its error; the back button returns to step 1', () => {
    useWorkflowStore.setState({
      contentType: 'article',
      currentStep: 2,
      outlineData: { type: 'article', outline_status: 'failed', outline_error: '上游超时', chapters: [{ index: 0, outline_status: 'failed', content: '' }] },
    });
    render(<OutlineEditorStep />);
    screen.getByText('文章大纲生成失败：上游超时');
    fireEvent.click(screen.getByRole('button', { name: 'Previous' }));
    expect(useWorkflowStore.getState().currentStep).toBe(1);
  });
});

const store = () => useWorkflowStore.getState();

// A drag carries the source position the way a browser does.
function dragCard(from: HTMLElement, to: HTMLElement) {
  const data = new Map<string, string>();
  const dataTransfer = { setData: (kind: string, value: string) => data.set(kind, value), getData: (kind: string) => data.get(kind) ?? '', effectAllowed: '' };
  fireEvent.dragStart(from, { dataTransfer });
  fireEvent.dragEnter(to, { dataTransfer });
  fireEvent.dragOver(to, { dataTransfer });
  fireEvent.drop(to, { dataTransfer });
  fireEvent.dragEnd(from, { dataTransfer });
}

const threePages = (): OutlineData => ({
  type: 'image',
  outline_status: 'completed',
  pages: [
    { index: 0, type: 'cover', content: 'A' },
    { index: 1, type: 'content', content: 'B' },
    { index: 2, type: 'content', content: 'C' },
  ],
});

describe('image post editor', () => {
  const drags: Array<[string, number, number, string[]]> = [
    ['page 3 onto the cover does nothing', 3, 1, ['A', 'B', 'C']],
    ['the cover onto page 2 does nothing', 1, 2, ['A', 'B', 'C']],
    ['page 3 onto page 2 moves it', 3, 2, ['A', 'C', 'B']],
  ];
  it.each(drags)('%s', (_name, from, to, order) => {
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: threePages() });
    render(<OutlineEditorStep />);
    dragCard(screen.getByTestId(`page-${String(from)}`), screen.getByTestId(`page-${String(to)}`));
    const pages = store().outlineData?.pages ?? [];
    expect(pages.map((page) => page.content)).toEqual(order);
    expect(pages.map((page) => page.type)).toEqual(['cover', 'content', 'content']);
  });

  it('types into a page, adds one, and deletes any page but the cover', () => {
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: threePages() });
    render(<OutlineEditorStep />);
    fireEvent.change(screen.getByDisplayValue('B'), { target: { value: 'B2' } });
    expect(store().outlineData?.pages?.[1].content).toBe('B2');
    screen.getByText('2字');
    fireEvent.click(screen.getByRole('button', { name: '添加页面' }));
    expect(store().outlineData?.pages).toHaveLength(4);
    const deletes = screen.getAllByTitle('删除') as HTMLButtonElement[];
    expect(deletes.map((button) => button.disabled)).toEqual([true, false, false, false]);
  });

  // The brief used to be shown trimmed on every keystroke: a space typed at
  // its end vanished, and the next word joined the one before.
  it('keeps a space and line feeds typed at the end of a page until the card is left, then trims them', () => {
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: threePages() });
    render(<OutlineEditorStep />);
    const area = screen.getByDisplayValue('B') as HTMLTextAreaElement;
    area.focus();
    for (const value of ['B标题 ', 'B标题 more', 'B标题 more\n\n\n', 'B标题 more\n\n\n第二段 ']) {
      fireEvent.change(area, { target: { value } });
      expect(area.value).toBe(value);
      expect(store().outlineData?.pages?.[1].content).toBe(value);
    }
    fireEvent.blur(area);
    expect(store().outlineData?.pages?.[1].content).toBe('B标题 more\n\n\n第二段');
    expect(area.value).toBe('B标题 more\n\n第二段');
  });
});

describe('next button', () => {
  const previewed = (): OutlineData => {
    const outline = { ...threePages(), pages: [{ ...threePages().pages![0], image_url: 'https://cdn.test/c.png' }, ...threePages().pages!.slice(1)] };
    return { ...outline, cover_preview_confirmed: true, cover_preview_signature: coverPreviewSignature(outline) };
  };
  const cases: Array<[string, OutlineData, number, string, boolean, number]> = [
    ['image post', threePages(), 1, 'Next Step', false, 3],
    ['running outline', { ...threePages(), outline_status: 'running' }, 1, '生成中...', true, 2],
    ['content video', { type: 'content_video', scenes: [] }, 1, '生成视频', false, 3],
    ['short drama world', { type: 'short_drama', characters: [] }, 1, 'Generate Storyboards', false, 2],
    ['current cover', previewed(), 1, 'Next Step', false, 3],
  ];
  it.each(cases)('%s', async (_name, outline, subStep, label, disabled, step) => {
    vi.stubGlobal('fetch', async () => new Response('not found', { status: 404 }));
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    useWorkflowStore.setState({ contentType: outline.type!, currentStep: 2, shortDramaSubStep: subStep, outlineData: outline });
    render(<OutlineEditorStep />);
    const button = screen.getByRole('button', { name: label }) as HTMLButtonElement;
    expect(button.disabled).toBe(disabled);
    await act(async () => fireEvent.click(button));
    expect(store().currentStep).toBe(step);
    if (outline.type === 'short_drama') {
      // Inside the shell no backend answers: the failure is shown and nothing changes.
      expect(alert).toHaveBeenCalledTimes(1);
      expect([store().shortDramaSubStep, store().outlineData]).toEqual([1, outline]);
    }
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('refuses to go on with a cover preview made before a style change', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const outline = previewed();
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: { ...outline, style: '另一种风格' } });
    render(<OutlineEditorStep />);
    screen.getByText('当前风格或封面内容已变化，请重新生成。');
    fireEvent.click(screen.getByRole('button', { name: 'Next Step' }));
    expect(alert).toHaveBeenCalledWith('封面样张与当前视觉设置不一致，请重新生成封面样张后继续。');
    expect(store().currentStep).toBe(2);
    vi.restoreAllMocks();
  });
});

describe('content video editor', () => {
  const scenes = (): OutlineData => ({
    type: 'content_video',
    aspect_ratio: '9:16',
    sourceAudios: ['https://a.test/voice.mp3'],
    scenes: [
      { index: 0, content: '一', duration: 5 },
      { index: 1, content: '二', duration: 0 },
      { index: 2, content: '三', duration: 12 },
    ],
  });

  it('shows running time spans of the reference voice', () => {
    useWorkflowStore.setState({ contentType: 'content_video', currentStep: 2, outlineData: scenes() });
    render(<OutlineEditorStep />);
    screen.getByText('参考人声 00:00-00:05');
    screen.getByText('参考人声 00:05-00:10');
    screen.getByText('参考人声 00:10-00:22');
  });

  it('keeps durations within 1 to 30 seconds', () => {
    const outline = scenes();
    outline.scenes = [{ index: 0, content: '一', duration: 2 }, { index: 1, content: '二', duration: 29 }];
    useWorkflowStore.setState({ contentType: 'content_video', currentStep: 2, outlineData: outline });
    render(<OutlineEditorStep />);
    const presses: Array<[string, string, number[]]> = [
      ['scene-1', '缩短', [1, 1]],
      ['scene-2', '加长', [30, 30]],
    ];
    for (const [card, button, durations] of presses) {
      for (const expected of durations) {
        fireEvent.click(within(screen.getByTestId(card)).getByRole('button', { name: button }));
        expect(store().outlineData?.scenes?.[Number(card.slice(-1)) - 1].duration).toBe(expected);
      }
    }
  });

  it('writes a scene text back through the tag rules when it loses focus', () => {
    useWorkflowStore.setState({ contentType: 'content_video', currentStep: 2, outlineData: scenes() });
    render(<OutlineEditorStep />);
    const text = screen.getByRole('textbox', { name: '分镜 1 文案' });
    fireEvent.change(text, { target: { value: '**[口播]** 三个误区\n时长：5秒' } });
    expect(store().outlineData?.scenes?.[0].content).toBe('一');
    fireEvent.blur(text);
    expect(store().outlineData?.scenes?.[0].content).toBe('台词字幕：三个误区');
  });
});

describe('short drama world', () => {
  it('switches a character to an environment and deletes with unique indexes', () => {
    useWorkflowStore.setState({
      contentType: 'short_drama',
      currentStep: 2,
      outlineData: {
        type: 'short_drama',
        characters: [{ index: 0, name: '阿青', description: '船长' }, { index: 1, name: '小林' }, { index: 2, name: '老周' }],
        environments: [{ index: 0, name: '码头' }],
      },
    });
    render(<OutlineEditorStep />);
    fireEvent.click(within(screen.getByTestId('character-1')).getByTitle('点击切换类型'));
    fireEvent.click(within(screen.getByTestId('character-1')).getByTitle('删除'));
    fireEvent.click(screen.getByRole('button', { name: 'Add Character' }));
    const outline = store().outlineData!;
    expect(outline.characters?.map((entry) => [entry.index, entry.name])).toEqual([[0, '老周'], [1, '新角色']]);
    expect(outline.environments?.map((entry) => [entry.index, entry.name])).toEqual([[0, '码头'], [1, '阿青']]);
  });
});
