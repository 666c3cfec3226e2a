// @vitest-environment jsdom
import { lightRow, seedMirror } from '../test_support/mirror';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell, type CommandHandler } from '../test_support/fake_shell';
import { recordWith, snapshotWith } from '../test_support/snapshots';
import {
  createHistoryRecord,
  deleteHistoryRecord,
  duplicateHistoryRecord,
  getActiveHistoryId,
  listHistory,
  markHistoryRead,
  migrateHistoryToSqlite,
  readHistoryRecord,
  renameHistoryRecord,
  resendUnconfirmed,
  savesSettled,
  updateHistoryRecord,
} from './history';
import { HISTORY_KEY, loadLocalHistory, MIGRATED_KEY, RECORD_KEY_PREFIX } from './history_mirror';
import { historyRecordToWire, type HistoryRecord } from './history_record';

afterEach(() => {
  removeFakeShell();
  localStorage.clear();
});

function mirrorIds(): string[] {
  return loadLocalHistory().map((record) => record.id);
}

function stamp(minute: number): string {
  return new Date(Date.UTC(2026, 0, 1, 0, minute)).toISOString();
}

// A shell whose store answers the given list and records every call.
function shellWithList(rows: unknown[], extra: CommandHandler = () => true) {
  localStorage.setItem(MIGRATED_KEY, 'true');
  return installFakeShell((command, args) => (command === 'db_list_history' ? rows : extra(command, args)));
}

describe('the mirror', () => {
  it.each([
    { label: 'missing', stored: null, want: [] },
    { label: 'not JSON', stored: '{oops', want: [] },
    { label: 'not a list', stored: '{"id":"a"}', want: [] },
    {
      label: 'only objects with id and snapshot, of the five types',
      stored: JSON.stringify([null, 5, { id: 'x' }, { id: 'a', type: 'image', snapshot: null }, { id: 't', type: 'trends', snapshot: {} }]),
      want: ['a'],
    },
  ])('reads $label', ({ stored, want }) => {
    if (stored !== null) localStorage.setItem(HISTORY_KEY, stored);
    expect(mirrorIds()).toEqual(want);
  });

  it("a save writes only its own entry; an older page's array is split into entries once", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([recordWith({ id: 'old', updatedAt: stamp(1) })]));
    expect(mirrorIds()).toEqual(['old']);
    expect(localStorage.getItem(HISTORY_KEY)).toBeNull();
    const written: string[] = [];
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      written.push(key);
      setItem.call(this, key, value);
    });
    shellWithList([]);
    updateHistoryRecord('old', snapshotWith({ inputContent: 'typed' }));
    expect(written.filter((key) => key.startsWith(RECORD_KEY_PREFIX))).toEqual([`${RECORD_KEY_PREFIX}old`]);
  });

  it('a full storage neither throws nor stops the store write', () => {
    const invoke = shellWithList([]);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation((key: string) => {
      if (key.startsWith(RECORD_KEY_PREFIX)) throw new DOMException('full', 'QuotaExceededError');
    });
    const record = createHistoryRecord(snapshotWith({ inputContent: 'hello' }));
    expect(record).not.toBeNull();
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', expect.objectContaining({ record: expect.objectContaining({ id: record!.id }) }));
  });
});

describe('outside the shell the mirror alone serves', () => {
  it('lists, searches, renames and duplicates locally', async () => {
    seedMirror([
      recordWith({ id: 'a', title: '夏日海报', type: 'poster', updatedAt: stamp(2) }),
      recordWith({ id: 'b', title: 'other', updatedAt: stamp(1) }),
    ]);
    localStorage.setItem('tessellarium_active_history_id', 'b');
    expect((await listHistory({ limit: 1 })).map((record) => record.id)).toEqual(['a', 'b']);
    expect((await listHistory({ query: ' 海报 ' })).map((record) => record.id)).toEqual(['a']);
    await expect(getActiveHistoryId()).resolves.toBe('b');
    await expect(renameHistoryRecord('a', 'new')).resolves.toBe(true);
    await expect(duplicateHistoryRecord('missing')).resolves.toBeNull();
  });
});

describe('list answers of the store', () => {
  it('lists light rows and leaves the mirror alone; a record is read whole when opened', async () => {
    seedMirror([recordWith({ id: 'kept', updatedAt: stamp(1) })]);
    const whole = historyRecordToWire(recordWith({ id: 'a', title: 'store', snapshot: snapshotWith({ inputContent: 'whole' }), updatedAt: stamp(2) }));
    const row = lightRow(whole);
    const invoke = shellWithList([], (command) => (command === 'db_list_history_rows' ? [row] : command === 'db_get_history' ? whole : true));
    expect(await listHistory()).toEqual([expect.objectContaining({ id: 'a', title: 'store' })]);
    expect(mirrorIds()).toEqual(['kept']);
    expect((await readHistoryRecord('a'))?.snapshot.inputContent).toBe('whole');
    expect(invoke).toHaveBeenCalledWith('db_get_history', { request: { id: 'a' } });
    expect(mirrorIds()).toEqual(['a', 'kept']);
  });
});

