import { hasWindow } from '../shared/storage';
import { truncateUtf16Safe } from '../shared/text';
import type { WorkflowSnapshot } from '../shared/workflow_snapshot';
import {
  getLocalActiveHistoryId,
  isMigrated,
  loadLocalHistory,
  markConfirmed,
  markMigrated,
  markUnconfirmed,
  readMirrorRecord,
  removeMirrorRecord,
  storeLocalActiveHistoryId,
  timeValue,
  trimMirror,
  unconfirmedIds,
  writeMirrorRecord,
} from './history_mirror';
import {
  historyRecordFromWire,
  historyRecordToWire,
  historyRowFromWire,
  newHistoryId,
  pageTimestamp,
  type HistoryRecord,
  type HistoryRow,
} from './history_record';
import { invokeSqlite, invokeSqliteOutcome, storeAvailable } from './api';
import { deriveHistoryStatus, deriveHistoryTitle, historySearchWords, isHistoryType } from './history_text';

export { getLocalActiveHistoryId, loadLocalHistory } from './history_mirror';

export const RENAME_LIMIT = 80;

export interface ListHistoryRequest {
  query?: string;
  limit?: number;
}

const inFlight = new Set<Promise<unknown>>();

// Resolves once every save sent so far has been answered (the window waits
// for this before it closes).
export async function savesSettled(): Promise<void> {
  while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
}

// The store's answer confirms the mirror's entry when it is the version that
// was sent (a newer save may have followed); the stored title lock and
// creation time are laid over it.
function confirmSave(stored: HistoryRecord): void {
  const local = readMirrorRecord(stored.id);
  if (!local || timeValue(local) > timeValue(stored)) return;
  markConfirmed(stored.id);
  if (local.title !== stored.title || local.titleLocked !== stored.titleLocked || local.createdAt !== stored.createdAt) {
    writeMirrorRecord({ ...local, title: stored.title, titleLocked: stored.titleLocked, createdAt: stored.createdAt });
  }
}

// Sends a record to the store: one bridge call. Until the store answers, the
// mirror keeps the record as unconfirmed and start-up sends it again.
function sendUpsert(record: HistoryRecord): Promise<HistoryRecord | null> {
  const sent = invokeSqlite('db_upsert_history', { record: historyRecordToWire(record) }).then((row) => {
    const stored = historyRecordFromWire(row);
    if (stored) confirmSave(stored);
    return stored;
  });
  inFlight.add(sent);
  void sent.finally(() => inFlight.delete(sent));
  return sent;
}

// The one-time copy of a local-only history into the store. The flag is set
// only when every copy reached the store, so nothing is lost to a failed copy.
export async function migrateHistoryToSqlite(): Promise<void> {
  if (!storeAvailable() || isMigrated()) return;
  let allCopied = true;
  for (const record of loadLocalHistory()) {
    const row = await invokeSqlite('db_upsert_history', { record: historyRecordToWire(record) });
    if (row === null) allCopied = false;
  }
  const activeId = getLocalActiveHistoryId();
  if (activeId) {
    const answer = await invokeSqlite('db_set_active_history_id', { request: { id: activeId } });
    if (answer === null) allCopied = false;
  }
  if (allCopied) markMigrated();
}

// Records saved here that the store never confirmed (a failed save, a
// window closed mid-save) are sent again, unless the store already holds a
// version as new. Stops at the first failed call: the store is not there.
export async function resendUnconfirmed(): Promise<void> {
  if (!storeAvailable()) return;
  trimMirror();
  for (const id of unconfirmedIds()) {
    const record = readMirrorRecord(id);
    if (!record) {
      markConfirmed(id);
      continue;
    }
    const outcome = await invokeSqliteOutcome('db_get_history', { request: { id } });
    if (!outcome) return;
    const stored = historyRecordFromWire(outcome.answer);
    // Read again: a save made while the store answered is the one to send.
    const latest = readMirrorRecord(id) ?? record;
    if (stored && timeValue(stored) >= timeValue(latest)) markConfirmed(id);
    else if ((await sendUpsert(latest)) === null) return;
  }
}

