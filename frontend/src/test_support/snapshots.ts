import type { HistoryRecord } from '../library/history_record';
import { blankSnapshot, type WorkflowSnapshot } from '../shared/workflow_snapshot';

export function snapshotWith(fields: Partial<WorkflowSnapshot>): WorkflowSnapshot {
  return { ...blankSnapshot(fields.contentType ?? 'image', {}), ...fields };
}

export function recordWith(fields: Partial<HistoryRecord> & { id: string }): HistoryRecord {
  return {
    recordKind: 'creation',
    type: 'image',
    title: fields.id,
    snapshot: snapshotWith({ inputContent: fields.id }),
    status: 'idle',
    unread: false,
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
    ...fields,
  };
}
