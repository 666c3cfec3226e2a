import { useEffect } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { createHistoryRecord, savesSettled, updateHistoryRecord } from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { deriveHistoryTitle, isHistoryType } from '../../library/history_text';
import { useHistoryStore } from '../../library/store';
import { onCloseRequest } from '../../shared/bridge/shell_api';
import { SNAPSHOT_FIELDS, type WorkflowSnapshot } from '../../shared/workflow_snapshot';
import { snapshotWorkflow, useWorkflowStore } from '../../studio/workspace/store';
import { useFrame, useFrameStore, type FrameStore } from '../frame_store';

// How long typing pauses before the workspace is saved.
export const SAVE_PAUSE_MS = 700;

export function isEmptyWorkspace(snapshot: WorkflowSnapshot): boolean {
  return (
    snapshot.inputContent.trim() === '' &&
    snapshot.inputFiles.length === 0 &&
    !snapshot.outlineData &&
    !snapshot.finalContent
  );
}

// A save waiting for the user's pause: the workspace as it was and the record
// it belongs to, taken when it changed, so that a record switch or a new
// creation can never redirect it.
interface PendingSave {
  frame: FrameStore;
  targetId: string;
  snapshot: WorkflowSnapshot;
}

let pending: PendingSave | null = null;
// The last save written: the same workspace for the same record is not written again.
let written: { targetId: string; snapshot: WorkflowSnapshot } | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;
// What the lists show of the last saved record; they reload only when it moves.
let lastListed = '';

// The save the workspace calls for now, or null when nothing is to be saved.
function workspaceSave(frame: FrameStore, viewOpen: boolean, activeHistoryId: string): PendingSave | null {
  const state = useWorkflowStore.getState();
  if (viewOpen && !activeHistoryId) return null;
  if (!isHistoryType(state.contentType)) return null;
  const snapshot = snapshotWorkflow(state);
  if (isEmptyWorkspace(snapshot)) return null;
  return { frame, targetId: activeHistoryId, snapshot };
}

// A new creation's save is overtaken once the studio has saved the creation
// into a record of its own and named it to the frame (a submit does): that
// record already holds a later workspace, and writing this one would make a
// second record of the same creation.
function overtaken({ frame, targetId }: PendingSave): boolean {
  return targetId === '' && frame.getState().activeHistoryId !== '';
}

function writeSave({ frame, targetId, snapshot }: PendingSave): HistoryRecord | null {
  const title = deriveHistoryTitle(snapshot);
  const saved = targetId ? updateHistoryRecord(targetId, snapshot, title) : createHistoryRecord(snapshot, title);
  if (!saved) return null;
  written = { targetId: saved.id, snapshot };
  // A new record becomes the active one, unless the user has moved on.
  if (saved.id !== targetId && frame.getState().activeHistoryId === targetId) frame.setState({ activeHistoryId: saved.id });
  const listed = [saved.id, saved.type, saved.title, saved.status, saved.unread].join('\n');
  if (listed !== lastListed) {
    lastListed = listed;
    useHistoryStore.getState().historyChanged();
  }
  return saved;
}

// Writes the waiting save at once (leaving a step or a record, closing the
// window, hiding the page). Answers the saved record, or null.
export function flushAutoSave(): HistoryRecord | null {
  clearTimeout(timer);
  const save = pending;
  pending = null;
  if (!save || overtaken(save)) return null;
  try {
    return writeSave(save);
  } catch (error) {
    console.warn('Auto-save failed:', error);
    return null;
  }
}

// The waiting save written and every save answered by the store.
export async function settleAutoSave(): Promise<void> {
  flushAutoSave();
  await savesSettled();
}

// The workspace has just been restored from a record: it is what the record
// holds, so it is not saved until it changes (a save would re-derive the
// record's title and move it to the top of the lists).
export function noteWorkspaceRestored(recordId: string): void {
  written = { targetId: recordId, snapshot: snapshotWorkflow(useWorkflowStore.getState()) };
}

function sameWorkspace(left: WorkflowSnapshot, right: WorkflowSnapshot): boolean {
  return SNAPSHOT_FIELDS.every((field) => left[field] === right[field]);
}

function schedule(save: PendingSave | null): void {
  // A save for another record, or from another step, is not merged into this one.
  const moved =
    pending !== null &&
    (save === null || pending.targetId !== save.targetId || pending.snapshot.currentStep !== save.snapshot.currentStep);
  if (moved) flushAutoSave();
  if (!save) return;
  if (written && written.targetId === save.targetId && sameWorkspace(written.snapshot, save.snapshot)) {
    pending = null;
    clearTimeout(timer);
    return;
  }
  pending = save;
  clearTimeout(timer);
  timer = setTimeout(flushAutoSave, SAVE_PAUSE_MS);
}

// Saves the workspace after the user's pause in changing it (its data
// fields, each compared by identity), and at once when the view, the step or
// the active record changes, when the page is hidden and before the window
// closes. A keystroke itself only takes note of the change.
export function useAutoSave(): void {
  const frame = useFrameStore();
  const { ready, view, activeHistoryId } = useFrame(
    useShallow((state) => ({ ready: state.ready, view: state.view, activeHistoryId: state.activeHistoryId })),
  );
  // A new list only when one of the fields changed.
  const workspaceFields = useWorkflowStore(useShallow((state) => SNAPSHOT_FIELDS.map((field) => state[field])));

  useEffect(() => {
    if (!ready) return;
    schedule(workspaceSave(frame, view !== null, activeHistoryId));
  }, [frame, ready, activeHistoryId, workspaceFields, view]);

  // A change of view is a save point of its own.
  useEffect(() => {
    flushAutoSave();
  }, [view]);

  useEffect(() => {
    const onHidden = () => {
      if (document.visibilityState === 'hidden') flushAutoSave();
    };
    document.addEventListener('visibilitychange', onHidden);
    window.addEventListener('pagehide', flushAutoSave);
    const stopClose = onCloseRequest(settleAutoSave);
    return () => {
      document.removeEventListener('visibilitychange', onHidden);
      window.removeEventListener('pagehide', flushAutoSave);
      stopClose();
      flushAutoSave();
    };
  }, []);
}