// The rows a list shows, newest first: the store's light rows, or the
// mirror's records when the store cannot answer.
export async function listHistory(request: ListHistoryRequest = {}): Promise<HistoryRow[]> {
  await migrateHistoryToSqlite();
  const answer = await invokeSqlite('db_list_history_rows', { request });
  if (Array.isArray(answer)) return answer.map(historyRowFromWire).filter((row): row is HistoryRow => row !== null);
  if (request.query && request.query !== '') return searchLocalHistory(request.query);
  return loadLocalHistory();
}

// A whole record, read when it is opened: the store's, unless the mirror
// holds a newer version the store never confirmed; the mirror's alone when
// the store cannot answer. The opened record is mirrored for later saves.
export async function readHistoryRecord(id: string): Promise<HistoryRecord | null> {
  const outcome = await invokeSqliteOutcome('db_get_history', { request: { id } });
  const local = readMirrorRecord(id);
  if (!outcome) return local;
  const stored = historyRecordFromWire(outcome.answer);
  const pending = local !== null && unconfirmedIds().includes(id);
  if (pending && (!stored || timeValue(local) > timeValue(stored))) return local;
  if (stored && (!local || JSON.stringify(local) !== JSON.stringify(stored))) writeMirrorRecord(stored);
  return stored;
}

// The id the store names is the active record, also when it names none: a
// local id left by a lost call or another window must not take its place.
// The local id stands when the store cannot answer, and when it names a
// record whose newest save only the mirror holds: the window ended after the
// page saved it and before the store heard of it, and it is told now.
let sentActiveId: string | null = null;

export async function getActiveHistoryId(): Promise<string> {
  await migrateHistoryToSqlite();
  const answer = await invokeSqlite('db_get_active_history_id');
  if (answer === null) return getLocalActiveHistoryId();
  const id = typeof answer === 'string' ? answer : '';
  sentActiveId = id;
  const local = getLocalActiveHistoryId();
  if (local !== id && (await onlyMirrored(local))) {
    setActiveHistoryId(local);
    return local;
  }
  storeLocalActiveHistoryId(id);
  return id;
}

// Whether the record's newest save is the mirror's alone: never confirmed,
// and the store holds no version as new.
async function onlyMirrored(id: string): Promise<boolean> {
  const local = id ? readMirrorRecord(id) : null;
  if (!local || !unconfirmedIds().includes(id)) return false;
  const outcome = await invokeSqliteOutcome('db_get_history', { request: { id } });
  if (!outcome) return false;
  const stored = historyRecordFromWire(outcome.answer);
  return !stored || timeValue(local) > timeValue(stored);
}

// Tells the store only of a change, so that a save is one call.
export function setActiveHistoryId(id: string): void {
  if (!hasWindow()) return;
  storeLocalActiveHistoryId(id);
  if (id === sentActiveId) return;
  sentActiveId = id;
  void invokeSqlite('db_set_active_history_id', { request: { id: id || null } }).then((answer) => {
    if (answer === null && sentActiveId === id) sentActiveId = null;
  });
}

function newRecord(id: string, snapshot: WorkflowSnapshot, title: string | undefined): HistoryRecord {
  const now = pageTimestamp();
  return {
    id,
    recordKind: 'creation',
    type: snapshot.contentType as HistoryRecord['type'],
    title: title || deriveHistoryTitle(snapshot),
    snapshot,
    status: deriveHistoryStatus(snapshot),
    unread: false,
    createdAt: now,
    updatedAt: now,
  };
}

// One write of the record into the mirror and one call to the store.
function saveAndActivate(record: HistoryRecord): HistoryRecord {
  writeMirrorRecord(record);
  markUnconfirmed(record.id);
  setActiveHistoryId(record.id);
  void sendUpsert(record);
  return record;
}

