import type { OutlineData } from '../../../shared/workflow_snapshot';
import { useWorkflowStore } from '../../workspace/store';

// Writes whole-outline fields into the outline the store holds now.
export function setOutlineFields(patch: Partial<OutlineData>): void {
  const store = useWorkflowStore.getState();
  if (store.outlineData) store.setOutlineData({ ...store.outlineData, ...patch });
}

export function lengthFooter(text: string, busy: boolean, unit = '字'): string {
  return busy ? '生成中' : `${String(text.length)}${unit}`;
}
