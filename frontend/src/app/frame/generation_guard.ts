import i18next from 'i18next';
import { confirmDialog } from '../../shared/ui/dialogs';
import { isGenerating, useWorkflowStore } from '../../studio/workspace/store';

// Asks before a running generation would be stopped; true when none runs.
export function confirmLeaveGeneration(): boolean {
  if (!isGenerating(useWorkflowStore.getState())) return true;
  return confirmDialog(i18next.t('switchCreationConfirmWithCancel'));
}
