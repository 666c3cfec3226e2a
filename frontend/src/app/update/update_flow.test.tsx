import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useWorkflowStore } from '../../studio/workspace/store';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { App } from '../App';
import { settle } from '../../test_support/settle';

beforeAll(async () => {
  await useEnglish();
  // The settings screen loads lazily; loaded once here, it opens at once.
  await import('../settings/SettingsScreen');
});

const FEED = 'https://releases.example.test/desktop-releases/latest.json';
const HANDLE = { rid: 7, currentVersion: '0.1.1', version: '0.1.2', date: '2026-12-01T00:00:00Z', body: 'From the updater', rawJson: {} };

interface Shell {
  check?: () => unknown;
  install?: (emit: (message: unknown) => void) => unknown;
}

// A desktop shell at 0.1.1 whose updater answers as told, with a progress
// channel like the real page API's.
function fakeDesktop(shell: Shell) {
  const channels = new Map<number, (message: unknown) => void>();
  const invoke = installFakeShell((command, args) => {
    if (command === 'plugin:app|version') return '0.1.1';
    if (command === 'plugin:updater|check') return shell.check ? shell.check() : null;
    if (command === 'plugin:updater|download_and_install') {
      const emit = channels.get(args?.onEvent as number) ?? (() => {});
      return shell.install?.(emit) ?? null;
    }
    return null;
  });
  window.__TESS__!.updateFeedUrl = FEED;
  let lastId = 0;
  window.__TESS__!.createChannel = (onMessage) => {
    const id = ++lastId;
    channels.set(id, onMessage);
    return { id, close: () => channels.delete(id) };
  };
  return invoke;
}

// The feed answers its own address only.
function feed(status: number, manifest: unknown = {}) {
  vi.stubGlobal('fetch', vi.fn(async (url: string) => {
    if (!url.startsWith(`${FEED}?`)) return new Response(null, { status: 404 });
    return new Response(status === 204 ? null : JSON.stringify(manifest), { status });
  }));
}

async function startApp() {
  render(<App />);
  await settle();
  await settle();
}

// Found by their text: role queries over the whole frame are slow in jsdom.
function button(name: string) {
  return screen.getByText(name, { selector: 'button' }) as HTMLButtonElement;
}

function dialog() {
  return document.querySelector('[role="dialog"]');
}

async function checkByHand() {
  fireEvent.click(screen.getByText('Settings'));
  fireEvent.click(await screen.findByText('Check for Updates', { selector: 'button' }));
  await settle();
  await settle();
}

beforeEach(() => {
  vi.stubGlobal('matchMedia', () => ({ matches: false }));
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

afterEach(() => {
  cleanup();
  removeFakeShell();
  localStorage.clear();
});

describe('the start-up check and the dialog', () => {
  it('offers a newer release named by the feed even when the updater has no package', async () => {
    fakeDesktop({ check: () => { throw 'no platform entry'; } });
    feed(200, { version: '0.1.2', notes: '<b>Fixes</b>\nline two' });
    await startApp();
    expect(dialog()).not.toBeNull();
    screen.getByText('Update Available');
    screen.getByText('Current 0.1.1, latest 0.1.2.');
    // Notes are text: the markup shows as written.
    expect(screen.getByText((_text, node) => node?.className === 'update-notes').textContent).toBe('<b>Fixes</b>\nline two');
    screen.getByText('The update package for this platform is not ready yet.');
    expect(button('Update Now').disabled).toBe(true);
    fireEvent.click(button('Later'));
    expect(dialog()).toBeNull();
  });

  it('a forced release without a package leaves only quitting', async () => {
    const invoke = fakeDesktop({ check: () => { throw 'no platform entry'; } });
    feed(200, { version: '0.1.2', force: 'false' });
    await startApp();
    screen.getByText('Update Required');
    screen.getByText('This version is no longer supported. Please update before continuing.');
    expect(screen.queryByText('Later', { selector: 'button' })).toBeNull();
    expect(button('Update Now').disabled).toBe(true);
    fireEvent.click(button('Exit App'));
    await settle();
    expect(invoke).toHaveBeenCalledWith('plugin:process|exit', { code: 0 });
  });

  it.each([
    { label: 'older', version: '0.1.0' },
    { label: 'equal', version: '0.1.1' },
  ])('an $label release gives no dialog, and a check by hand says so', async ({ version }) => {
    fakeDesktop({});
    feed(200, { version });
    await startApp();
    expect(dialog()).toBeNull();
    await checkByHand();
    screen.getByText('You are using the latest version.');
    expect(dialog()).toBeNull();
  });

  it('a feed answering 503 is silent at start and named by a check by hand', async () => {
    fakeDesktop({ check: () => HANDLE });
    feed(503);
    await startApp();
    expect(dialog()).toBeNull();
    expect(screen.queryByText(/manifest_http/)).toBeNull();
    await checkByHand();
    screen.getByText('manifest_http_503');
    expect(dialog()).toBeNull();
  });
});

describe('installing', () => {
  it('shows the download, then the install, then restarts', async () => {
    let finish: () => void = () => {};
    let send: (message: unknown) => void = () => {};
    const invoke = fakeDesktop({
      check: () => HANDLE,
      install: (emit) => {
        send = emit;
        return new Promise<null>((done) => { finish = () => done(null); });
      },
    });
    feed(200, { version: '0.1.2' });
    await startApp();
    screen.getByText('Current 0.1.1, latest 0.1.2.');
    fireEvent.click(button('Update Now'));
    await settle();
    expect(button('Later').disabled).toBe(true);
    expect(button('Update Now').disabled).toBe(true);
    act(() => send({ event: 'Started', data: { contentLength: 10 } }));
    act(() => send({ event: 'Progress', data: { chunkLength: 4 } }));
    screen.getByText('Downloading update...');
    act(() => send({ event: 'Finished' }));
    screen.getByText('Installing update and restarting...');
    expect(invoke).toHaveBeenCalledWith('plugin:updater|download_and_install', { rid: 7, onEvent: 1 });
    finish();
    await settle();
    expect(invoke).toHaveBeenLastCalledWith('plugin:process|restart', undefined);
  });

  it('a failed install says so and gives the buttons back', async () => {
    const invoke = fakeDesktop({
      check: () => HANDLE,
      install: (emit) => {
        emit({ event: 'Started', data: {} });
        throw 'signature verification failed';
      },
    });
    feed(200, { version: '0.1.2' });
    await startApp();
    fireEvent.click(button('Update Now'));
    await settle();
    screen.getAllByText('Failed to install update.');
    expect(screen.queryByText('Downloading update...')).toBeNull();
    expect(button('Update Now').disabled).toBe(false);
    expect(button('Later').disabled).toBe(false);
    expect(invoke).not.toHaveBeenCalledWith('plugin:process|restart', undefined);
  });

  it('the settings card offers the release the start-up check found', async () => {
    fakeDesktop({ check: () => HANDLE });
    feed(200, { version: '' });
    await startApp();
    fireEvent.click(button('Later'));
    fireEvent.click(screen.getByText('Settings'));
    const check = await screen.findByText('Check for Updates', { selector: 'button' });
    expect(screen.queryByText('Version 0.1.2 is available.')).toBeNull();
    fireEvent.click(check);
    await settle();
    await settle();
    // The feed named no version, so the card takes the updater's.
    expect(screen.getAllByText('Version 0.1.2 is available.').length).toBe(1);
    expect(screen.getAllByText('Update Now', { selector: 'button' }).length).toBe(2);
  });
});
