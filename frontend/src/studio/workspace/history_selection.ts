import { createHistoryRecord, updateHistoryRecord } from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { deriveHistoryTitle } from '../../library/history_text';
import { snapshotWorkflow, useWorkflowStore } from './store';

export const HISTORY_REQUEST_EVENT = 'tessellarium:history-request';

// Tells the frame which creation record the studio saved.
export function requestHistorySelection(id?: string): void {
  window.dispatchEvent(new CustomEvent(HISTORY_REQUEST_EVENT, { detail: { action: 'select-recent', id } }));
}

// Writes the workspace as it is now into the given record, or into a new one.
export function saveWorkflowToHistory(id?: string): HistoryRecord | null {
  const snapshot = snapshotWorkflow(useWorkflowStore.getState());
  const title = deriveHistoryTitle(snapshot);
  return id ? updateHistoryRecord(id, snapshot, title) : createHistoryRecord(snapshot, title);
}
