import { useShallow } from 'zustand/react/shallow';
import { useWorkflowStore } from '../../studio/store';
import { SNAPSHOT_FIELDS } from '../../studio/workflow_types';

// The workspace's data fields, each compared by identity: any change of one
// re-renders the frame, which is what the auto-save follows.
export function useWorkspaceFields(): unknown[] {
  return useWorkflowStore(useShallow((state) => SNAPSHOT_FIELDS.map((field) => state[field])));
}
