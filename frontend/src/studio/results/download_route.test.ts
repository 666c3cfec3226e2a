// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { downloadAll, downloadItem } from './downloads';

afterEach(() => {
  removeFakeShell();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// What the page handed on: files to open_file, addresses to new windows, and
// files saved through download links (by name).
function watchHandOvers(openFile: (path: string) => unknown) {
  const invoke = installFakeShell((command, args) => (command === 'open_file' ? openFile(String(args?.path)) : null));
  const opened = vi.spyOn(window, 'open').mockImplementation(() => null);
  const linked: string[] = [];
  URL.createObjectURL = vi.fn(() => 'blob:x');
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    linked.push(this.download);
  });
  const alerts: string[] = [];
  vi.spyOn(window, 'alert').mockImplementation((message) => alerts.push(String(message)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const files = () => invoke.mock.calls.filter(([command]) => command === 'open_file').map(([, args]) => args?.path);
  const windows = () => opened.mock.calls.map(([url]) => url);
  return { files, windows, linked, alerts };
}

describe('downloads inside the shell', () => {
  it('"一键下载" opens each cached file with the system, hands a web address to a new window and saves the copy through a link', async () => {
    const seen = watchHandOvers((path) => path.startsWith('/cache/'));
    await downloadAll('image', {
      assets: [
        { url: '/cache/p1.png', filename: 'P1_封面.png' },
        { url: 'asset://localhost/%2Fcache%2Fp2.png', filename: 'P2_内容.png' },
        { url: 'https://cdn.test/p3.png', filename: 'P3_内容.png' },
      ],
      textFiles: [{ filename: '秋日.md', content: '标题：秋日' }],
    });
    expect(seen.files()).toEqual(['/cache/p1.png', '/cache/p2.png', 'https://cdn.test/p3.png']);
    expect(seen.windows()).toEqual(['https://cdn.test/p3.png']);
    expect(seen.linked).toEqual(['秋日.md']);
    expect(seen.alerts).toEqual([]);
  });

  it('stops at the first file that cannot be handed over and says so', async () => {
    const seen = watchHandOvers((path) => {
      if (path === '/cache/gone.png') throw 'io_error:No such file or directory';
      return true;
    });
    vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 404 })));
    await downloadAll('image', {
      assets: [
        { url: '/cache/p1.png', filename: 'P1.png' },
        { url: '/cache/gone.png', filename: 'P2.png' },
        { url: '/cache/p3.png', filename: 'P3.png' },
      ],
      textFiles: [{ filename: '秋日.md', content: '标题：秋日' }],
    });
    expect(seen.files()).toEqual(['/cache/p1.png', '/cache/gone.png']);
    expect(seen.linked).toEqual([]);
    expect(seen.alerts).toEqual(['一键下载失败，请稍后重试']);
  });

  it('an item opens with the system under its own path', async () => {
    const seen = watchHandOvers(() => true);
    await downloadItem('asset://localhost/%2Fcache%2Fclip.mp4', '整条视频.mp4');
    expect(seen.files()).toEqual(['/cache/clip.mp4']);
    expect(seen.windows()).toEqual([]);
    expect(seen.linked).toEqual([]);
  });
});
