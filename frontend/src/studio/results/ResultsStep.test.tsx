import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { buildOutlineSignature, normalizeResultsOutline } from './results_outline';
import { SLOW_ITEM_MS } from './run_items';
import { resolveGenerationMode } from './video_modes';
import { useWorkflowStore } from '../workspace/store';
import GenerationResultsStep from './ResultsStep';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

const store = () => useWorkflowStore.getState();

// A creation whose saved results match its outline, so nothing is generated.
function reopened(outline: OutlineData, finalContent: Omit<FinalContent, 'outlineSignature'>) {
  const normalized = normalizeResultsOutline(outline);
  const outlineSignature = buildOutlineSignature(normalized, resolveGenerationMode(normalized));
  useWorkflowStore.setState({ contentType: outline.type, currentStep: 3, outlineData: outline, finalContent: { ...finalContent, outlineSignature } });
}

const imagePost: OutlineData = {
  type: 'image',
  pages: [
    { type: 'cover', title: '封面', content: '标题：封面' },
    { type: 'ending', title: '关注', content: '标题：关注' },
  ],
};

describe('item cards', () => {
  it('keeps a finished image hidden until it loads, and fails it when it cannot load', async () => {
    installFakeShell(() => null);
    reopened(imagePost, {
      mediaItems: [
        { id: 0, status: 'completed', url: 'https://cdn.test/0.png' },
        { id: 1, status: 'completed', url: 'https://cdn.test/1.png' },
      ],
      articleContent: '正文',
    });
    render(<GenerationResultsStep />);
    const cover = await screen.findByRole('img', { name: 'P1 封面' });
    expect(cover.className).toContain('result-media-hidden');
    within(screen.getByTestId('result-0')).getByText('正在加载成片...');
    fireEvent.load(cover);
    expect(cover.className).not.toContain('result-media-hidden');
    fireEvent.error(screen.getByRole('img', { name: 'P2 结尾' }));
    within(screen.getByTestId('result-1')).getByText('图片加载失败，请重新生成');
    within(screen.getByTestId('result-1')).getByText('内容');
    expect((screen.getByRole('button', { name: 'Publish' }) as HTMLButtonElement).disabled).toBe(true);
    expect((store().finalContent?.mediaItems as unknown[])[1]).toEqual({ id: 1, status: 'failed', url: 'https://cdn.test/1.png', error: '图片加载失败，请重新生成' });
  });

  it('shows a saved failure under its heading, a key saved for a while as its text, and a retry hint without one', async () => {
    installFakeShell(() => null);
    reopened(imagePost, {
      mediaItems: [
        { id: 0, status: 'failed', errorKey: 'itemVideoLoadFailed' },
        { id: 1, status: 'failed', error: '图片加载失败，请重新生成' },
        { id: 2, status: 'failed', errorKey: 'toString' },
      ],
      articleContent: '正文',
    });
    render(<GenerationResultsStep />);
    const failure = (id: number) => within(screen.getByTestId(`result-${id}`)).getByRole('alert').textContent;
    expect([failure(0), failure(1), failure(2)]).toEqual([
      '内容生成失败视频加载失败，请重新生成',
      '内容生成失败图片加载失败，请重新生成',
      '内容生成失败请点击上方刷新按钮重试',
    ]);
  });

  it('offers a slow video only the header stop, and shows its clock', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const scenes = [{ content: '一', duration: 3 }];
    installFakeShell((command) => (command === 'execute_skill' ? { result: { choices: [{ message: { content: 'p' } }] } } : new Promise(() => {})));
    useWorkflowStore.setState({ contentType: 'short_drama', currentStep: 3, outlineData: { type: 'short_drama', scenes }, finalContent: null });
    render(<GenerationResultsStep />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SLOW_ITEM_MS + 1500);
    });
    const card = screen.getByTestId('result-0');
    within(card).getByText('已运行 3分01秒');
    within(card).getByTitle('停止当前生成任务');
    expect(within(card).queryByText('停止此张')).toBeNull();
    fireEvent.click(within(card).getByTitle('停止当前生成任务'));
    within(card).getByText('已停止生成，可点击刷新重新生成');
  });
});

