import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { NativeVideoTask, ParsedVideo } from '../../shared/bridge/commands/video';
import { emptyTrendCookies, TREND_COOKIES_KEY } from '../../shared/cookies/platform_cookies';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { POLL_INTERVAL_MS, POLL_ROUNDS } from '../video_task_poll';
import { VideoToolScreen } from './VideoToolScreen';
import { settle } from '../../test_support/settle';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  removeFakeShell();
  localStorage.clear();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const LINK = 'https://www.bilibili.com/video/BV1xx';

function parsed(fields: Partial<ParsedVideo> = {}): ParsedVideo {
  return {
    ok: true,
    id: 'BV1xx',
    title: 'A <b>clip</b>',
    uploader: 'Uploader',
    duration: 125.7,
    thumbnail: '/data/uploads/video-thumb-1.jpg',
    webpageUrl: LINK,
    description: 'What the clip shows',
    copywriting: 'Spoken words',
    subtitles: [
      { start: 0, end: 1, text: 'line one' },
      { start: 1, end: 2, text: '' },
      { start: 2, end: 3, text: 'line two' },
    ],
    cookieReceived: false,
    formats: [
      { formatId: '137', ext: 'mp4', resolution: '1920x1080', filesize: 5 * 1_048_576, vcodec: 'avc1', acodec: 'none' },
      { formatId: '248', ext: 'webm', resolution: '1920x1080', filesize: null, vcodec: 'vp9', acodec: 'none' },
      { formatId: '140', ext: 'm4a', resolution: 'audio only', filesize: null, vcodec: 'none', acodec: 'mp4a' },
      { formatId: '18', ext: 'mp4', resolution: '640x360', filesize: null, vcodec: 'avc1', acodec: 'mp4a' },
    ],
    ...fields,
  };
}

function task(fields: Partial<NativeVideoTask> = {}): NativeVideoTask {
  return {
    id: 'local-1',
    url: LINK,
    status: 'completed',
    title: 'clip.mp4',
    filename: 'clip.mp4',
    downloadUrl: '/data/video-tools/clip.mp4',
    downloadDir: '/data/video-tools',
    error: null,
    progress: 1,
    createdAt: '1',
    updatedAt: '1',
    ...fields,
  };
}

type Handler = (args: Record<string, unknown>) => unknown;

function shell(handlers: Record<string, Handler>) {
  return installFakeShell((command, args) => {
    const handler = handlers[command];
    if (!handler) throw `unexpected command ${command}`;
    return handler(args ?? {});
  });
}

function paste(text: string) {
  fireEvent.change(screen.getByRole('textbox', { name: 'Video Parser' }), { target: { value: text } });
}

async function parse(text = `看看这个 ${LINK} ，`) {
  paste(text);
  fireEvent.click(screen.getByRole('button', { name: 'Parse' }));
  await settle();
}

const downloadButton = () => screen.queryByRole('button', { name: 'Download locally' });
const openButton = () => screen.queryByRole('button', { name: 'Open local file' });

