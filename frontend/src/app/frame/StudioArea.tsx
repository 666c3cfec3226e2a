import { Suspense } from 'react';
import { useWorkflowStore } from '../../studio/workspace/store';
import { STUDIO_SCREENS, studioView } from './studio_route';

interface StudioAreaProps {
  contentType: string;
  currentStep: number;
}

export function StudioArea({ contentType, currentStep }: StudioAreaProps) {
  const view = studioView(contentType, currentStep);
  const Screen = view ? STUDIO_SCREENS[view] : undefined;
  // The poster conversation lives in its screen, so another creation gets a
  // fresh screen rather than the previous conversation.
  const epoch = useWorkflowStore((state) => state.workspaceEpoch);
  // A boundary per step: while the next step's screen loads, the previous
  // one is gone rather than kept hidden and still running.
  return Screen ? (
    <Suspense key={view} fallback={null}>
      <Screen key={view === 'posterChat' ? epoch : undefined} />
    </Suspense>
  ) : null;
}