describe('records the store never confirmed', () => {
  function failingStore(calls: string[], stored: Record<string, unknown> = {}) {
    localStorage.setItem(MIGRATED_KEY, 'true');
    let up = false;
    const invoke = installFakeShell((command, args) => {
      calls.push(command);
      if (!up) throw 'io_error:database is locked';
      if (command === 'db_get_history') return stored[(args as { request: { id: string } }).request.id] ?? null;
      if (command === 'db_upsert_history') return (args as { record: unknown }).record;
      return command === 'db_list_history_rows' ? [] : true;
    });
    return { invoke, bringUp: () => (up = true) };
  }

  it('are kept through a whole empty list and sent again at the next start', async () => {
    const calls: string[] = [];
    const store = failingStore(calls);
    const record = createHistoryRecord(snapshotWith({ inputContent: 'unsaved' }))!;
    await savesSettled();
    store.bringUp();
    await listHistory();
    expect(mirrorIds()).toEqual([record.id]);
    await resendUnconfirmed();
    expect(store.invoke).toHaveBeenLastCalledWith('db_upsert_history', { record: expect.objectContaining({ id: record.id }) });
    calls.length = 0;
    await resendUnconfirmed();
    expect(calls).toEqual([]);
  });

  it('are not sent over a newer version the store holds', async () => {
    const calls: string[] = [];
    const record = recordWith({ id: 'a', updatedAt: stamp(1) });
    const store = failingStore(calls, { a: historyRecordToWire({ ...record, updatedAt: stamp(9) }) });
    updateHistoryRecord('a', record.snapshot);
    seedMirror([record]);
    await savesSettled();
    store.bringUp();
    await resendUnconfirmed();
    expect(calls.filter((command) => command === 'db_upsert_history')).toHaveLength(1);
  });
});

describe('the active record', () => {
  it("after start-up the store's answer wins, also when it names none; a save tells the store only of a change", async () => {
    localStorage.setItem('tessellarium_active_history_id', 'stale');
    const invoke = shellWithList([], (command, args) =>
      command === 'db_get_active_history_id' ? '' : command === 'db_upsert_history' ? (args as { record: unknown }).record : true,
    );
    await expect(getActiveHistoryId()).resolves.toBe('');
    expect(localStorage.getItem('tessellarium_active_history_id')).toBeNull();
    const record = createHistoryRecord(snapshotWith({ inputContent: 'one' }))!;
    updateHistoryRecord(record.id, snapshotWith({ inputContent: 'two' }));
    await savesSettled();
    const commands = invoke.mock.calls.map(([command]) => command);
    expect(commands.filter((command) => command === 'db_set_active_history_id')).toHaveLength(1);
    expect(commands.filter((command) => command === 'db_upsert_history')).toHaveLength(2);
  });
});

describe('a save the window closed on', () => {
  // The page saved a new creation, and the window ended before the store
  // heard of it (the close's wait ran out, or the program was stopped): the
  // mirror holds it, unconfirmed and active. At the next start the store
  // names no active record, and holds the record as given.
  it.each([
    { label: 'stays active when the store never got it', held: null, want: 'mine' },
    { label: 'stays active when the store has an older version', held: stamp(1), want: 'mine' },
    { label: 'gives way to the store when it holds the newest version', held: stamp(9), want: '' },
  ])('$label', async ({ held, want }) => {
    localStorage.setItem(MIGRATED_KEY, 'true');
    installFakeShell(() => {
      throw 'the window has closed';
    });
    const record = updateHistoryRecord('mine', snapshotWith({ inputContent: 'last poster' }))!;
    await savesSettled();
    localStorage.setItem(RECORD_KEY_PREFIX + 'mine', JSON.stringify({ ...record, updatedAt: stamp(5) }));

    const stored = held === null ? null : historyRecordToWire({ ...record, updatedAt: held });
    const invoke = installFakeShell((command, args) => {
      if (command === 'db_get_active_history_id') return '';
      if (command === 'db_get_history') return stored;
      return command === 'db_upsert_history' ? (args as { record: unknown }).record : true;
    });
    await expect(getActiveHistoryId()).resolves.toBe(want);
    const told = invoke.mock.calls.filter(([command]) => command === 'db_set_active_history_id');
    expect(told).toEqual(want ? [['db_set_active_history_id', { request: { id: 'mine' } }]] : []);
    if (want) expect((await readHistoryRecord('mine'))?.snapshot.inputContent).toBe('last poster');
  });
});

