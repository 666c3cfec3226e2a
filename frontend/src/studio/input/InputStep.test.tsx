import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { useWorkflowStore } from '../workspace/store';
import { InputStep } from './InputStep';
import { settle } from '../../test_support/settle';

beforeAll(useEnglish);

let alerts: string[];

beforeEach(() => {
  alerts = [];
  // jsdom lays nothing out; the mention menu is placed at the caret's box.
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  vi.spyOn(window, 'alert').mockImplementation((message) => alerts.push(String(message)));
  vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 404 })));
});

afterEach(() => {
  cleanup();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const store = () => useWorkflowStore.getState();
const area = () => screen.getByRole('textbox', { name: /Describe|Enter the article/ });

function typeText(text: string) {
  const target = area();
  target.replaceChildren(document.createTextNode(text));
  const range = document.createRange();
  range.setStart(target.firstChild!, text.length);
  const selection = window.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
  fireEvent.input(target);
}

function addLink(url: string) {
  const toggle = screen.getByRole('button', { name: 'Add link' });
  if (toggle.getAttribute('aria-expanded') !== 'true') fireEvent.click(toggle);
  fireEvent.change(screen.getByRole('textbox', { name: 'Enter file or page URL (http://...)' }), { target: { value: url } });
  fireEvent.click(screen.getByRole('button', { name: 'Add' }));
}

describe('InputStep', () => {
  it('shows the placeholder of the type and offers the models of the type', async () => {
    useWorkflowStore.setState({ contentType: 'content_video' });
    render(<InputStep />);
    await settle();
    screen.getByText('Describe the video topic, speaker, reference material, or product you want to present');
    screen.getByTitle('Video: 高清视频 (doubao-seedance-2-0-260128)');
    screen.getByRole('button', { name: 'Upload file' });
  });

  it('follows the store when a hand-off or another record replaces the input', async () => {
    render(<InputStep />);
    typeText('my own draft');
    act(() => store().setInputData('热点来源：微博\n热点标题：秋天', 'image', [], [], [{ id: 'trend-link-1', kind: 'link', url: 'https://w.example/1', name: '秋天', source: 'url' }]));
    expect(area().textContent).toBe('热点来源：微博\n热点标题：秋天↗@Link1\u00a0');
    act(() => store().restoreWorkflow({ inputContent: '', contentType: 'article' }));
    expect(area().textContent).toBe('');
    screen.getByText('Enter the article topic, audience, point of view, and the main message you want to express');
  });

  it('a stored creation opens with its attachment chips and without the sections its submit appended', async () => {
    const files = [
      { id: 'i', kind: 'image', url: 'https://i.example/a.png', source: 'url' },
      { id: 'l', kind: 'link', url: 'https://l.example', source: 'url' },
    ];
    store().restoreWorkflow({ inputContent: '看@Image1\u00a0这张\n\n参考链接：\n@Link1 https://l.example', inputFiles: files, contentType: 'image' });
    render(<InputStep />);
    const chips = () => Array.from(area().querySelectorAll('.mention-chip')).map((chip) => [chip.getAttribute('data-kind'), chip.textContent]);
    expect(chips()).toEqual([['image', '@Image1'], ['link', '↗@Link1']]);
    expect(area().textContent).toBe('看@Image1\u00a0这张↗@Link1\u00a0');
    // A record opened while the step shows is rebuilt the same way.
    act(() => store().restoreWorkflow({ inputContent: '参考链接：\n@Link1 https://l.example', inputFiles: [files[1]], contentType: 'image' }));
    expect(chips()).toEqual([['link', '↗@Link1']]);
  });

  it('a link is added as a chip built as text, http and https only', async () => {
    render(<InputStep />);
    addLink('javascript:alert(1)');
    expect(store().inputFiles).toEqual([]);
    screen.getByRole('textbox', { name: 'Enter file or page URL (http://...)' });
    addLink('https://x.example/<img src=x onerror=alert(1)>');
    expect(store().inputFiles.map((file) => [file.kind, file.url])).toEqual([['link', 'https://x.example/<img src=x onerror=alert(1)>']]);
    const chip = area().querySelector('.mention-chip')!;
    expect([chip.textContent, chip.getAttribute('data-kind'), area().querySelector('img')]).toEqual(['↗@Link1', 'link', null]);
  });

  it('an audio link is refused for an image post and taken for a video', async () => {
    render(<InputStep />);
    addLink('https://x.example/voice.mp3');
    expect([alerts, store().inputFiles]).toEqual([['This creation type only supports image URLs or ordinary page links.'], []]);
    act(() => store().setContentType('content_video'));
    addLink('https://x.example/voice.mp3');
    expect(store().inputFiles.map((file) => file.kind)).toEqual(['audio']);
    expect(store().inputAudios).toEqual(['https://x.example/voice.mp3']);
  });

  it('an audio file is refused for an image post before anything is uploaded', async () => {
    const invoke = installFakeShell(() => null);
    render(<InputStep />);
    const voice = new File(['x'], 'voice.mp3', { type: 'audio/mpeg' });
    fireEvent.change(screen.getByTestId('attachment-picker'), { target: { files: [voice] } });
    await settle();
    expect(alerts).toEqual(['This creation type only supports image files.']);
    expect(invoke).not.toHaveBeenCalledWith('upload_file', expect.anything());
  });

  it('an uploaded image becomes an attachment with its cached path and a chip with its thumbnail', async () => {
    installFakeShell((command) => (command === 'upload_file' ? { url: 'unused', path: '/data/uploads/upload-1.png' } : null));
    render(<InputStep />);
    fireEvent.change(screen.getByTestId('attachment-picker'), { target: { files: [new File(['png'], 'a.png', { type: 'image/png' })] } });
    await settle();
    expect(store().inputFiles).toMatchObject([
      { kind: 'image', url: 'asset://localhost/%2Fdata%2Fuploads%2Fupload-1.png', path: '/data/uploads/upload-1.png', name: 'a.png', mimeType: 'image/png', source: 'upload' },
    ]);
    expect(area().querySelector('.mention-chip img')?.getAttribute('src')).toBe('asset://localhost/%2Fdata%2Fuploads%2Fupload-1.png');
  });

  it('typing "@" after attaching opens the mention menu; choosing replaces the "@" with a chip', async () => {
    render(<InputStep />);
    addLink('https://x.example/a.png');
    typeText('看这张图@');
    screen.getByRole('menu', { name: 'Possible Mentions' });
    fireEvent.click(screen.getByRole('menuitem', { name: '@Image1' }));
    expect(area().textContent).toBe('看这张图@Image1\u00a0');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('a second Enter while the submit path loads submits nothing more', async () => {
    const invoke = installFakeShell(() => null);
    render(<InputStep />);
    typeText('一个主题');
    fireEvent.keyDown(area(), { key: 'Enter' });
    fireEvent.keyDown(area(), { key: 'Enter' });
    await settle();
    expect(invoke.mock.calls.filter(([command]) => command === 'db_running_task_summary')).toHaveLength(1);
  });

  it('Enter submits, Alt+Enter and Enter while composing do not', async () => {
    render(<InputStep />);
    typeText('一个主题');
    fireEvent.keyDown(area(), { key: 'Enter', altKey: true });
    fireEvent.compositionStart(area());
    fireEvent.keyDown(area(), { key: 'Enter' });
    fireEvent.compositionEnd(area());
    expect(store().inputContent).toBe('');
    act(() => store().setContentType('poster'));
    typeText('一张海报');
    fireEvent.keyDown(area(), { key: 'Enter' });
    await settle();
    expect([store().inputContent, store().currentStep]).toEqual(['一张海报', 2]);
  });

  it('the send button waits for content, and poster ratios show "auto" as custom', async () => {
    useWorkflowStore.setState({ contentType: 'poster', posterAspectRatio: 'auto' });
    render(<InputStep />);
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(true);
    screen.getByRole('button', { name: 'Custom', pressed: true });
    fireEvent.click(screen.getByRole('button', { name: '9:16' }));
    expect(store().posterAspectRatio).toBe('9:16');
    typeText('x');
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
