import { Suspense } from 'react';
import { useWorkflowStore } from '../../studio/store';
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
  return Screen ? (
    <Suspense fallback={null}>
      <Screen key={view === 'posterChat' ? epoch : undefined} />
    </Suspense>
  ) : null;
}
