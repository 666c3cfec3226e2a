import { writeMirrorRecord } from '../library/history_mirror';
import type { HistoryRecord } from '../library/history_record';

// Puts records into the page's local mirror, as earlier saves would have.
export function seedMirror(records: HistoryRecord[]): void {
  for (const record of records) writeMirrorRecord(record);
}

// A record as the store's light list answers it: without its snapshot.
export function lightRow(record: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).filter(([key]) => key !== 'snapshot'));
}