export function createHistoryRecord(snapshot: WorkflowSnapshot, title?: string): HistoryRecord | null {
  if (!isHistoryType(snapshot.contentType)) return null;
  return saveAndActivate(newRecord(newHistoryId(), snapshot, title));
}

// Records deleted in this session: a save still waiting for the user's pause
// must not bring one back.
const deletedIds = new Set<string>();

export function updateHistoryRecord(id: string, snapshot: WorkflowSnapshot, title?: string): HistoryRecord | null {
  if (!isHistoryType(snapshot.contentType) || deletedIds.has(id)) return null;
  const found = readMirrorRecord(id);
  // A record missing from the mirror is saved under its own id: the store
  // keeps its creation time and locked title.
  if (!found) return saveAndActivate(newRecord(id, snapshot, title));
  const status = deriveHistoryStatus(snapshot);
  return saveAndActivate({
    ...found,
    type: snapshot.contentType,
    title: found.titleLocked ? found.title : title || deriveHistoryTitle(snapshot),
    snapshot,
    status,
    unread: found.unread || (found.status === 'running' && status !== 'running'),
    updatedAt: pageTimestamp(),
  });
}

export async function deleteHistoryRecord(id: string): Promise<void> {
  const mirror = loadLocalHistory();
  const found = mirror.find((record) => record.id === id);
  const rest = mirror.filter((record) => record.id !== id);
  deletedIds.add(id);
  removeMirrorRecord(id);
  if (getLocalActiveHistoryId() === id) setActiveHistoryId('');
  await invokeSqlite('db_delete_history', {
    request: { id, snapshot: found?.snapshot, remainingSnapshots: rest.map((record) => record.snapshot) },
  });
}

// Changes the mirror's entry of a record, when it holds one.
function changeMirrored(id: string, change: (record: HistoryRecord) => HistoryRecord): void {
  const record = readMirrorRecord(id);
  if (record) writeMirrorRecord(change(record));
}

export async function renameHistoryRecord(id: string, title: string): Promise<boolean> {
  const trimmed = title.trim();
  if (!trimmed) return false;
  const cut = truncateUtf16Safe(trimmed, RENAME_LIMIT);
  const now = pageTimestamp();
  changeMirrored(id, (record) => ({ ...record, title: cut, titleLocked: true, updatedAt: now }));
  const answer = await invokeSqlite('db_rename_history', { request: { id, title: cut } });
  return answer !== false;
}

export async function duplicateHistoryRecord(id: string): Promise<HistoryRecord | null> {
  const found = readMirrorRecord(id);
  if (!found) {
    const row = await invokeSqlite('db_duplicate_history', { request: { id } });
    const record = historyRecordFromWire(row);
    if (record) writeMirrorRecord(record);
    return record;
  }
  const now = pageTimestamp();
  const copy: HistoryRecord = {
    ...found,
    id: newHistoryId(),
    title: truncateUtf16Safe(`${found.title} 副本`, RENAME_LIMIT),
    titleLocked: true,
    status: 'idle',
    unread: false,
    createdAt: now,
    updatedAt: now,
  };
  writeMirrorRecord(copy);
  markUnconfirmed(copy.id);
  await sendUpsert(copy);
  return copy;
}

export async function markHistoryRead(id: string): Promise<void> {
  const record = readMirrorRecord(id);
  if (record?.unread) writeMirrorRecord({ ...record, unread: false });
  await invokeSqlite('db_mark_history_read', { request: { id } });
}

function searchText(record: HistoryRecord): string {
  const outline = record.snapshot?.outlineData ?? {};
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return [
    text(record.title),
    text(record.summary),
    historySearchWords(record.type),
    text(record.snapshot?.inputContent),
    text(outline.articleTitle),
    text(outline.strategy),
    text(outline.style),
  ]
    .join(' ')
    .toLowerCase();
}

export function searchLocalHistory(query: string): HistoryRecord[] {
  const needle = query.trim().toLowerCase();
  const mirror = loadLocalHistory();
  if (!needle) return mirror;
  return mirror.filter((record) => searchText(record).includes(needle));
}