describe('page edits', () => {
  it('saves a page brief and regenerates only that page, starting no run', async () => {
    const requests: string[] = [];
    installFakeShell((command, args) => {
      if (command === 'execute_skill') {
        const request = (args as { request: { params: { page?: { content?: string } } } }).request;
        requests.push(request.params.page?.content ?? 'copy');
        return { result: { choices: [{ message: { content: 'prompt' } }] } };
      }
      return { url: 'https://cdn.test/new.png', path: '/cache/new.png', sourceUrl: '', image_prompt: '' };
    });
    reopened(imagePost, {
      mediaItems: [
        { id: 0, status: 'completed', url: 'https://cdn.test/0.png' },
        { id: 1, status: 'completed', url: 'https://cdn.test/1.png' },
      ],
      articleContent: '正文',
    });
    render(<GenerationResultsStep />);
    const card = await screen.findByTestId('result-1');
    fireEvent.click(within(card).getByTitle('编辑当前卡片大纲'));
    const brief = within(card).getByRole('textbox', { name: '卡片大纲' });
    fireEvent.change(brief, { target: { value: '   ' } });
    fireEvent.click(within(card).getByRole('button', { name: '保存并重生成' }));
    within(card).getByRole('textbox', { name: '卡片大纲' });
    fireEvent.change(brief, { target: { value: ' 标题：新的结尾 ' } });
    await act(async () => {
      fireEvent.click(within(card).getByRole('button', { name: '保存并重生成' }));
    });
    expect(store().outlineData?.pages?.[1].content).toBe('标题：新的结尾');
    expect(requests).toEqual(['标题：新的结尾']);
    expect(screen.getByTestId('result-1').dataset.status).toBe('completed');
    expect(screen.getByTestId('result-0').dataset.status).toBe('completed');
  });
});

describe('an article', () => {
  it('shows the block editor beside the preview and downloads the publish form, not the markers', async () => {
    const bodies: Array<Record<string, unknown>> = [];
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
      bodies.push(JSON.parse(String(init.body)) as Record<string, unknown>);
      return Promise.resolve(new Response('zip'));
    });
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:zip', revokeObjectURL: () => {} }));
    const outline: OutlineData = {
      type: 'article',
      illustrations: [
        { index: 1, marker: '{{TS_IMG_1}}', content: '一' },
        { index: 2, marker: '{{TS_IMG_2}}', content: '二' },
      ],
    };
    reopened(outline, {
      articleTitle: '题',
      articleEditorContent: '甲\n\n{{TS_IMG_1}}\n\n乙\n\n{{TS_IMG_2}}',
      mediaItems: [
        { id: 0, status: 'completed', url: 'https://cdn.test/0.png' },
        { id: 1, status: 'completed', url: 'https://cdn.test/1.png' },
        { id: 2, status: 'failed', error: '坏了' },
      ],
    });
    render(<GenerationResultsStep />);
    screen.getByLabelText('文章编辑器');
    expect(screen.getByTestId('illustration-2').dataset.status).toBe('failed');
    fireEvent.click(screen.getByRole('button', { name: 'Download All' }));
    await vi.waitFor(() => expect(bodies).toHaveLength(1));
    const [file] = bodies[0].text_files as Array<{ content: string }>;
    expect(file.content).toBe('标题：题\n\n甲\n\n<img src="https://cdn.test/1.png" alt="正文插图 1" />\n\n乙\n\n');
    vi.unstubAllGlobals();
  });
});

