import { hasWindow, readStored, removeStored, writeStored } from '../shared/storage';
import type { HistoryRecord } from './history_record';
import { isHistoryType } from './history_text';

export const HISTORY_KEY = 'tessellarium_creation_history';
export const ACTIVE_HISTORY_KEY = 'tessellarium_active_history_id';
export const MIGRATED_KEY = 'tessellarium_sqlite_history_migrated_v1';
export const MIRROR_LIMIT = 200;

function timeValue(record: HistoryRecord): number {
  const value = Date.parse(record.updatedAt);
  return Number.isNaN(value) ? 0 : value;
}

function mirrorRules(records: HistoryRecord[]): HistoryRecord[] {
  return records
    .filter((record) => isHistoryType(record.type))
    .sort((left, right) => timeValue(right) - timeValue(left))
    .slice(0, MIRROR_LIMIT);
}

function isMirrorElement(value: unknown): value is HistoryRecord {
  return typeof value === 'object' && value !== null && 'id' in value && 'snapshot' in value;
}

export function loadLocalHistory(): HistoryRecord[] {
  const text = readStored(HISTORY_KEY);
  if (!text) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return mirrorRules(parsed.filter(isMirrorElement));
}

// A full storage never throws here: the mirror is halved until it fits
// (newest records kept), and at worst the write is skipped. The store stays
// the record of truth either way.
export function saveLocalHistory(records: HistoryRecord[]): void {
  if (!hasWindow()) return;
  let kept = mirrorRules(records);
  while (!writeStored(HISTORY_KEY, JSON.stringify(kept))) {
    if (kept.length === 0) return;
    kept = kept.slice(0, Math.floor(kept.length / 2));
  }
}

// Store rows are laid over the mirror by id; a mirror record that is newer
// than the listed row (a change made while the list ran) stays.
export function mergeIntoMirror(mirror: HistoryRecord[], rows: HistoryRecord[]): HistoryRecord[] {
  const byId = new Map(mirror.map((record) => [record.id, record]));
  for (const row of rows) {
    const local = byId.get(row.id);
    if (!local || timeValue(local) <= timeValue(row)) byId.set(row.id, row);
  }
  return [...byId.values()];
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
