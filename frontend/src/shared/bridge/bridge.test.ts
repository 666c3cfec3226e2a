// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { invokeIfDesktop, invokeLocalOnly, invokeLocalRequired, NOT_IN_DESKTOP_TEXT } from './command_calls';
import { desktopBridge } from './desktop_bridge';
import { toWebviewSrc, withWebviewUrl } from './file_sources';
import { apiFetch, getDeviceId } from './request_helpers';
import { normalizeVideoTask } from './video_tasks';

const failure = 'tool_failed:{"error":{"message":"quota"}}';
const imageRequest = { request: { accessKey: 'k', deviceId: 'd', prompt: 'p' } };

afterEach(() => {
  removeFakeShell();
  localStorage.clear();
});

describe('the three ways of calling a command', () => {
  it('outside the shell: null, the not-in-client error, not available', async () => {
    await expect(invokeLocalOnly('get_device_id')).resolves.toBeNull();
    await expect(invokeLocalRequired('generate_image_asset', imageRequest)).rejects.toThrow(NOT_IN_DESKTOP_TEXT);
    await expect(invokeIfDesktop('parse_video', { url: 'x' })).resolves.toEqual({ available: false });
  });

  it('inside the shell a rejection is swallowed by the local-only call and passed on by the others', async () => {
    const invoke = installFakeShell(() => {
      throw failure;
    });
    await expect(invokeLocalOnly('open_file', { path: '/x' })).resolves.toBeNull();
    await expect(invokeLocalRequired('generate_image_asset', imageRequest)).rejects.toThrow(failure);
    await expect(invokeIfDesktop('parse_video', { url: 'x' })).rejects.toThrow(failure);
    expect(invoke).toHaveBeenCalledTimes(3);
  });

  it('replaces a lone surrogate so that the native reader does not refuse the call', async () => {
    const invoke = installFakeShell(() => ({}));
    // Keys beside the record's own reach the native side too.
    const request = { id: 'a', title: 'cut \ud83d', pair: '😀', low: '\ude00x' } as { id: string; title: string };
    await invokeLocalOnly('db_rename_history', { request });
    expect(invoke).toHaveBeenCalledWith('db_rename_history', {
      request: { id: 'a', title: 'cut \ufffd', pair: '😀', low: '\ufffdx' },
    });
  });

  it('leaves undefined arguments out of the JSON', async () => {
    const invoke = installFakeShell(() => ({ title: 't' }));
    await invokeIfDesktop('parse_video', { url: 'https://v.example/1', cookie: undefined });
    expect(invoke).toHaveBeenCalledWith('parse_video', { url: 'https://v.example/1' });
  });
});

describe('file sources', () => {
  it.each([
    { label: 'null', value: null, inShell: true, want: '' },
    { label: 'empty', value: '', inShell: true, want: '' },
    { label: 'web URL in capitals', value: 'HTTPS://X.EXAMPLE/a.png', inShell: true, want: 'HTTPS://X.EXAMPLE/a.png' },
    { label: 'data URL', value: 'data:image/png;base64,AA', inShell: true, want: 'data:image/png;base64,AA' },
    { label: 'asset URL', value: 'asset://localhost/%2Fa', inShell: true, want: 'asset://localhost/%2Fa' },
    { label: 'local path in the shell', value: '/data/up loads/a.png', inShell: true, want: 'asset://localhost/%2Fdata%2Fup%20loads%2Fa.png' },
    { label: 'local path in a browser', value: '/data/a.png', inShell: false, want: '/data/a.png' },
  ])('toWebviewSrc: $label', ({ value, inShell, want }) => {
    if (inShell) installFakeShell(() => null);
    expect(toWebviewSrc(value)).toBe(want);
  });

  it('withWebviewUrl converts a path inside the shell and keeps url, else path, outside', () => {
    expect(withWebviewUrl({ path: '/p' }).url).toBe('/p');
    expect(withWebviewUrl({ path: '/p', url: 'file:///p' }).url).toBe('file:///p');
    expect(withWebviewUrl({}).url).toBe('');
    installFakeShell(() => null);
    expect(withWebviewUrl({ path: '/p', url: 'file:///p' }).url).toBe('asset://localhost/%2Fp');
  });
});

