import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useEnglish } from '../../../test_support/translation';
import { normalizeAiDesign, renderAiComponent } from './ai_design';
import type { ResultItem } from '../run_items';
import { ArticlePreview } from './ArticlePreview';
import { PASTED_PICTURE_MAX_BYTES } from './pasted_images';
import { CHOSEN_THEME_KEY, CUSTOM_THEMES_KEY, saveCustomThemes, DEFAULT_CUSTOM_THEME } from './themes';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const article = () => screen.getByRole('article');
const themeButton = () => screen.getAllByRole('button').find((button) => button.getAttribute('aria-haspopup') === 'menu')!;

function stored<T>(key: string): T {
  return JSON.parse(localStorage.getItem(key) ?? 'null') as T;
}

describe('theme picker', () => {
  it('chooses a built-in theme, stores it and closes the menu', () => {
    render(<ArticlePreview title="" text="正文" />);
    expect(article().className).toBe('ts-article-content ts-theme-default');
    fireEvent.click(themeButton());
    fireEvent.click(screen.getByRole('menuitemradio', { name: '暗色' }));
    expect(article().className).toBe('ts-article-content ts-theme-dark');
    expect(localStorage.getItem(CHOSEN_THEME_KEY)).toBe('dark');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('falls back to the default theme, and stores it, when the chosen custom theme is gone', () => {
    localStorage.setItem(CHOSEN_THEME_KEY, 'custom-deleted');
    render(<ArticlePreview title="" text="x" />);
    expect(article().className).toContain('ts-theme-default');
    expect(localStorage.getItem(CHOSEN_THEME_KEY)).toBe('default');
  });

  it('closes the menu on a click outside it', () => {
    render(<ArticlePreview title="" text="x" />);
    fireEvent.click(themeButton());
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('custom theme editor', () => {
  it('saves a new theme with a blank name as 未命名主题, keeps a colour text, and applies it inline', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000);
    render(<ArticlePreview title="" text="x" />);
    fireEvent.click(themeButton());
    fireEvent.click(screen.getByRole('button', { name: '新建自定义主题' }));
    const editor = screen.getByRole('region', { name: '新建自定义主题' });
    fireEvent.change(within(editor).getByRole('textbox', { name: '主题名称' }), { target: { value: '   ' } });
    fireEvent.change(within(editor).getByRole('textbox', { name: '--article-accent' }), { target: { value: 'red' } });
    expect(within(editor).getByLabelText('强调色 --article-accent')).toHaveProperty('value', '#000000');
    fireEvent.click(within(editor).getByRole('button', { name: '保存主题' }));

    expect(screen.queryByRole('region', { name: '新建自定义主题' })).toBeNull();
    expect(stored(CUSTOM_THEMES_KEY)).toEqual([
      { id: 'custom-1700000000000', name: '未命名主题', fontFamily: DEFAULT_CUSTOM_THEME.fontFamily, variables: { ...DEFAULT_CUSTOM_THEME.variables, '--article-accent': 'red' } },
    ]);
    expect(localStorage.getItem(CHOSEN_THEME_KEY)).toBe('custom-1700000000000');
    expect(article().className).toContain('ts-theme-custom');
    expect(article().style.getPropertyValue('--article-accent')).toBe('red');
    expect(themeButton().textContent).toBe('未命名主题');
  });

  it('edits a stored theme in place and deletes the chosen one after confirmation', async () => {
    saveCustomThemes([{ ...DEFAULT_CUSTOM_THEME, id: 'custom-1', name: '我的' }]);
    localStorage.setItem(CHOSEN_THEME_KEY, 'custom-1');
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    render(<ArticlePreview title="" text="x" />);

    fireEvent.click(themeButton());
    fireEvent.click(screen.getByRole('button', { name: '编辑主题' }));
    const editor = screen.getByRole('region', { name: '编辑自定义主题' });
    fireEvent.change(within(editor).getByRole('textbox', { name: '主题名称' }), { target: { value: ' 新名字 ' } });
    fireEvent.click(within(editor).getByRole('button', { name: '保存主题' }));
    expect(stored<{ id: string; name: string }[]>(CUSTOM_THEMES_KEY).map(({ id, name }) => [id, name])).toEqual([['custom-1', '新名字']]);

    fireEvent.click(themeButton());
    fireEvent.click(screen.getByRole('button', { name: '编辑主题' }));
    fireEvent.click(within(screen.getByRole('region', { name: '编辑自定义主题' })).getByRole('button', { name: '删除' }));
    // The dialog opens after the next paint, which a loaded machine delays.
    await waitFor(() => expect(confirm).toHaveBeenCalledWith('删除自定义主题「新名字」？'));
    // The fallback choice is stored by an effect after the re-render.
    await waitFor(() => expect(localStorage.getItem(CHOSEN_THEME_KEY)).toBe('default'));
    expect(stored(CUSTOM_THEMES_KEY)).toEqual([]);
    expect(article().className).toContain('ts-theme-default');
    expect(screen.queryByRole('region', { name: '编辑自定义主题' })).toBeNull();
  });
});

describe('article preview', () => {
  it('renders the title outside the themed container and sanitises the article', () => {
    render(<ArticlePreview title="标题" text={'<img src="x" onerror="window.hit=1"><script>window.hit=1</script>\n\n<section class="ts-quote-card"><p>金句</p></section>'} />);
    expect(screen.getByRole('heading', { level: 1, name: '标题' }).closest('article')).toBeNull();
    expect(article().innerHTML).not.toMatch(/onerror|script/);
    expect(article().querySelector('.ts-quote-card')?.textContent).toBe('金句');
  });

  it.each([
    { busy: 'rewrite' as const, want: 'AI正在改写整篇文章，预览稍后更新...' },
    { busy: 'copywriting' as const, want: 'AI正在撰写完整内容，暂时锁定预览...' },
  ])('shows the $busy overlay', ({ busy, want }) => {
    render(<ArticlePreview title="" text="x" busy={busy} />);
    screen.getByText(want);
  });
});

describe('styled copy', () => {
  const text = ['## 小标题', '', '正文 **重点**', '', renderAiComponent(normalizeAiDesign({ type: 'engagement' }))].join('\n');

  async function clickCopy() {
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '复制' }));
    });
  }

  // The typed items the copy hands to the clipboard, as a paste reads them.
  function recordingClipboard() {
    const items: Record<string, Blob | Promise<Blob>>[] = [];
    vi.stubGlobal('ClipboardItem', class { constructor(public parts: Record<string, Blob | Promise<Blob>>) { items.push(parts); } });
    const write = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { write, writeText: vi.fn() }, configurable: true });
    const read = async (type: string) => (await items[0][type]).text();
    return { write, read };
  }

  it('writes inline-styled HTML and the plain text as typed items', async () => {
    const { write, read } = recordingClipboard();
    render(<ArticlePreview title="" text={text} />);
    await clickCopy();

    expect(write).toHaveBeenCalledOnce();
    const html = await read('text/html');
    const copied = new DOMParser().parseFromString(html, 'text/html').body.firstElementChild!;
    expect(copied.tagName).toBe('ARTICLE');
    expect(copied.getAttribute('style')).toContain('max-width: none');
    for (const element of copied.querySelectorAll('*')) expect(element.hasAttribute('style')).toBe(true);
    expect(copied.querySelector('.ts-ai-component')).toBeNull();
    expect(copied.querySelector('section')?.getAttribute('style')).toContain('border-radius:10px');
    expect(await read('text/plain')).toContain('小标题');
    screen.getByRole('button', { name: '已复制' });
  });

  it('gives each picture an address the paste target can load, and leaves out one past the size limit', async () => {
    const { read } = recordingClipboard();
    const png = new Uint8Array([137, 80, 78, 71, 1, 2, 3]);
    const files: Record<string, Uint8Array<ArrayBuffer>> = {
      'asset://localhost/%2Fcache%2Fsmall.png': png,
      'asset://localhost/%2Fcache%2Fhuge.png': new Uint8Array(PASTED_PICTURE_MAX_BYTES + 1),
    };
    // The page's own Blob, which its FileReader reads.
    vi.stubGlobal('fetch', async (address: string) => ({
      ok: address in files,
      headers: new Headers(),
      blob: async () => new Blob([files[address]], { type: 'image/png' }),
    }));
    const pictures = [
      'asset://localhost/%2Fcache%2Fdrawn.png',
      'asset://localhost/%2Fcache%2Fsmall.png',
      'asset://localhost/%2Fcache%2Fhuge.png',
      'https://cdn.example/typed.png',
    ];
    const items: ResultItem[] = [{ id: 1, status: 'completed', url: pictures[0], sourceUrl: 'https://gateway.example/drawn.png' }];
    render(<ArticlePreview title="" text={pictures.map((src, index) => `<img src="${src}" alt="图 ${index}" />`).join('\n\n')} items={items} />);
    await clickCopy();

    const copied = new DOMParser().parseFromString(await read('text/html'), 'text/html');
    expect([...copied.querySelectorAll('img')].map((img) => [img.alt, img.getAttribute('src')])).toEqual([
      ['图 0', 'https://gateway.example/drawn.png'],
      ['图 1', `data:image/png;base64,${btoa(String.fromCharCode(...png))}`],
      ['图 3', 'https://cdn.example/typed.png'],
    ]);
    // The preview itself keeps showing the cached files.
    expect(article().querySelectorAll('img')).toHaveLength(4);
    vi.unstubAllGlobals();
  });

  it('writes the plain text alone where the clipboard has no typed items', async () => {
    vi.stubGlobal('ClipboardItem', undefined);
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<ArticlePreview title="" text={text} />);
    await clickCopy();
    expect(writeText).toHaveBeenCalledWith(expect.stringContaining('小标题'));
    screen.getByRole('button', { name: '已复制' });
  });

  it('reports a failed copy on the control for a while and logs it', async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal('ClipboardItem', undefined);
      Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => Promise.reject(new Error('denied'))) }, configurable: true });
      const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      render(<ArticlePreview title="" text={text} />);
      await clickCopy();
      screen.getByRole('button', { name: '复制失败' });
      expect(log).toHaveBeenCalledWith('Copy styled article failed', expect.any(Error));
      await act(async () => vi.advanceTimersByTime(2100));
      screen.getByRole('button', { name: '复制失败' });
      await act(async () => vi.advanceTimersByTime(100));
      screen.getByRole('button', { name: '复制' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('cannot copy a blank article', () => {
    render(<ArticlePreview title="" text={'  \n'} />);
    expect(screen.getByRole('button', { name: '复制' })).toHaveProperty('disabled', true);
  });
});
