// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell, type CommandHandler } from '../test_support/fake_shell';
import { recordWith, snapshotWith } from '../test_support/snapshots';
import {
  createHistoryRecord,
  duplicateHistoryRecord,
  getActiveHistoryId,
  listHistory,
  markHistoryRead,
  migrateHistoryToSqlite,
  renameHistoryRecord,
  updateHistoryRecord,
} from './history';
import { HISTORY_KEY, loadLocalHistory, MIGRATED_KEY, saveLocalHistory } from './history_mirror';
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

  it('keeps the 200 newest records', () => {
    saveLocalHistory(Array.from({ length: 201 }, (_, index) => recordWith({ id: `r${index}`, updatedAt: stamp(index) })));
    const ids = mirrorIds();
    expect(ids).toHaveLength(200);
    expect(ids[0]).toBe('r200');
    expect(ids).not.toContain('r0');
  });

  it('a full storage neither throws nor stops the store write', () => {
    const invoke = shellWithList([]);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation((key: string) => {
      if (key === HISTORY_KEY) throw new DOMException('full', 'QuotaExceededError');
    });
    const record = createHistoryRecord(snapshotWith({ inputContent: 'hello' }));
    expect(record).not.toBeNull();
    expect(invoke).toHaveBeenCalledWith('db_upsert_history', expect.objectContaining({ record: expect.objectContaining({ id: record!.id }) }));
  });
});

describe('outside the shell the mirror alone serves', () => {
  it('lists, searches, renames and duplicates locally', async () => {
    saveLocalHistory([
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
  it('a partial answer is merged into the mirror, never substituted', async () => {
    saveLocalHistory(Array.from({ length: 8 }, (_, index) => recordWith({ id: `r${index}`, updatedAt: stamp(index) })));
    const rows = [7, 6, 5, 4, 3].map((index) =>
      historyRecordToWire(recordWith({ id: `r${index}`, title: `store ${index}`, updatedAt: stamp(30 + index) })),
    );
    shellWithList(rows);
    const listed = await listHistory({ limit: 5 });
    expect(listed.map((record) => record.title)).toEqual(['store 7', 'store 6', 'store 5', 'store 4', 'store 3']);
    expect(mirrorIds()).toHaveLength(8);
    expect(loadLocalHistory()[0].title).toBe('store 7');
  });

  it('a whole unfiltered list replaces the mirror, dropping rows of other types or without snapshot', async () => {
    saveLocalHistory([recordWith({ id: 'gone' })]);
    shellWithList([
      { id: 'keep', recordType: 'article', title: 't', snapshot: snapshotWith({ contentType: 'article' }), updatedAt: stamp(1) },
      { id: 'trend', recordType: 'trends', title: 't', snapshot: {} },
      { id: 'bare', recordType: 'image', title: 't', snapshot: null },
    ]);
    expect((await listHistory()).map((record) => record.id)).toEqual(['keep']);
    expect(mirrorIds()).toEqual(['keep']);
  });

  it('an empty whole list empties the mirror', async () => {
    saveLocalHistory([recordWith({ id: 'gone' })]);
    shellWithList([]);
    await listHistory({ limit: 5 });
    expect(mirrorIds()).toEqual([]);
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
    saveLocalHistory([recordWith({ id: 'a', title: '我的标题', titleLocked: true, status: 'running' })]);
    const done = snapshotWith({ finalContent: { articleContent: 'text' } });
    expect(updateHistoryRecord('a', done, 'derived')).toMatchObject({ title: '我的标题', status: 'completed', unread: true });
    expect(updateHistoryRecord('a', snapshotWith({}))).toMatchObject({ status: 'idle', unread: true });
    await markHistoryRead('a');
    expect(loadLocalHistory()[0].unread).toBe(false);
  });

  it('a snapshot of another content type is not saved', () => {
    expect(createHistoryRecord(snapshotWith({ contentType: 'trends', inputContent: 'x' }))).toBeNull();
    expect(mirrorIds()).toEqual([]);
  });
});

describe('rename and duplicate', () => {
  it('a blank title changes nothing and sends nothing; a long one is cut to 80 units', async () => {
    const invoke = shellWithList([]);
    saveLocalHistory([recordWith({ id: 'a' })]);
    await expect(renameHistoryRecord('a', '   ')).resolves.toBe(false);
    expect(invoke).not.toHaveBeenCalled();
    await renameHistoryRecord('a', 'x'.repeat(100));
    expect(loadLocalHistory()[0]).toMatchObject({ title: 'x'.repeat(80), titleLocked: true });
  });

  it('a copy is titled with 副本, locked, idle and read, and does not become active', async () => {
    shellWithList([], (command, args) => (command === 'db_upsert_history' ? (args as { record: unknown }).record : true));
    saveLocalHistory([recordWith({ id: 'a', title: '报告', status: 'completed', unread: true })]);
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
    saveLocalHistory([recordWith({ id: 'ok' }), recordWith({ id: 'bad', updatedAt: stamp(5) })]);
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
