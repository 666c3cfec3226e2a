import type { HistoryRecordInput } from '../shared/bridge/commands/library';
import type { WorkflowSnapshot } from '../shared/workflow_snapshot';
import { deriveHistoryStatus, deriveHistoryTitle, isHistoryType, type HistoryStatus, type HistoryType } from './history_text';

// What a list shows of a record.
export interface HistoryRow {
  id: string;
  recordKind: string;
  type: HistoryType;
  title: string;
  titleLocked?: boolean;
  summary?: string;
  status: HistoryStatus | string;
  unread: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface HistoryRecord extends HistoryRow {
  snapshot: WorkflowSnapshot;
}

type Loose = Record<string, unknown>;

export function pageTimestamp(): string {
  return new Date().toISOString();
}

export function newHistoryId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `history-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// A light row of the store's list, or the row part of a whole record.
export function historyRowFromWire(row: unknown): HistoryRow | null {
  if (!row || typeof row !== 'object') return null;
  const wire = row as Loose;
  const snapshot = wire.snapshot as Loose | null | undefined;
  const type = nonEmptyText(wire.recordType) ?? nonEmptyText(wire.type) ?? nonEmptyText(snapshot?.contentType) ?? '';
  if (!isHistoryType(type)) return null;
  const record: HistoryRow = {
    id: typeof wire.id === 'string' ? wire.id : String(wire.id ?? ''),
    recordKind: nonEmptyText(wire.recordKind) ?? 'creation',
    type,
    title: nonEmptyText(wire.title) ?? (snapshot ? deriveHistoryTitle(snapshot as unknown as WorkflowSnapshot) : ''),
    titleLocked: Boolean(wire.titleLocked),
    status: nonEmptyText(wire.status) ?? 'idle',
    unread: Boolean(wire.unread),
    createdAt: nonEmptyText(wire.createdAt) ?? pageTimestamp(),
    updatedAt: nonEmptyText(wire.updatedAt) ?? pageTimestamp(),
  };
  const summary = nonEmptyText(wire.summary);
  if (summary !== null) record.summary = summary;
  return record;
}

export function historyRecordFromWire(row: unknown): HistoryRecord | null {
  const snapshot = (row as Loose | null | undefined)?.snapshot as WorkflowSnapshot | null | undefined;
  if (snapshot === undefined || snapshot === null) return null;
  const record = historyRowFromWire(row);
  return record && { ...record, snapshot };
}

// The store requires a title; mirrors written by older pages may lack one,
// so a missing title is derived rather than sent empty.
export function historyRecordToWire(record: HistoryRecord): HistoryRecordInput {
  return {
    id: record.id,
    recordKind: record.recordKind || 'creation',
    recordType: record.type,
    title: nonEmptyText(record.title) ?? deriveHistoryTitle(record.snapshot ?? {}),
    titleLocked: Boolean(record.titleLocked),
    ...(record.summary !== undefined && { summary: record.summary }),
    snapshot: record.snapshot,
    status: nonEmptyText(record.status) ?? deriveHistoryStatus(record.snapshot ?? {}),
    unread: Boolean(record.unread),
    createdAt: record.createdAt,
    updatedAt: record.updatedAt,
  };
}
