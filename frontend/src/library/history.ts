import { hasWindow } from '../shared/storage';
import { truncateUtf16Safe } from '../shared/text';
import type { WorkflowSnapshot } from '../shared/workflow_snapshot';
import {
  getLocalActiveHistoryId,
  isMigrated,
  loadLocalHistory,
  markMigrated,
  mergeIntoMirror,
  saveLocalHistory,
  storeLocalActiveHistoryId,
} from './history_mirror';
import {
  historyRecordFromWire,
  historyRecordToWire,
  newHistoryId,
  pageTimestamp,
  type HistoryRecord,
} from './history_record';
import { invokeSqlite } from './api';
import { deriveHistoryStatus, deriveHistoryTitle, historySearchWords, isHistoryType } from './history_text';
import { isDesktopShell } from '../shared/bridge/shell_api';

export { getLocalActiveHistoryId, loadLocalHistory, saveLocalHistory } from './history_mirror';

export const RENAME_LIMIT = 80;
// The store's list size when the request names none, and its upper clamp.
const STORE_DEFAULT_LIMIT = 200;
const STORE_MAX_LIMIT = 500;

export interface ListHistoryRequest {
  query?: string;
  limit?: number;
}

function effectiveLimit(limit: number | undefined): number {
  if (limit === undefined || limit === null) return STORE_DEFAULT_LIMIT;
  return Math.min(STORE_MAX_LIMIT, Math.max(1, Math.trunc(limit)));
}

// Sends a record to the store; the stored row the store answers (with its
// own title lock and creation time) is laid over the mirror.
function sendUpsert(record: HistoryRecord): Promise<HistoryRecord | null> {
  return invokeSqlite('db_upsert_history', { record: historyRecordToWire(record) }).then((row) => {
    const stored = historyRecordFromWire(row);
    if (stored) saveLocalHistory(mergeIntoMirror(loadLocalHistory(), [stored]));
    return stored;
  });
}

// The one-time copy of a local-only history into the store. The flag is set
// only when every copy reached the store, so nothing is lost to a failed copy.
export async function migrateHistoryToSqlite(): Promise<void> {
  if (!hasWindow() || !isDesktopShell() || isMigrated()) return;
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

export async function listHistory(request: ListHistoryRequest = {}): Promise<HistoryRecord[]> {
  await migrateHistoryToSqlite();
  const answer = await invokeSqlite('db_list_history', { request });
  if (Array.isArray(answer)) {
    const records = answer.map(historyRecordFromWire).filter((record): record is HistoryRecord => record !== null);
    // Only an unfiltered list shorter than its limit is the whole store; any
    // other answer (the five newest, a search) is merged, never substituted.
    const complete = !request.query?.trim() && answer.length < effectiveLimit(request.limit);
    saveLocalHistory(complete ? records : mergeIntoMirror(loadLocalHistory(), records));
    return records;
  }
  if (request.query && request.query !== '') return searchLocalHistory(request.query);
  return loadLocalHistory();
}

export async function getActiveHistoryId(): Promise<string> {
  await migrateHistoryToSqlite();
  const answer = await invokeSqlite('db_get_active_history_id');
  if (answer === null) return getLocalActiveHistoryId();
  const id = typeof answer === 'string' ? answer : '';
  if (id) storeLocalActiveHistoryId(id);
  return id;
}

export function setActiveHistoryId(id: string): void {
  if (!hasWindow()) return;
  storeLocalActiveHistoryId(id);
  void invokeSqlite('db_set_active_history_id', { request: { id: id || null } });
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

function saveAndActivate(record: HistoryRecord, mirror: HistoryRecord[]): HistoryRecord {
  saveLocalHistory(mirror);
  setActiveHistoryId(record.id);
  void sendUpsert(record);
  return record;
}

export function createHistoryRecord(snapshot: WorkflowSnapshot, title?: string): HistoryRecord | null {
  if (!isHistoryType(snapshot.contentType)) return null;
  const record = newRecord(newHistoryId(), snapshot, title);
  return saveAndActivate(record, [record, ...loadLocalHistory()]);
}

export function updateHistoryRecord(id: string, snapshot: WorkflowSnapshot, title?: string): HistoryRecord | null {
  if (!isHistoryType(snapshot.contentType)) return null;
  const mirror = loadLocalHistory();
  const found = mirror.find((record) => record.id === id);
  // A record missing from a partial mirror is saved under its own id: the
  // store keeps its creation time and locked title.
  if (!found) {
    const record = newRecord(id, snapshot, title);
    return saveAndActivate(record, [record, ...mirror]);
  }
  const status = deriveHistoryStatus(snapshot);
  const updated: HistoryRecord = {
    ...found,
    type: snapshot.contentType,
    title: found.titleLocked ? found.title : title || deriveHistoryTitle(snapshot),
    snapshot,
    status,
    unread: found.unread || (found.status === 'running' && status !== 'running'),
    updatedAt: pageTimestamp(),
  };
  return saveAndActivate(
    updated,
    mirror.map((record) => (record.id === id ? updated : record)),
  );
}

export async function deleteHistoryRecord(id: string): Promise<void> {
  const mirror = loadLocalHistory();
  const found = mirror.find((record) => record.id === id);
  const rest = mirror.filter((record) => record.id !== id);
  saveLocalHistory(rest);
  if (getLocalActiveHistoryId() === id) setActiveHistoryId('');
  await invokeSqlite('db_delete_history', {
    request: { id, snapshot: found?.snapshot, remainingSnapshots: rest.map((record) => record.snapshot) },
  });
}

export async function renameHistoryRecord(id: string, title: string): Promise<boolean> {
  const trimmed = title.trim();
  if (!trimmed) return false;
  const cut = truncateUtf16Safe(trimmed, RENAME_LIMIT);
  const now = pageTimestamp();
  saveLocalHistory(
    loadLocalHistory().map((record) =>
      record.id === id ? { ...record, title: cut, titleLocked: true, updatedAt: now } : record,
    ),
  );
  const answer = await invokeSqlite('db_rename_history', { request: { id, title: cut } });
  return answer !== false;
}

export async function duplicateHistoryRecord(id: string): Promise<HistoryRecord | null> {
  const mirror = loadLocalHistory();
  const found = mirror.find((record) => record.id === id);
  if (!found) {
    const row = await invokeSqlite('db_duplicate_history', { request: { id } });
    const record = historyRecordFromWire(row);
    if (record) saveLocalHistory([record, ...loadLocalHistory()]);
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
  saveLocalHistory([copy, ...mirror]);
  await sendUpsert(copy);
  return copy;
}

export async function markHistoryRead(id: string): Promise<void> {
  saveLocalHistory(loadLocalHistory().map((record) => (record.id === id ? { ...record, unread: false } : record)));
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
