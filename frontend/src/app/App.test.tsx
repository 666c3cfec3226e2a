import { lightRow, seedMirror } from '../test_support/mirror';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getLocalActiveHistoryId, loadLocalHistory, markMigrated } from '../library/history_mirror';
import { requestHistorySelection, saveWorkflowToHistory } from '../studio/workspace/history_selection';
import { historyRecordToWire } from '../library/history_record';
import { useWorkflowStore } from '../studio/workspace/store';
import { installFakeShell, removeFakeShell, requestClose } from '../test_support/fake_shell';
import type { HistoryRecordInput } from '../shared/bridge/commands/library';
import { recordWith, snapshotWith } from '../test_support/snapshots';
import { useEnglish } from '../test_support/translation';
import { App } from './App';
import { SCREENS } from './screens';
import { HISTORY_REQUEST_EVENT } from './frame/navigation';
import { SAVE_PAUSE_MS } from './frame/auto_save';
import { beginStartUp } from './start_up';
import { settle } from '../test_support/settle';

beforeAll(useEnglish);

beforeEach(() => {
  vi.stubGlobal('matchMedia', () => ({ matches: false }));
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

afterEach(() => {
  cleanup();
  localStorage.clear();
});

async function startApp() {
  const view = render(<App />);
  await settle();
  return view;
}

// The user's pause in typing, after which the workspace is saved.
async function pause() {
  await act(async () => {
    await new Promise((done) => setTimeout(done, SAVE_PAUSE_MS + 20));
  });
}

function type(text: string) {
  act(() => useWorkflowStore.getState().setInputData(text, useWorkflowStore.getState().contentType));
}

describe('auto-save', () => {
  it('never saves a blank workspace, creates one record on the first input, then updates it', async () => {
    await startApp();
    expect(loadLocalHistory()).toEqual([]);
    type('第一版');
    await pause();
    const [created] = loadLocalHistory();
    expect(created.title).toBe('第一版');
    type('第二版');
    await pause();
    expect(loadLocalHistory().map((record) => [record.id, record.title])).toEqual([[created.id, '第二版']]);
    screen.getByText('第二版', { selector: '.recent-title' });
  });

  it('a submit that saves the new creation itself, before the pause, leaves one record of it', async () => {
    await startApp();
    type('submitted at once');
    await settle();
    act(() => {
      useWorkflowStore.getState().setCurrentStep(2);
      const record = saveWorkflowToHistory(getLocalActiveHistoryId() || undefined);
      requestHistorySelection(record?.id);
    });
    await pause();
    expect(loadLocalHistory().map((record) => [record.title, record.snapshot.currentStep])).toEqual([['submitted at once', 2]]);
  });

  it('with a view open and no active record, waits until the view closes', async () => {
    await startApp();
    fireEvent.click(screen.getByText('Settings'));
    type('draft');
    await settle();
    expect(loadLocalHistory()).toEqual([]);
    fireEvent.click(screen.getByText('Image'));
    await settle();
    expect(loadLocalHistory().map((record) => record.title)).toEqual(['draft']);
  });
});

describe('unread marks', () => {
  it('a record that finishes while the studio shows it stays unread until it is opened from a list', async () => {
    const items = (status: string) => ({ mediaItems: [{ id: '1', status, url: 'https://cdn.example/1.png' }] });
    const snapshot = snapshotWith({ inputContent: 'drawing', finalContent: items('generating') });
    seedMirror([recordWith({ id: 'run', title: 'drawing', status: 'running', snapshot })]);
    localStorage.setItem('tessellarium_active_history_id', 'run');
    await startApp();
    act(() => useWorkflowStore.getState().setFinalContent(items('completed')));
    await pause();
    expect(loadLocalHistory().find((record) => record.id === 'run')).toMatchObject({ status: 'completed', unread: true });
  });
});

describe('saving follows the pause', () => {
  function recordingShell(stored: Record<string, unknown> = {}) {
    markMigrated();
    return installFakeShell((command, args) => {
      if (command === 'db_get_active_history_id') return '';
      if (command === 'db_get_history') return stored[(args as { request: { id: string } }).request.id] ?? null;
      if (command === 'db_upsert_history') return (args as { record: unknown }).record;
      if (command === 'db_list_history_rows') return [];
      return true;
    });
  }

  afterEach(removeFakeShell);

  it('a keystroke makes no bridge call and no storage write; the pause makes one save of one call', async () => {
    const invoke = recordingShell();
    await startApp();
    type('first');
    await pause();
    invoke.mockClear();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    for (const text of ['first w', 'first wo', 'first wor', 'first word']) type(text);
    await settle();
    expect([invoke.mock.calls.length, setItem.mock.calls.length]).toEqual([0, 0]);
    await pause();
    // The recent list reloads too, as the record's title changed.
    expect(invoke.mock.calls.map(([command]) => command).filter((command) => command !== 'db_list_history_rows')).toEqual(['db_upsert_history']);
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', { record: expect.objectContaining({ snapshot: expect.objectContaining({ inputContent: 'first word' }) }) });
  });

  it('text typed just before the window closes is saved before it closes', async () => {
    const invoke = recordingShell();
    await startApp();
    type('typed at the last moment');
    await settle();
    expect(invoke).not.toHaveBeenCalledWith('db_upsert_history', expect.anything());
    await act(requestClose);
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', {
      record: expect.objectContaining({ snapshot: expect.objectContaining({ inputContent: 'typed at the last moment' }) }),
    });
  });

  it('opening another record first saves what was typed into the record being left', async () => {
    const wire = (id: string) => historyRecordToWire(recordWith({ id, title: `${id} record`, snapshot: snapshotWith({ inputContent: `${id} text` }) }));
    const stored = { left: wire('left'), other: wire('other') };
    const invoke = recordingShell(stored);
    invoke.mockImplementation(async (command, args) => {
      if (command === 'db_list_history_rows') return Object.values(stored).map(lightRow);
      if (command === 'db_get_history') return stored[(args as { request: { id: 'left' | 'other' } }).request.id];
      if (command === 'db_upsert_history') return (args as { record: unknown }).record;
      return command === 'db_get_active_history_id' ? '' : true;
    });
    await startApp();
    fireEvent.click(screen.getByText('left record', { selector: '.recent-title' }));
    await settle();
    type('left, edited');
    await settle();
    fireEvent.click(screen.getByText('other record', { selector: '.recent-title' }));
    await settle();
    const saves = invoke.mock.calls
      .filter(([command]) => command === 'db_upsert_history')
      .map(([, args]) => (args as { record: HistoryRecordInput }).record)
      .map((record) => [record.id, (record.snapshot as { inputContent: string }).inputContent]);
    expect(saves).toEqual([['left', 'left, edited']]);
    expect(useWorkflowStore.getState().inputContent).toBe('other text');
  });

  it('opening a record saves nothing: its stored title and time stand until the user changes it', async () => {
    const stored = {
      named: historyRecordToWire(recordWith({ id: 'named', title: 'a stored title', snapshot: snapshotWith({ inputContent: 'derived text' }) })),
      locked: historyRecordToWire(recordWith({ id: 'locked', title: 'a locked title', titleLocked: true, snapshot: snapshotWith({ inputContent: 'locked text' }) })),
    };
    const invoke = recordingShell(stored);
    invoke.mockImplementation(async (command, args) => {
      if (command === 'db_list_history_rows') return Object.values(stored).map(lightRow);
      if (command === 'db_get_history') return stored[(args as { request: { id: 'named' | 'locked' } }).request.id];
      if (command === 'db_upsert_history') return (args as { record: unknown }).record;
      return command === 'db_get_active_history_id' ? '' : true;
    });
    await startApp();
    for (const title of ['a stored title', 'a locked title']) {
      fireEvent.click(screen.getByText(title, { selector: '.recent-title' }));
      await settle();
      await pause();
    }
    expect(invoke).not.toHaveBeenCalledWith('db_upsert_history', expect.anything());
    type('locked text, edited');
    await pause();
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', {
      record: expect.objectContaining({ id: 'locked', title: 'a locked title', titleLocked: true }),
    });
  });
});

