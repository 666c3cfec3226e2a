import { useEffect } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { createHistoryRecord, getLocalActiveHistoryId, updateHistoryRecord } from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { deriveHistoryTitle, isHistoryType } from '../../library/history_text';
import { useHistoryStore } from '../../library/store';
import { SNAPSHOT_FIELDS, type WorkflowSnapshot } from '../../shared/workflow_snapshot';
import { snapshotWorkflow, useWorkflowStore } from '../../studio/workspace/store';
import { useFrame, useFrameStore } from './frame_store';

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

// Saves on every change of the workspace's data fields (each compared by
// identity), of the view and of the active record; no delay.
export function useAutoSave(): void {
  const frame = useFrameStore();
  const { ready, view, activeHistoryId } = useFrame(
    useShallow((state) => ({ ready: state.ready, view: state.view, activeHistoryId: state.activeHistoryId })),
  );
  // A new list only when one of the fields changed.
  const workspaceFields = useWorkflowStore(useShallow((state) => SNAPSHOT_FIELDS.map((field) => state[field])));
  useEffect(() => {
    if (!ready) return;
    try {
      const saved = autoSaveWorkspace(view !== null, activeHistoryId);
      if (!saved) return;
      if (saved.id !== activeHistoryId) frame.setState({ activeHistoryId: saved.id });
      useHistoryStore.getState().historyChanged();
    } catch (error) {
      console.warn('Auto-save failed:', error);
    }
  }, [frame, ready, view, activeHistoryId, workspaceFields]);
}
