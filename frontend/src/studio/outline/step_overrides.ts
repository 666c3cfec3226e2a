import { normalizeModelOverrides } from '../../generation/model_overrides';
import type { ModelOverrides, OutlineData } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';

// The overrides of every request of step 2: the outline's own, else the
// studio's.
export function stepOverrides(outline: OutlineData | null = useWorkflowStore.getState().outlineData): ModelOverrides {
  const own = normalizeModelOverrides(outline?.model_overrides);
  return Object.keys(own).length > 0 ? own : normalizeModelOverrides(useWorkflowStore.getState().modelOverrides);
}

export function hasOverrides(overrides: ModelOverrides): boolean {
  return Object.keys(overrides).length > 0;
}