describe('start-up', () => {
  it('brings the record left active back into the workspace instead of overwriting it', async () => {
    seedMirror([recordWith({ id: 'old', title: 'earlier work', snapshot: snapshotWith({ inputContent: 'earlier work' }) })]);
    localStorage.setItem('tessellarium_active_history_id', 'old');
    await startApp();
    expect(useWorkflowStore.getState().inputContent).toBe('earlier work');
    const [record] = loadLocalHistory();
    expect([record.id, record.snapshot.inputContent]).toEqual(['old', 'earlier work']);
  });

  it('restores the record of the start-up work the entry began before the first render', async () => {
    localStorage.setItem('theme', 'dark');
    const begun = beginStartUp();
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    await begun;
    render(<App startUp={Promise.resolve(recordWith({ id: 'found', title: 'found early', snapshot: snapshotWith({ inputContent: 'found early' }) }))} />);
    await settle();
    expect(useWorkflowStore.getState().inputContent).toBe('found early');
    type('found early, edited');
    await pause();
    expect(loadLocalHistory().map((record) => [record.id, record.snapshot.inputContent])).toEqual([['found', 'found early, edited']]);
    document.documentElement.classList.remove('dark');
  });

  it('in the shell, restores the active record as stored, not as a mirror that lags behind', async () => {
    markMigrated();
    seedMirror([recordWith({ id: 'a', title: 'mirror copy', snapshot: snapshotWith({ inputContent: 'mirror copy' }) })]);
    const stored = { ...historyRecordToWire(recordWith({ id: 'a', title: 'store copy', snapshot: snapshotWith({ inputContent: 'store copy' }) })) };
    installFakeShell((command) => {
      if (command === 'db_get_active_history_id') return 'a';
      if (command === 'db_get_history') return stored;
      if (command === 'db_upsert_history') return stored;
      return null;
    });
    try {
      // As the entry does it: the start-up work is done before the frame
      // (and its list of recent records) renders.
      const startUp = beginStartUp();
      await startUp;
      render(<App startUp={startUp} />);
      await settle();
      expect(useWorkflowStore.getState().inputContent).toBe('store copy');
    } finally {
      removeFakeShell();
    }
  });

  it('forgets an active id whose record no longer exists', async () => {
    localStorage.setItem('tessellarium_active_history_id', 'gone');
    await startApp();
    expect(localStorage.getItem('tessellarium_active_history_id')).toBeNull();
    type('fresh');
    await settle();
    expect(loadLocalHistory().map((record) => record.id)).not.toContain('gone');
  });
});