describe('the copy in the header', () => {
  // Fault: the error text became the article and "去发布" published it.
  it('shows its message with a retry, keeps the editor empty and keeps publishing and downloading off', async () => {
    let fail = true;
    installFakeShell((command, args) => {
      const skill = (args as { request?: { skillId?: string } }).request?.skillId;
      if (command === 'generate_image_asset') return { url: 'https://cdn.test/t.png', path: '/cache/t.png', sourceUrl: '', image_prompt: '' };
      if (skill !== 'tessellarium.copywriting') return { result: { choices: [{ message: { content: 'prompt' } }] } };
      if (fail) throw new Error('network_error:error sending request for url (http://127.0.0.1:9/)');
      return { result: { choices: [{ message: { content: '<title>题</title><article>正文</article>' } }] } };
    });
    reopened({ type: 'article' }, { articleTitle: '我的标题', mediaItems: [] });
    render(<GenerationResultsStep />);
    const alert = await screen.findByRole('alert');
    screen.getByDisplayValue('我的标题');
    expect(screen.queryByDisplayValue(/network_error/)).toBeNull();
    for (const name of ['Publish', 'Download All']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    fail = false;
    await act(async () => {
      fireEvent.click(within(alert).getByRole('button', { name: '重试' }));
    });
    await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Publish' }) as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  // Fault: the status line said "AI 正在为您生成内容，请稍候..." after the
  // copy had failed, with nothing generating any more.
  it('keeps the title, and the status line follows the copy: writing, failed, written', async () => {
    const copies: Array<{ answer(): void; fail(): void }> = [];
    installFakeShell((command, args) => {
      const skill = (args as { request?: { skillId?: string } }).request?.skillId;
      if (command === 'generate_image_asset') return { url: 'https://cdn.test/t.png', path: '/cache/t.png', sourceUrl: '', image_prompt: '' };
      if (skill !== 'tessellarium.copywriting') return { result: { choices: [{ message: { content: 'prompt' } }] } };
      return new Promise((resolve, reject) =>
        copies.push({
          answer: () => resolve({ result: { choices: [{ message: { content: '<title>题</title><article>正文</article>' } }] } }),
          fail: () => reject(new Error('network_error:error sending request for url (http://127.0.0.1:9/)')),
        }),
      );
    });
    reopened({ type: 'article' }, { articleTitle: '我的标题', mediaItems: [] });
    render(<GenerationResultsStep />);
    const header = () => within(document.querySelector<HTMLElement>('.results-head')!);
    const line = () => header().getByRole('paragraph').textContent;
    await vi.waitFor(() => expect(copies).toHaveLength(1));
    await screen.findByAltText('封面图');
    expect(header().getByRole('heading', { level: 1 }).textContent).toBe('创作完成');
    expect(line()).toBe('AI 正在为您生成内容，请稍候...');
    expect(header().queryByRole('button', { name: '停止生成' })).toBeNull();
    await act(async () => copies[0].fail());
    expect(line()).toBe('文章正文生成失败，可点击「重试」重新生成');
    expect(header().queryByRole('button', { name: '重新撰写' })).toBeNull();
    await act(async () => {
      fireEvent.click(within(screen.getByRole('alert')).getByRole('button', { name: '重试' }));
    });
    expect(line()).toBe('AI 正在为您生成内容，请稍候...');
    await vi.waitFor(() => expect(copies).toHaveLength(2));
    await act(async () => copies[1].answer());
    expect(line()).toBe('恭喜！你的文章已生成完毕，共 1 个片段');
    expect(header().getByRole('heading', { level: 1 }).textContent).toBe('创作完成');
  });

  it('"停止生成" shows while a picture draws and stops the copy with it; the line says so and the late copy lands nowhere', async () => {
    const copies: Array<(text: string) => void> = [];
    installFakeShell((command, args) => {
      const skill = (args as { request?: { skillId?: string } }).request?.skillId;
      if (command === 'generate_image_asset') return new Promise(() => {});
      if (skill !== 'tessellarium.copywriting') return { result: { choices: [{ message: { content: 'prompt' } }] } };
      return new Promise((resolve) => copies.push((text) => resolve({ result: { choices: [{ message: { content: text } }] } })));
    });
    reopened({ type: 'article' }, { mediaItems: [] });
    render(<GenerationResultsStep />);
    const header = () => within(document.querySelector<HTMLElement>('.results-head')!);
    await vi.waitFor(() => expect(copies).toHaveLength(1));
    await screen.findByText('绘制中...');
    fireEvent.click(header().getByRole('button', { name: '停止生成' }));
    expect(header().getByRole('heading', { level: 1 }).textContent).toBe('创作完成');
    header().getByText('已停止撰写，文章正文未写完');
    expect(header().queryByRole('button', { name: '停止生成' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Publish' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => copies[0]('<title>迟到</title><article>迟到的正文</article>'));
    expect(screen.queryByDisplayValue('迟到')).toBeNull();
    header().getByText('已停止撰写，文章正文未写完');
  });
});