describe('saving records', () => {
  it('an update of a record missing from the mirror keeps its own id', () => {
    const invoke = shellWithList([]);
    const saved = updateHistoryRecord('older-record', snapshotWith({ inputContent: 'typed' }));
    expect(saved?.id).toBe('older-record');
    expect(localStorage.getItem('tessellarium_active_history_id')).toBe('older-record');
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', { record: expect.objectContaining({ id: 'older-record' }) });
  });

  it('a locked title is kept and leaving "running" marks the record unread until read', async () => {
    seedMirror([recordWith({ id: 'a', title: '我的标题', titleLocked: true, status: 'running' })]);
    const done = snapshotWith({ finalContent: { articleContent: 'text' } });
    expect(updateHistoryRecord('a', done, 'derived')).toMatchObject({ title: '我的标题', status: 'completed', unread: true });
    expect(updateHistoryRecord('a', snapshotWith({}))).toMatchObject({ status: 'idle', unread: true });
    await markHistoryRead('a');
    expect(loadLocalHistory()[0].unread).toBe(false);
  });

  it('a deleted record is never saved again, also by a save that was already waiting', async () => {
    // Fault: a generation's late save or a pending auto-save wrote the deleted record back.
    seedMirror([recordWith({ id: 'gone', title: '删掉' })]);
    await deleteHistoryRecord('gone');
    expect(updateHistoryRecord('gone', snapshotWith({ inputContent: 'late' }))).toBeNull();
    expect(mirrorIds()).toEqual([]);
  });

  it('a snapshot of another content type is not saved', () => {
    expect(createHistoryRecord(snapshotWith({ contentType: 'trends', inputContent: 'x' }))).toBeNull();
    expect(mirrorIds()).toEqual([]);
  });
});

describe('rename and duplicate', () => {
  it('a blank title changes nothing and sends nothing; a long one is cut to 80 units', async () => {
    const invoke = shellWithList([]);
    seedMirror([recordWith({ id: 'a' })]);
    await expect(renameHistoryRecord('a', '   ')).resolves.toBe(false);
    expect(invoke).not.toHaveBeenCalled();
    await renameHistoryRecord('a', 'x'.repeat(100));
    expect(loadLocalHistory()[0]).toMatchObject({ title: 'x'.repeat(80), titleLocked: true });
  });

  it('a copy is titled with 副本, locked, idle and read, and does not become active', async () => {
    shellWithList([], (command, args) => (command === 'db_upsert_history' ? (args as { record: unknown }).record : true));
    seedMirror([recordWith({ id: 'a', title: '报告', status: 'completed', unread: true })]);
    localStorage.setItem('tessellarium_active_history_id', 'a');
    const copy = (await duplicateHistoryRecord('a')) as HistoryRecord;
    expect(copy).toMatchObject({ title: '报告 副本', titleLocked: true, status: 'idle', unread: false });
    expect(copy.id).not.toBe('a');
    expect(mirrorIds()).toContain(copy.id);
    expect(localStorage.getItem('tessellarium_active_history_id')).toBe('a');
  });
});

describe('the one-time copy into the store', () => {
  it('is marked done only when every copy reached the store', async () => {
    seedMirror([recordWith({ id: 'ok' }), recordWith({ id: 'bad', updatedAt: stamp(5) })]);
    let failBad = true;
    const invoke = installFakeShell((command, args) => {
      const id = (args as { record?: { id: string } } | undefined)?.record?.id;
      if (command === 'db_upsert_history' && id === 'bad' && failBad) throw 'io_error:disk full';
      return command === 'db_upsert_history' ? { id } : true;
    });
    await migrateHistoryToSqlite();
    expect(localStorage.getItem(MIGRATED_KEY)).toBeNull();
    failBad = false;
    await migrateHistoryToSqlite();
    expect(localStorage.getItem(MIGRATED_KEY)).toBe('true');
    invoke.mockClear();
    await migrateHistoryToSqlite();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('sends a mirror record without a title with a derived one', async () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([{ id: 'old', type: 'image', snapshot: snapshotWith({ inputContent: '旧的创作' }), updatedAt: stamp(1) }]));
    const invoke = installFakeShell((command, args) => (command === 'db_upsert_history' ? (args as { record: unknown }).record : true));
    await migrateHistoryToSqlite();
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', { record: expect.objectContaining({ id: 'old', title: '旧的创作' }) });
  });
});
