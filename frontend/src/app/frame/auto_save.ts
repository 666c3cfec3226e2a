import { createHistoryRecord, getLocalActiveHistoryId, updateHistoryRecord } from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { deriveHistoryTitle, isHistoryType } from '../../library/history_text';
import { snapshotWorkflow, useWorkflowStore } from '../../studio/store';
import type { WorkflowSnapshot } from '../../studio/workflow_types';

export function isEmptyWorkspace(snapshot: WorkflowSnapshot): boolean {
  return (
    snapshot.inputContent.trim() === '' &&
    snapshot.inputFiles.length === 0 &&
    !snapshot.outlineData &&
    !snapshot.finalContent
  );
}

// Writes the workspace into the active record (creating one when none is
// active). Answers the saved record, or null when nothing was to be saved.
export function autoSaveWorkspace(viewOpen: boolean, activeHistoryId: string): HistoryRecord | null {
  const state = useWorkflowStore.getState();
  if (viewOpen && !activeHistoryId) return null;
  if (!isHistoryType(state.contentType)) return null;
  const snapshot = snapshotWorkflow(state);
  if (isEmptyWorkspace(snapshot)) return null;
  const title = deriveHistoryTitle(snapshot);
  const targetId = activeHistoryId || getLocalActiveHistoryId();
  return targetId ? updateHistoryRecord(targetId, snapshot, title) : createHistoryRecord(snapshot, title);
}