describe('navigation', () => {
  it('choosing the shown type starts a blank creation; with a view open it only closes the view', async () => {
    await startApp();
    type('something');
    await settle();
    fireEvent.click(screen.getByText('Trending News'));
    fireEvent.click(screen.getByText('Image'));
    expect(useWorkflowStore.getState().inputContent).toBe('something');
    fireEvent.click(screen.getByText('Image'));
    expect(useWorkflowStore.getState().inputContent).toBe('');
    expect(localStorage.getItem('tessellarium_active_history_id')).toBeNull();
  });

  it('asks before stopping a running generation; declining changes nothing', async () => {
    await startApp();
    const cancel = vi.fn();
    act(() => useWorkflowStore.getState().addGenerationCancel(cancel));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    fireEvent.click(screen.getByText('Poster'));
    expect([useWorkflowStore.getState().contentType, cancel.mock.calls.length]).toEqual(['image', 0]);
    confirm.mockReturnValue(true);
    fireEvent.click(screen.getByText('Poster'));
    expect([useWorkflowStore.getState().contentType, cancel.mock.calls.length]).toEqual(['poster', 1]);
  });

  it('a select-recent request closes the history view but not another view', async () => {
    seedMirror([recordWith({ id: 'a' })]);
    await startApp();
    fireEvent.click(screen.getByText('More'));
    // Views are loaded when first opened; a cold load of the module can be slow.
    await screen.findByText('History', {});
    act(() => {
      window.dispatchEvent(new CustomEvent(HISTORY_REQUEST_EVENT, { detail: { action: 'select-recent', id: 'a' } }));
    });
    expect(screen.queryByText('History')).toBeNull();
    expect(localStorage.getItem('tessellarium_active_history_id')).toBe('a');
    fireEvent.click(screen.getByText('Settings'));
    act(() => {
      window.dispatchEvent(new CustomEvent(HISTORY_REQUEST_EVENT, { detail: { action: 'select-recent' } }));
    });
    await screen.findByRole('heading', { name: 'Settings' });
  });

  it.each([
    { item: 'Rename', dialog: 'prompt' as const },
    { item: 'Delete', dialog: 'confirm' as const },
  ])('$item closes the menu, and its $dialog opens only once the closed menu was painted', async ({ item, dialog }) => {
    seedMirror([recordWith({ id: 'a', title: 'kept' })]);
    await startApp();
    const menuShownAtDialog: boolean[] = [];
    vi.spyOn(window, dialog).mockImplementation(() => {
      menuShownAtDialog.push(document.querySelector('.context-menu') !== null);
      return null as never;
    });
    const frames = vi.spyOn(window, 'requestAnimationFrame');
    fireEvent.contextMenu(screen.getByText('kept'));
    fireEvent.click(screen.getByRole('menuitem', { name: item }));
    expect([document.querySelector('.context-menu'), menuShownAtDialog]).toEqual([null, []]);
    await waitFor(() => expect(menuShownAtDialog).toEqual([false]));
    expect(frames).toHaveBeenCalled();
  });

  it('deleting the active record from the menu resets to a blank creation of its type', async () => {
    await startApp();
    act(() => useWorkflowStore.getState().setInputData('doomed', 'article'));
    await pause();
    const [record] = loadLocalHistory();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    fireEvent.contextMenu(screen.getByText('doomed', { selector: '.recent-title' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete' }));
    // The confirmation waits for the closed menu to be painted.
    await waitFor(() => {
      expect(loadLocalHistory().map((item) => item.id)).not.toContain(record.id);
      expect(useWorkflowStore.getState()).toMatchObject({ contentType: 'article', inputContent: '' });
    });
  });
});

describe('screens', () => {
  // The fault: a first opening waited for <Suspense>'s reveal delay, although
  // the screen's code was already in.
  it('a screen whose code loaded after the first paint shows in the commit of the click that opens it', async () => {
    await startApp();
    await SCREENS.settings?.load();
    fireEvent.click(screen.getByText('Settings'));
    screen.getByRole('heading', { name: 'Settings' });
  });
});
