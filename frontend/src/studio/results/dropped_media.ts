import { loadLocalHistory } from '../../library/history';
import { snapshotWorkflow, useWorkflowStore } from '../workspace/store';
import { deleteUnreferencedMedia } from './api';

// A file generated for an answer nobody takes any more (the item was
// stopped or generated again meanwhile) is referred to by nothing. The
// library's clean-up of a deleted record removes exactly such files: it is
// asked to delete a record that was never stored, holding only this file,
// while the open workspace and every stored creation count as referring.
export async function discardDroppedMedia(path: string | undefined): Promise<void> {
  if (!path) return;
  await deleteUnreferencedMedia({ finalContent: { mediaItems: [{ path }] } }, [
    snapshotWorkflow(useWorkflowStore.getState()),
    ...loadLocalHistory().map((record) => record.snapshot),
  ]);
}
