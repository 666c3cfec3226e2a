import { hasWindow, readStored, removeStored, writeStored } from '../shared/storage';
import type { HistoryRecord } from './history_record';
import { isHistoryType } from './history_text';

// Written by older pages: the whole mirror as one array, rewritten on every
// save. It is read once and split into one entry per record.
export const HISTORY_KEY = 'tessellarium_creation_history';
// One entry per record, so that a save writes only its own record.
export const RECORD_KEY_PREFIX = 'tessellarium_history_record:';
// The ids of records saved here whose save the store has not yet confirmed.
export const UNCONFIRMED_KEY = 'tessellarium_history_unconfirmed';
export const ACTIVE_HISTORY_KEY = 'tessellarium_active_history_id';
export const MIGRATED_KEY = 'tessellarium_sqlite_history_migrated_v1';
export const MIRROR_LIMIT = 200;

export function timeValue(record: { updatedAt: string }): number {
  const value = Date.parse(record.updatedAt);
  return Number.isNaN(value) ? 0 : value;
}

export function newestFirst<T extends { updatedAt: string }>(records: T[]): T[] {
  return [...records].sort((left, right) => timeValue(right) - timeValue(left));
}

function isMirrorElement(value: unknown): value is HistoryRecord {
  return (
    typeof value === 'object' &&
    value !== null &&
    'id' in value &&
    typeof value.id === 'string' &&
    'snapshot' in value &&
    'type' in value &&
    isHistoryType(value.type)
  );
}

function parseRecord(text: string | null): HistoryRecord | null {
  if (!text) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return isMirrorElement(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

function storageKeys(): string[] {
  if (!hasWindow()) return [];
  const keys: string[] = [];
  try {
    for (let index = 0; index < localStorage.length; index += 1) {
      const key = localStorage.key(index);
      if (key?.startsWith(RECORD_KEY_PREFIX)) keys.push(key);
    }
  } catch {
    return [];
  }
  return keys;
}

// An older page's array becomes one entry per record; its records keep
// whatever the migration flag says about them.
function splitLegacyMirror(): void {
  const text = readStored(HISTORY_KEY);
  if (text === null) return;
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(text);
  } catch {
    // An unreadable array is dropped below.
  }
  if (Array.isArray(parsed)) {
    for (const record of newestFirst(parsed.filter(isMirrorElement)).slice(0, MIRROR_LIMIT)) {
      if (readStored(RECORD_KEY_PREFIX + record.id) === null) writeMirrorRecord(record);
    }
  }
  removeStored(HISTORY_KEY);
}

export function readMirrorRecord(id: string): HistoryRecord | null {
  splitLegacyMirror();
  return parseRecord(readStored(RECORD_KEY_PREFIX + id));
}

// Every mirrored record, newest first. Reads each entry: for the history's
// fallbacks, never on the way of a save.
export function loadLocalHistory(): HistoryRecord[] {
  splitLegacyMirror();
  const records = storageKeys()
    .map((key) => parseRecord(readStored(key)))
    .filter((record): record is HistoryRecord => record !== null);
  return newestFirst(records);
}

export function unconfirmedIds(): string[] {
  const text = readStored(UNCONFIRMED_KEY);
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

function storeUnconfirmed(ids: string[]): void {
  if (ids.length === 0) removeStored(UNCONFIRMED_KEY);
  else writeStored(UNCONFIRMED_KEY, JSON.stringify(ids));
}

export function markUnconfirmed(id: string): void {
  const ids = unconfirmedIds();
  if (!ids.includes(id)) storeUnconfirmed([...ids, id]);
}

export function markConfirmed(id: string): void {
  const ids = unconfirmedIds();
  if (ids.includes(id)) storeUnconfirmed(ids.filter((other) => other !== id));
}

// Removes the oldest confirmed entries beyond the limit (all of them when
// `keep` is 0); a record the store has not confirmed is never dropped.
function dropOldest(keep: number): boolean {
  const unconfirmed = new Set(unconfirmedIds());
  const droppable = loadLocalHistory().filter((record) => !unconfirmed.has(record.id));
  const extra = droppable.slice(Math.max(0, keep - unconfirmed.size));
  for (const record of extra) removeStored(RECORD_KEY_PREFIX + record.id);
  return extra.length > 0;
}

// One write of one record. A full storage never throws here: the oldest
// confirmed records make room, halving the mirror until the write fits, and
// at worst the write is skipped. The store stays the record of truth.
export function writeMirrorRecord(record: HistoryRecord): void {
  if (!hasWindow() || !isHistoryType(record.type)) return;
  const text = JSON.stringify(record);
  let keep = MIRROR_LIMIT;
  while (!writeStored(RECORD_KEY_PREFIX + record.id, text)) {
    keep = Math.floor(keep / 2);
    if (!dropOldest(keep) && keep === 0) return;
  }
}

export function removeMirrorRecord(id: string): void {
  removeStored(RECORD_KEY_PREFIX + id);
  markConfirmed(id);
}

// Keeps the newest records within the limit; run once a session, not per save.
export function trimMirror(): void {
  if (storageKeys().length > MIRROR_LIMIT) dropOldest(MIRROR_LIMIT);
}

export function getLocalActiveHistoryId(): string {
  return readStored(ACTIVE_HISTORY_KEY) ?? '';
}

export function storeLocalActiveHistoryId(id: string): void {
  if (id) writeStored(ACTIVE_HISTORY_KEY, id);
  else removeStored(ACTIVE_HISTORY_KEY);
}

export function isMigrated(): boolean {
  return readStored(MIGRATED_KEY) === 'true';
}

export function markMigrated(): void {
  writeStored(MIGRATED_KEY, 'true');
}