describe('VideoToolScreen, parse and download in the shell', () => {
  it('parses the link found in the share text and shows the video as text', async () => {
    localStorage.setItem(TREND_COOKIES_KEY, JSON.stringify({ ...emptyTrendCookies(), bilibili: 'SESSDATA=s', douyin: 'd=1' }));
    const invoke = shell({ parse_video: () => parsed() });
    render(<VideoToolScreen />);
    screen.getByText('No matching saved cookie found. Public videos may still work.');
    paste(`【标题】 ${LINK} 复制打开`);
    screen.getByText(`A matching saved cookie will be used for this platform. · ${LINK}`);
    fireEvent.click(screen.getByRole('button', { name: 'Parse' }));
    await settle();

    expect(invoke).toHaveBeenCalledWith('parse_video', { url: LINK, cookie: 'SESSDATA=s' });
    const card = screen.getByRole('article');
    within(card).getByRole('heading', { name: 'A <b>clip</b>' });
    expect(card.querySelector('b')).toBeNull();
    within(card).getByText('Uploader · 2:05');
    within(card).getByText('What the clip shows');
    within(card).getByText('Spoken words');
    expect(within(card).getByText('Subtitles').nextElementSibling?.textContent).toBe('line one\nline two');
    expect(card.querySelector('img')?.getAttribute('src')).toBe(`asset://localhost/${encodeURIComponent('/data/uploads/video-thumb-1.jpg')}`);
    const options = within(card).getAllByRole('option') as HTMLOptionElement[];
    expect(options.map((option) => [option.value, option.textContent])).toEqual([
      ['bestvideo+bestaudio/best', 'Best quality'],
      ['18', '640x360 · mp4'],
      ['137+bestaudio/best', '1920x1080 · mp4 · 5.0 MB'],
    ]);
    // No send buttons without a hand-off.
    expect(screen.queryByRole('button', { name: 'Send to Video' })).toBeNull();
  });

  it.each([
    ['a javascript: address', 'javascript:alert(1)'],
    ['a file: address', 'file:///etc/passwd'],
    ['no thumbnail', null],
  ])('shows the placeholder for %s', async (_label, thumbnail) => {
    // Outside the shell the bridge passes the thumbnail on unconverted.
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify(parsed({ thumbnail })), { status: 200 })));
    render(<VideoToolScreen />);
    await parse();
    expect(screen.getByRole('article').querySelector('img')).toBeNull();
    screen.getByTestId('thumbnail-placeholder');
  });

  it('downloads the chosen format, then opens the file; parsing again brings the download back', async () => {
    const invoke = shell({
      parse_video: () => parsed(),
      download_video: () => ({ ok: true, task: task() }),
      open_file: () => null,
    });
    render(<VideoToolScreen />);
    await parse();
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '137+bestaudio/best' } });
    fireEvent.click(downloadButton()!);
    await settle();
    expect(invoke).toHaveBeenCalledWith('download_video', { url: LINK, cookie: '', format: '137+bestaudio/best' });
    screen.getByText('Task: completed · Saved to: /data/video-tools');
    expect(downloadButton()).toBeNull();

    fireEvent.click(openButton()!);
    await settle();
    expect(invoke).toHaveBeenCalledWith('open_file', { path: '/data/video-tools/clip.mp4' });
    expect(invoke.mock.calls.filter(([command]) => command === 'download_video')).toHaveLength(1);

    await parse();
    expect(screen.queryByText(/^Task: /)).toBeNull();
    expect(downloadButton()).toBeTruthy();
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('bestvideo+bestaudio/best');
  });

  it('shows a failed open with its own text', async () => {
    shell({
      parse_video: () => parsed(),
      download_video: () => ({ ok: true, task: task() }),
      open_file: () => {
        throw 'io_error:gone';
      },
    });
    render(<VideoToolScreen />);
    await parse();
    fireEvent.click(downloadButton()!);
    await settle();
    fireEvent.click(openButton()!);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('本地文件打开失败');
  });

  it('a failed parse clears the card and shows the message with the platform hint', async () => {
    let fail = false;
    shell({
      parse_video: () => {
        if (fail) throw 'tool_failed:ERROR: HTTP Error 412: Precondition Failed';
        return parsed();
      },
    });
    render(<VideoToolScreen />);
    await parse();
    screen.getByRole('article');
    fail = true;
    await parse();
    expect(screen.queryByRole('article')).toBeNull();
    expect(screen.getByRole('alert').textContent).toMatch(/^ERROR: HTTP Error 412: Precondition Failed\n\nB站触发了风控校验。/);
  });

  it('a failed download keeps the card and the last task', async () => {
    shell({
      parse_video: () => parsed(),
      download_video: () => {
        throw 'tool_failed:ERROR: Requested format is not available';
      },
    });
    render(<VideoToolScreen />);
    await parse();
    fireEvent.click(downloadButton()!);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('ERROR: Requested format is not available');
    screen.getByRole('article');
    expect(downloadButton()).toBeTruthy();
  });

  it('a share text without a link fails before any command', async () => {
    const invoke = shell({});
    render(<VideoToolScreen />);
    await parse('只有文字，没有链接');
    expect(screen.getByRole('alert').textContent).toBe('没有识别到可解析的视频链接');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('a download that ends after the video was parsed again does not show its task', async () => {
    const slow = deferred<unknown>();
    shell({ parse_video: () => parsed(), download_video: () => slow.promise });
    render(<VideoToolScreen />);
    await parse();
    fireEvent.click(downloadButton()!);
    await parse();
    slow.resolve({ ok: true, task: task() });
    await settle();
    expect(screen.queryByText(/^Task: /)).toBeNull();
    expect(openButton()).toBeNull();
  });

  it('downloads and hands off the video it parsed, not a link typed since', async () => {
    const other = 'https://www.douyin.com/video/7000';
    const invoke = shell({ parse_video: () => parsed({ webpageUrl: '' }), download_video: () => ({ ok: true, task: task() }) });
    const onUseVideo = vi.fn();
    render(<VideoToolScreen onUseVideo={onUseVideo} />);
    await parse();
    paste(other);
    fireEvent.click(downloadButton()!);
    await settle();
    expect(invoke).toHaveBeenCalledWith('download_video', { url: LINK, cookie: '', format: 'bestvideo+bestaudio/best' });
    fireEvent.click(screen.getByRole('button', { name: 'Send to Video' }));
    expect(onUseVideo).toHaveBeenLastCalledWith(expect.objectContaining({ sourceUrl: LINK, downloadedUrl: '/data/video-tools/clip.mp4' }));
  });

  it('sends the parsed video, with the downloaded file, to a new creation', async () => {
    shell({ parse_video: () => parsed({ webpageUrl: '' }), download_video: () => ({ ok: true, task: task() }) });
    const onUseVideo = vi.fn();
    render(<VideoToolScreen onUseVideo={onUseVideo} />);
    await parse();
    fireEvent.click(screen.getByRole('button', { name: 'Send to Short Drama' }));
    expect(onUseVideo).toHaveBeenLastCalledWith({ video: expect.objectContaining({ id: 'BV1xx' }), sourceUrl: LINK, targetType: 'short_drama' });
    fireEvent.click(downloadButton()!);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Send to Video' }));
    expect(onUseVideo).toHaveBeenLastCalledWith(
      expect.objectContaining({ sourceUrl: LINK, downloadedUrl: '/data/video-tools/clip.mp4', targetType: 'content_video' }),
    );
  });
});