describe('request helpers', () => {
  it.each([
    { input: 'api/tools', want: '/api/tools' },
    { input: '/api/tools', want: '/api/tools' },
    { input: 'https://x.example/a', want: 'https://x.example/a' },
  ])('apiFetch requests $want for $input', async ({ input, want }) => {
    const fetchMock = vi.fn(async () => new Response('{}'));
    vi.stubGlobal('fetch', fetchMock);
    await apiFetch(input);
    expect(fetchMock).toHaveBeenCalledWith(want, undefined);
  });

  it('normalizeVideoTask accepts the snake_case form and null', () => {
    expect(normalizeVideoTask({ download_url: '/v.mp4' })).toEqual({ id: '', status: 'completed', downloadUrl: '/v.mp4' });
    expect(normalizeVideoTask(null)).toBeNull();
  });

  it('getDeviceId in a browser trims a stored id and keeps a fresh one stable', async () => {
    localStorage.setItem('app_device_id', '  abc  ');
    await expect(getDeviceId()).resolves.toBe('abc');
    expect(localStorage.getItem('app_device_id')).toBe('  abc  ');
    localStorage.clear();
    const first = await getDeviceId();
    expect(first).not.toBe('');
    await expect(getDeviceId()).resolves.toBe(first);
  });

  it('getDeviceId stores the native answer and offers the stored one as preferred', async () => {
    localStorage.setItem('app_device_id', 'old');
    const invoke = installFakeShell(() => ' ts-desktop-0123 ');
    await expect(getDeviceId()).resolves.toBe('ts-desktop-0123');
    expect(invoke).toHaveBeenCalledWith('get_device_id', { preferred: 'old' });
    expect(localStorage.getItem('app_device_id')).toBe('ts-desktop-0123');
  });
});

describe('file operations', () => {
  it('downloadFile inside the shell opens a local path and an asset URL with the system, by their path', async () => {
    const invoke = installFakeShell(() => true);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click');
    const open = vi.spyOn(window, 'open');
    await desktopBridge.downloadFile('/data/a b.png', 'a.png');
    await desktopBridge.downloadFile('asset://localhost/%2Fdata%2Fa%20b.png');
    expect(invoke.mock.calls).toEqual([
      ['open_file', { path: '/data/a b.png' }],
      ['open_file', { path: '/data/a b.png' }],
    ]);
    expect(click).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
  });

  it('downloadFile inside the shell hands a web address that open_file declines to a new window', async () => {
    const invoke = installFakeShell(() => false);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const fetched = vi.fn();
    vi.stubGlobal('fetch', fetched);
    await desktopBridge.downloadFile('https://x.example/p.png', 'p.png');
    expect(invoke).toHaveBeenCalledWith('open_file', { path: 'https://x.example/p.png' });
    expect(open).toHaveBeenCalledWith('https://x.example/p.png', '_blank', 'noopener,noreferrer');
    expect(fetched).not.toHaveBeenCalled();
  });

  it('downloadFile in a browser opens web URLs and saves relative paths under the given name', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    vi.stubGlobal('fetch', vi.fn(async () => new Response('bytes')));
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    await desktopBridge.downloadFile('https://x.example/v.mp4');
    await desktopBridge.downloadFile('files/a.txt');
    expect(open).toHaveBeenCalledWith('https://x.example/v.mp4', '_blank', 'noopener,noreferrer');
    expect(names).toEqual(['download']);
  });

  // Regression: inside the shell the fallback fetch got the page's document
  // with status 200, and that HTML was saved under the user's file name.
  it.each([
    { label: "the shell's empty not-found answer", answer: () => new Response(null, { status: 404 }) },
    {
      label: "a host's page document",
      answer: () => new Response('<!doctype html><div id="root"></div>', { headers: { 'Content-Type': 'text/html; charset=utf-8' } }),
    },
  ])('downloadFile whose fallback gets $label rejects and saves nothing', async ({ answer }) => {
    installFakeShell(() => false);
    vi.stubGlobal('fetch', vi.fn(async () => answer()));
    URL.createObjectURL = vi.fn(() => 'blob:x');
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    await expect(desktopBridge.downloadFile('files/a.mp4', 'a.mp4')).rejects.toThrow('Failed to download file');
    expect(URL.createObjectURL).not.toHaveBeenCalled();
    expect(click).not.toHaveBeenCalled();
  });

  it('mergeVideos of an empty list calls nothing; outside the shell it answers null', async () => {
    const invoke = installFakeShell(() => ({ path: '/m.mp4' }));
    await expect(desktopBridge.mergeVideos([])).resolves.toBeNull();
    expect(invoke).not.toHaveBeenCalled();
    await expect(desktopBridge.mergeVideos(['/a.mp4'])).resolves.toEqual({
      path: '/m.mp4',
      url: 'asset://localhost/%2Fm.mp4',
    });
    removeFakeShell();
    await expect(desktopBridge.mergeVideos(['/a.mp4'])).resolves.toBeNull();
  });
});
