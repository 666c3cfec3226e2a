import i18next from 'i18next';
import { flushSync } from 'react-dom';
import {
  deleteHistoryRecord,
  duplicateHistoryRecord,
  markHistoryRead,
  readHistoryRecord,
  renameHistoryRecord,
  setActiveHistoryId,
} from '../../library/history';
import type { HistoryRow } from '../../library/history_record';
import { useHistoryStore } from '../../library/store';
import { afterNextPaint, confirmDialog, promptDialog } from '../../shared/ui/dialogs';
import { blankSnapshot } from '../../shared/workflow_snapshot';
import { isGenerating, useWorkflowStore } from '../../studio/workspace/store';
import { flushAutoSave, noteWorkspaceRestored } from './auto_save';
import type { FrameStore } from '../frame_store';
import { confirmLeaveGeneration } from './generation_guard';

function historyChanged(): void {
  useHistoryStore.getState().historyChanged();
}

function resetToBlank(frame: FrameStore, type: string): void {
  const store = useWorkflowStore.getState();
  frame.setState({ activeHistoryId: '', recordSelected: false });
  setActiveHistoryId('');
  store.restoreWorkflow(blankSnapshot(type, store.modelOverrides));
}

// A creation entry: with a view open over the same type it only closes the
// view; otherwise a blank creation of that type, after the generation guard.
export function startNewCreation(frame: FrameStore, type: string): void {
  if (frame.getState().view !== null && type === useWorkflowStore.getState().contentType) {
    frame.setState({ view: null });
    return;
  }
  if (!confirmLeaveGeneration()) return;
  useWorkflowStore.getState().cancelActiveGeneration();
  frame.setState({ view: null });
  resetToBlank(frame, type);
}

// The logo: closes a view, else goes back to the first step.
export function goToFirstStep(frame: FrameStore): void {
  if (frame.getState().view !== null) {
    frame.setState({ view: null });
    return;
  }
  const store = useWorkflowStore.getState();
  if (store.currentStep === 1 && !isGenerating(store)) return;
  if (!confirmLeaveGeneration()) return;
  store.cancelActiveGeneration();
  store.setCurrentStep(1);
}

// Opening reads the record whole; a later open overtakes one still reading.
let openSequence = 0;

export async function openHistoryRecord(frame: FrameStore, row: HistoryRow): Promise<void> {
  const sequence = ++openSequence;
  if (row.id !== frame.getState().activeHistoryId) {
    if (!confirmLeaveGeneration()) return;
    const record = await readHistoryRecord(row.id);
    if (sequence !== openSequence || !record) return;
    const store = useWorkflowStore.getState();
    store.cancelActiveGeneration();
    // The auto-save writes what is pending into the record being left.
    flushAutoSave();
    store.restoreWorkflow(record.snapshot);
    noteWorkspaceRestored(record.id);
    frame.setState({ activeHistoryId: record.id });
    setActiveHistoryId(record.id);
  }
  void markHistoryRead(row.id);
  frame.setState({ recordSelected: true, view: null });
  historyChanged();
}

// A generation still running for the deleted record is stopped first, so
// that its late saves cannot bring the record back.
export function afterDelete(frame: FrameStore, record: HistoryRow): void {
  if (record.id !== frame.getState().activeHistoryId) return;
  useWorkflowStore.getState().cancelActiveGeneration();
  resetToBlank(frame, record.type);
}

interface HistoryRequestDetail {
  action?: string;
  id?: string;
}

// The studio names the record it saved, and asks for it to be selected.
export function followHistoryRequest(frame: FrameStore, detail: HistoryRequestDetail): void {
  if (detail.id) {
    frame.setState({ activeHistoryId: detail.id });
    setActiveHistoryId(detail.id);
  }
  historyChanged();
  if (detail.action === 'select-recent') {
    frame.setState({ recordSelected: true });
    if (frame.getState().view === 'history') frame.setState({ view: null });
  }
}

function renameRecord(record: HistoryRow): void {
  const answer = promptDialog(i18next.t('historyRename'), record.title);
  if (answer === null || answer.trim() === '') return;
  void renameHistoryRecord(record.id, answer).then(historyChanged);
}

function duplicateRecord(record: HistoryRow): void {
  void duplicateHistoryRecord(record.id).then(historyChanged);
}

function deleteRecord(frame: FrameStore, record: HistoryRow): void {
  if (!confirmDialog(i18next.t('historyDeleteConfirm'))) return;
  void deleteHistoryRecord(record.id).then(() => {
    afterDelete(frame, record);
    historyChanged();
  });
}

export type MenuAction = 'rename' | 'duplicate' | 'delete';

// Every item first closes the menu, and its dialog opens only once the
// closed menu has been painted: the dialog stops the page, and the menu
// would otherwise stay on the screen behind it.
export function runMenuAction(frame: FrameStore, action: MenuAction, record: HistoryRow): void {
  flushSync(() => frame.setState({ menu: null }));
  void afterNextPaint().then(() => {
    if (action === 'rename') renameRecord(record);
    else if (action === 'duplicate') duplicateRecord(record);
    else deleteRecord(frame, record);
  });
}