describe('VideoToolScreen, downloads of the web backend', () => {
  // The web backend: parse, start a download, then answers of the task polls.
  function backend(taskAnswers: Array<Record<string, unknown>>) {
    const polls: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (target: string) => {
        if (target === '/api/tools/video/parse') return new Response(JSON.stringify(parsed()));
        if (target === '/api/tools/video/download') return new Response(JSON.stringify({ ok: true, task: { id: 'web-1', status: 'running' } }));
        polls.push(target);
        return new Response(JSON.stringify(taskAnswers.shift() ?? { id: 'web-1', status: 'running' }));
      }),
    );
    return polls;
  }

  async function advance(ms: number) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  }

  it('polls a running task every two seconds until it completes', async () => {
    const polls = backend([
      { id: 'web-1', status: 'running' },
      { id: 'web-1', status: 'completed', download_url: 'https://files.example.org/clip.mp4' },
    ]);
    render(<VideoToolScreen />);
    await parse();
    vi.useFakeTimers();
    fireEvent.click(downloadButton()!);
    await advance(0);
    screen.getByText('Task: running');
    expect(polls).toEqual([]);
    await advance(POLL_INTERVAL_MS);
    expect(polls).toEqual(['/api/tools/video/tasks/web-1']);
    await advance(POLL_INTERVAL_MS);
    expect(polls).toHaveLength(2);
    screen.getByText('Task: completed');
    const open = vi.fn();
    vi.stubGlobal('open', open);
    fireEvent.click(openButton()!);
    expect(open).toHaveBeenCalledWith('https://files.example.org/clip.mp4', '_blank', 'noopener,noreferrer');
    await advance(POLL_INTERVAL_MS * 3);
    expect(polls).toHaveLength(2);
  });

  it('a failed task shows its error; a task that never ends times out', async () => {
    backend([{ id: 'web-1', status: 'failed', error: 'disk full' }]);
    render(<VideoToolScreen />);
    await parse();
    vi.useFakeTimers();
    fireEvent.click(downloadButton()!);
    await advance(POLL_INTERVAL_MS);
    expect(screen.getByRole('alert').textContent).toBe('disk full');
    screen.getByText('Task: failed · disk full');

    fireEvent.click(downloadButton()!);
    await advance(POLL_INTERVAL_MS * (POLL_ROUNDS - 1));
    expect(screen.queryByRole('alert')).toBeNull();
    await advance(POLL_INTERVAL_MS);
    expect(screen.getByRole('alert').textContent).toBe('Video download timed out');
  });
});

