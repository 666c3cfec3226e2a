import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GeneratePosterRequest, PosterAnswer } from '../../shared/bridge/commands/generation';
import { useWorkflowStore } from '../workspace/store';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import PosterChat from './PosterChat';
import { settle } from '../../test_support/settle';

beforeAll(useEnglish);

interface Pending {
  request: GeneratePosterRequest;
  answer(value: Partial<PosterAnswer>): void;
  fail(reason: unknown): void;
}

let pending: Pending[];
let runningTasks: number;
let alerts: string[];
let commands: string[];
let fetchMock: ReturnType<typeof vi.fn>;

function shell() {
  return installFakeShell((command, args) => {
    commands.push(command);
    if (command === 'db_running_task_summary') return { total: runningTasks, byType: { poster: runningTasks } };
    if (command === 'generate_poster') {
      return new Promise((resolve, reject) => {
        pending.push({ request: (args as { request: GeneratePosterRequest }).request, answer: resolve, fail: reject });
      });
    }
    if (command === 'open_file') throw 'io_error: not a cached file';
    return null;
  });
}

beforeEach(() => {
  pending = [];
  runningTasks = 0;
  alerts = [];
  commands = [];
  fetchMock = vi.fn(async () => new Response('', { status: 404 }));
  vi.stubGlobal('fetch', fetchMock);
  vi.spyOn(window, 'alert').mockImplementation((message) => alerts.push(String(message)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useWorkflowStore.setState({ contentType: 'poster', currentStep: 2, posterAspectRatio: '3:4' });
});

afterEach(() => {
  cleanup();
  removeFakeShell();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const composer = () => screen.getByRole('textbox', { name: /Describe your poster idea/ });
const bubbles = () => Array.from(document.querySelectorAll('.poster-bubble .poster-text')).map((text) => text.textContent);
const fetchedUrls = () => fetchMock.mock.calls.map(([url]) => String(url));

async function type(text: string) {
  fireEvent.change(composer(), { target: { value: text } });
}

async function sendText(text: string) {
  await type(text);
  fireEvent.keyDown(composer(), { key: 'Enter' });
  await settle();
}

async function answer(value: Partial<PosterAnswer>, which = pending.length - 1) {
  pending[which].answer({ session_id: 'session-1', aspect_ratio: '3:4', image_prompt: null, poster_meta: {}, ...value });
  await settle();
}

// Two exchanges: bubbles 0 to 3, the second answer with the poster "b.png".
async function fourBubbles() {
  render(<PosterChat />);
  await sendText('夏日海报');
  await answer({ message: '方案一', image_url: 'https://img.example/a.png', image_prompt: 'summer a' });
  await sendText('换成蓝色');
  await answer({ message: '方案二', image_url: 'https://img.example/b.png', image_prompt: 'summer b' });
}

describe('PosterChat conversation', () => {
  it('the first message comes from step 1, and the answer shows its poster and its chips', async () => {
    shell();
    useWorkflowStore.setState({ inputContent: '冰淇淋促销', inputImages: ['https://ref.example/1.png'], posterSendPending: true });
    render(<PosterChat />);
    await settle();
    expect(useWorkflowStore.getState().posterSendPending).toBe(false);
    expect(pending.map((call) => [call.request.message, call.request.images, call.request.history])).toEqual([
      ['冰淇淋促销', ['https://ref.example/1.png'], []],
    ]);
    expect(screen.getByRole('status').textContent).toContain('Generating...');
    await answer({ message: '这是方案', image_url: 'https://img.example/a.png', poster_meta: { style: '极简', mood: 8 }, aspect_ratio: 'auto' });
    expect(screen.queryByRole('status')).toBeNull();
    expect((screen.getByAltText('Generated poster') as HTMLImageElement).src).toBe('https://img.example/a.png');
    expect(Array.from(document.querySelectorAll('.poster-chip')).map((chip) => chip.textContent)).toEqual(['极简', '8', 'Custom']);
    expect(bubbles()).toEqual(['冰淇淋促销', '这是方案']);
  });

  it('without an attachment the last poster is the reference; with one, only the attachment', async () => {
    shell();
    await fourBubbles();
    expect(pending[1].request.images).toEqual(['https://img.example/a.png']);
    expect(pending[1].request.history).toEqual([
      { role: 'user', content: '夏日海报' },
      { role: 'assistant', content: '方案一', imagePrompt: 'summer a' },
    ]);
    expect(document.querySelectorAll('.poster-thumbs')).toHaveLength(0);

    fireEvent.click(screen.getByRole('button', { name: 'Add link' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Enter file or page URL (http://...)' }), { target: { value: 'https://ref.example/cat.png' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect((composer() as HTMLTextAreaElement).value).toBe('@Image1 ');
    await sendText('@Image1 加一只猫');
    expect(pending[2].request.images).toEqual(['https://ref.example/cat.png']);
    expect(document.querySelectorAll('.poster-thumbs img')).toHaveLength(1);
  });

  it('a send while a request runs is ignored', async () => {
    shell();
    render(<PosterChat />);
    await sendText('第一张');
    fireEvent.keyDown(composer(), { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await settle();
    expect(pending).toHaveLength(1);
  });

  it('regenerating the second answer drops it and resends the question with the first exchange as history', async () => {
    shell();
    await fourBubbles();
    fireEvent.click(within(document.querySelectorAll('.poster-bubble')[3] as HTMLElement).getByRole('button', { name: 'Regenerate' }));
    await settle();
    expect(bubbles()).toEqual(['夏日海报', '方案一', '换成蓝色']);
    const request = pending[2].request;
    expect([request.message, request.images, request.sessionId]).toEqual(['换成蓝色', ['https://img.example/a.png'], 'session-1']);
    expect(request.history).toEqual([
      { role: 'user', content: '夏日海报' },
      { role: 'assistant', content: '方案一', imagePrompt: 'summer a' },
    ]);
    await answer({ message: '方案三', image_url: 'https://img.example/c.png' });
    expect(bubbles()).toEqual(['夏日海报', '方案一', '换成蓝色', '方案三']);
  });

  it('editing a message drops every later bubble and sends the trimmed text', async () => {
    shell();
    await fourBubbles();
    fireEvent.click(within(document.querySelectorAll('.poster-bubble')[2] as HTMLElement).getByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Edit' }), { target: { value: '  换成绿色  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send', hidden: false, description: '' }));
    await settle();
    expect(bubbles()).toEqual(['夏日海报', '方案一', '换成绿色']);
    expect([pending[2].request.message, pending[2].request.history?.length]).toEqual(['换成绿色', 2]);
  });

  it('uploads attach in the order picked, each with its mention; a failed one is skipped', async () => {
    let uploads = 0;
    installFakeShell((command) => {
      if (command !== 'upload_file') return null;
      uploads += 1;
      if (uploads === 2) throw 'io_error: disk full';
      return { url: 'unused', path: `/data/uploads/upload-${uploads}.png` };
    });
    render(<PosterChat />);
    await type('参考 ');
    const picked = ['a.png', 'b.png', 'c.png'].map((name) => new File(['png'], name, { type: 'image/png' }));
    fireEvent.change(screen.getByTestId('attachment-picker'), { target: { files: picked } });
    await settle();
    await settle();
    expect((composer() as HTMLTextAreaElement).value).toBe('参考 @Image1 @Image2 ');
    expect(console.error).toHaveBeenCalledWith('Upload failed:', expect.anything());
  });

  it('regenerate aborts a running request and its late answer is dropped', async () => {
    shell();
    await fourBubbles();
    await sendText('再来一张');
    fireEvent.click(within(document.querySelectorAll('.poster-bubble')[3] as HTMLElement).getByRole('button', { name: 'Regenerate' }));
    await settle();
    await answer({ message: '迟到的回答' }, 2);
    screen.getByRole('status');
    await answer({ message: '新的方案二' }, 3);
    expect(bubbles()).toEqual(['夏日海报', '方案一', '换成蓝色', '新的方案二']);
  });

  it('a cancel through the store clears the waiting bubble at once and drops the late answer', async () => {
    shell();
    render(<PosterChat />);
    await sendText('第一张');
    act(() => useWorkflowStore.getState().cancelActiveGeneration());
    expect(screen.queryByRole('status')).toBeNull();
    await answer({ message: '迟到的回答' });
    expect(bubbles()).toEqual(['第一张']);
    expect(useWorkflowStore.getState().generationCancels.size).toBe(0);
  });

  // Fault: the end of a request set the store's cancel to null unconditionally.
  it('the end of a request leaves another generation\'s cancel in the store', async () => {
    shell();
    render(<PosterChat />);
    await sendText('第一张');
    expect(useWorkflowStore.getState().generationCancels.size).toBe(1);
    const other = () => {};
    useWorkflowStore.getState().addGenerationCancel(other);
    await answer({ message: '方案' });
    expect([...useWorkflowStore.getState().generationCancels]).toEqual([other]);
  });

  it('a full task list refuses with a bubble, even for an empty composer, and the refusal joins the history', async () => {
    shell();
    runningTasks = 3;
    render(<PosterChat />);
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await settle();
    const refusal = '当前已有 3 个任务正在生成，请等待任意一个完成后再开始新的创作。';
    expect(bubbles()).toEqual([refusal]);
    expect(commands).not.toContain('generate_poster');
    // The refusal stays, and travels as an assistant turn without an image prompt.
    runningTasks = 0;
    await sendText('海报');
    expect(pending[0].request.history).toEqual([{ role: 'assistant', content: refusal }]);
  });

  it('a failed answer shows its message, and the debug log button inside the shell', async () => {
    shell();
    render(<PosterChat />);
    await sendText('第一张');
    pending[0].fail('tool_failed: upstream said no');
    await settle();
    expect(bubbles()).toEqual(['第一张', 'upstream said no']);
    fireEvent.click(screen.getByRole('button', { name: 'Open debug log' }));
    await settle();
    expect(commands).toContain('open_debug_log');
  });

  it('outside the shell a failure has no debug log button', async () => {
    render(<PosterChat />);
    await sendText('第一张');
    expect(fetchMock).toHaveBeenCalledWith('/api/poster/chat', expect.objectContaining({ method: 'POST' }));
    expect(bubbles()[1]).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Open debug log' })).toBeNull();
  });

  it('a stored "auto" highlights Custom and is sent as "custom"', async () => {
    shell();
    useWorkflowStore.setState({ posterAspectRatio: 'auto' });
    render(<PosterChat />);
    screen.getByRole('button', { name: 'Custom', pressed: true });
    await sendText('海报');
    expect(pending[0].request.aspectRatio).toBe('custom');
    expect((screen.getByRole('button', { name: '9:16' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    { label: 'null', meta: null, chips: [] },
    { label: 'an array', meta: ['x'], chips: [] },
    { label: 'a text', meta: 'flat', chips: [] },
    { label: 'an object with an object and a boolean', meta: { style: { nested: 1 }, mood: true }, chips: ['1:1 Square'] },
    { label: 'an object with markup', meta: { style: '<img src=x onerror=alert(1)>' }, chips: ['<img src=x onerror=alert(1)>', '1:1 Square'] },
  ])('a poster_meta of $label shows chips only for its texts and numbers', async ({ meta, chips }) => {
    shell();
    render(<PosterChat />);
    await sendText('海报');
    await answer({ message: '方案', poster_meta: meta, aspect_ratio: '1:1' });
    expect(bubbles()).toEqual(['海报', '方案']);
    expect(Array.from(document.querySelectorAll('.poster-chip')).map((chip) => chip.textContent)).toEqual(chips);
    expect(document.querySelector('.poster-chat img[src="x"]')).toBeNull();
  });

  it.each([
    {
      label: 'New Chat',
      replace: async () => {
        fireEvent.click(screen.getByRole('button', { name: 'New Chat' }));
        await sendText('重来');
        await answer({ message: '方案甲', image_url: 'https://img.example/c.png' });
      },
      kept: ['重来', '方案甲'],
    },
    {
      label: 'a regeneration of an earlier answer',
      replace: async () => {
        fireEvent.click(within(document.querySelectorAll('.poster-bubble')[1] as HTMLElement).getByRole('button', { name: 'Regenerate' }));
        await settle();
        await answer({ message: '方案一之二', image_url: 'https://img.example/c.png' });
      },
      kept: ['夏日海报', '方案一之二'],
    },
  ])('an edit left open ends with its bubble after $label', async ({ replace, kept }) => {
    shell();
    await fourBubbles();
    fireEvent.click(within(document.querySelectorAll('.poster-bubble')[2] as HTMLElement).getByRole('button', { name: 'Edit' }));
    await replace();
    await sendText('新的想法');
    expect(screen.queryByRole('textbox', { name: 'Edit' })).toBeNull();
    expect(bubbles()).toEqual([...kept, '新的想法']);
    expect(pending.at(-1)!.request.message).toBe('新的想法');
  });

  it('New Chat empties the conversation and drops a running answer', async () => {
    shell();
    render(<PosterChat />);
    await sendText('第一张');
    fireEvent.click(screen.getByRole('button', { name: 'New Chat' }));
    await answer({ message: '迟到的回答' });
    screen.getByText('AI Poster Studio');
    expect(bubbles()).toEqual([]);
    await sendText('第二张');
    expect(pending[1].request.sessionId).not.toBe(pending[0].request.sessionId);
  });
});

describe('PosterChat in a reopened creation', () => {
  it('shows the saved idea and last poster without a request, and goes on from that poster', async () => {
    shell();
    useWorkflowStore.setState({ inputContent: '冰淇淋促销', posterSendPending: true });
    render(<PosterChat />);
    await settle();
    await answer({ message: '这是方案', image_url: 'https://img.example/a.png', image_prompt: 'ice cream', poster_meta: { style: '极简' } });
    const saved = useWorkflowStore.getState().finalContent;
    cleanup();

    useWorkflowStore.getState().restoreWorkflow({ contentType: 'poster', currentStep: 2, inputContent: '冰淇淋促销', finalContent: saved });
    render(<PosterChat />);
    await settle();
    expect(pending).toHaveLength(1);
    expect(bubbles()).toEqual(['冰淇淋促销', '这是方案']);
    expect((screen.getByAltText('Generated poster') as HTMLImageElement).src).toBe('https://img.example/a.png');
    expect(Array.from(document.querySelectorAll('.poster-chip')).map((chip) => chip.textContent)).toEqual(['极简', '3:4 XHS']);
    expect((composer() as HTMLTextAreaElement).value).toBe('');

    await sendText('换成蓝色');
    expect(pending[1].request.images).toEqual(['https://img.example/a.png']);
    expect(pending[1].request.history).toEqual([
      { role: 'user', content: '冰淇淋促销' },
      { role: 'assistant', content: '这是方案', imagePrompt: 'ice cream' },
    ]);
  });

  it.each([
    { label: 'no poster', finalContent: null },
    { label: 'a damaged poster entry', finalContent: { posterTurn: { idea: 7, answer: 'x' } } },
  ])('with $label it puts the idea into the composer and sends nothing', async ({ finalContent }) => {
    shell();
    useWorkflowStore.getState().restoreWorkflow({ contentType: 'poster', currentStep: 2, inputContent: '冰淇淋促销', finalContent });
    render(<PosterChat />);
    await settle();
    expect(commands).not.toContain('generate_poster');
    expect(bubbles()).toEqual([]);
    expect((composer() as HTMLTextAreaElement).value).toBe('冰淇淋促销');
  });
});

describe('PosterChat saving', () => {
  beforeEach(() => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000123);
    URL.createObjectURL = vi.fn(() => 'blob:poster');
    URL.revokeObjectURL = vi.fn();
  });

  async function posterWith(imageUrl: string) {
    render(<PosterChat />);
    await sendText('海报');
    await answer({ message: '方案', image_url: imageUrl });
  }

  function clickedLinks() {
    const links: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      links.push({ href: this.getAttribute('href') ?? '', download: this.download });
    });
    return links;
  }

  it('inside the shell a data-URL poster is saved as "poster-<ms>.png" without a request, then shows Saved', async () => {
    shell();
    const links = clickedLinks();
    await posterWith('data:image/png;base64,iVBORw0KGgo=');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(links).toEqual([{ href: 'blob:poster', download: 'poster-1700000000123.png' }]);
    expect(fetchedUrls().filter((url) => !url.startsWith('/api/model-options'))).toEqual([]);
    screen.getByRole('button', { name: 'Saved!' });
  });

  // Fault: inside the shell a remote poster went to the web backend's
  // download path, which nothing answers, while the button said "Saved!".
  it('inside the shell a remote poster goes to the bridge: open_file declines it and a new window gets it', async () => {
    shell();
    const links = clickedLinks();
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null);
    await posterWith('https://img.example/a.png');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(commands).toContain('open_file');
    expect(links).toEqual([]);
    expect(opened).toHaveBeenCalledWith('https://img.example/a.png', '_blank', 'noopener,noreferrer');
    screen.getByRole('button', { name: 'Saved!' });
  });

  // Fault: the saved mark's timer outlived the screen and set its state
  // after the page (in tests: the whole document) was gone.
  it('leaving the screen while the saved mark shows leaves no timer behind', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      shell();
      vi.spyOn(window, 'open').mockImplementation(() => null);
      await posterWith('https://img.example/a.png');
      fireEvent.click(screen.getByRole('button', { name: 'Save' }));
      await settle();
      screen.getByRole('button', { name: 'Saved!' });
      cleanup();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a save that fails shows its message and never the saved mark', async () => {
    shell();
    await posterWith('data:image/png;base64,%%%not base64');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(alerts).toHaveLength(1);
    expect(screen.queryByRole('button', { name: 'Saved!' })).toBeNull();
  });

  it('outside the shell a data-URL poster is saved as "poster-<ms>.png" without a request', async () => {
    const links = clickedLinks();
    render(<PosterChat />);
    fetchMock.mockImplementation(async (url: string) =>
      url === '/api/poster/chat'
        ? Response.json({ message: '方案', image_url: 'data:image/png;base64,iVBORw0KGgo=', session_id: 's' })
        : new Response('', { status: 404 }),
    );
    await sendText('海报');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(links).toEqual([{ href: 'blob:poster', download: 'poster-1700000000123.png' }]);
    expect(fetchedUrls().filter((url) => url !== '/api/poster/chat' && !url.startsWith('/api/model-options'))).toEqual([]);
    screen.getByRole('button', { name: 'Saved!' });
  });

  it('outside the shell a remote poster is fetched through the download path', async () => {
    const links = clickedLinks();
    render(<PosterChat />);
    fetchMock.mockImplementation(async (url: string) =>
      url === '/api/poster/chat'
        ? Response.json({ message: '方案', image_url: 'https://img.example/a b.png', session_id: 's' })
        : new Response('', { status: 404 }),
    );
    await sendText('海报');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(links).toEqual([
      { href: '/api/generate/download?url=https%3A%2F%2Fimg.example%2Fa%20b.png&filename=poster-1700000000123.png', download: 'poster-1700000000123.png' },
    ]);
  });
});
