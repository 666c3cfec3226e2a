import { useWorkflowStore } from '../../studio/workspace/store';
import { STUDIO_SCREENS, studioView } from './studio_route';

interface StudioAreaProps {
  contentType: string;
  currentStep: number;
}

export function StudioArea({ contentType, currentStep }: StudioAreaProps) {
  const view = studioView(contentType, currentStep);
  const Screen = view ? STUDIO_SCREENS[view] : undefined;
  // A screen holds state of the creation it shows (a conversation, unsaved
  // prompt edits, answers still out), so another creation gets fresh
  // screens. Step 1 is where a submit makes the new creation out of what it
  // shows, so it stays.
  const epoch = useWorkflowStore((state) => state.workspaceEpoch);
  // While the next step's screen loads, the previous one is gone rather
  // than kept hidden and still running.
  return Screen ? <Screen key={view === 'input' ? undefined : epoch} /> : null;
}