describe('VideoToolScreen, the cookie panel', () => {
  function openPanel() {
    fireEvent.click(screen.getByRole('button', { name: 'Private source cookies' }));
    return screen.getByRole('dialog');
  }

  function pasteInto(field: HTMLElement, text: string) {
    const event = fireEvent.paste(field, { clipboardData: { getData: () => text } });
    // A paste the panel does not take over goes in as usual.
    if (event) fireEvent.change(field, { target: { value: text } });
  }

  it('turns a pasted export into header text, saves the record and counts the cookies', async () => {
    shell({ parse_video: () => parsed() });
    render(<VideoToolScreen />);
    expect(screen.queryByText('1')).toBeNull();
    const panel = openPanel();
    pasteInto(within(panel).getByRole('textbox', { name: 'Bilibili' }), JSON.stringify([{ name: 'SESSDATA', value: 's', domain: '.bilibili.com' }]));
    pasteInto(within(panel).getByRole('textbox', { name: 'YouTube' }), 'PREF=f6; SID=abc');
    expect((within(panel).getByRole('textbox', { name: 'Bilibili' }) as HTMLTextAreaElement).value).toBe('SESSDATA=s');
    expect((within(panel).getByRole('textbox', { name: 'YouTube' }) as HTMLTextAreaElement).value).toBe('PREF=f6; SID=abc');
    within(panel).getByText('Stored in this browser only.');
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    within(panel).getByText('Saved locally.');
    expect(JSON.parse(localStorage.getItem(TREND_COOKIES_KEY)!)).toEqual({ ...emptyTrendCookies(), bilibili: 'SESSDATA=s', youtube: 'PREF=f6; SID=abc' });
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('2');

    fireEvent.change(within(panel).getByRole('textbox', { name: 'Weibo' }), { target: { value: 'SUB=1' } });
    within(panel).getByText('Stored in this browser only.');
    fireEvent.mouseDown(panel.parentElement!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('clears the record and the fields', () => {
    localStorage.setItem(TREND_COOKIES_KEY, JSON.stringify({ douyin: 'd=1' }));
    render(<VideoToolScreen />);
    const panel = openPanel();
    expect((within(panel).getByRole('textbox', { name: 'Douyin' }) as HTMLTextAreaElement).value).toBe('d=1');
    fireEvent.click(within(panel).getByRole('button', { name: 'Clear' }));
    expect(localStorage.getItem(TREND_COOKIES_KEY)).toBeNull();
    expect((within(panel).getByRole('textbox', { name: 'Douyin' }) as HTMLTextAreaElement).value).toBe('');
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('');
  });

  it('reads an unreadable stored record as no cookies and removes it, like the trends screen', () => {
    localStorage.setItem(TREND_COOKIES_KEY, '{broken');
    render(<VideoToolScreen />);
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('');
    expect(localStorage.getItem(TREND_COOKIES_KEY)).toBeNull();
  });

  // The field's own cases (paste, file, drop) are CookieField's table.
  it('shows the error of a cookie file that cannot be read', async () => {
    render(<VideoToolScreen />);
    const panel = openPanel();
    const broken = new File([''], 'broken.txt');
    broken.text = () => Promise.reject(new Error('cannot read'));
    fireEvent.change(within(panel).getByLabelText('Weibo Import file'), { target: { files: [broken] } });
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('cannot read');
  });
});
