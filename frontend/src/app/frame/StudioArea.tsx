import { Suspense } from 'react';
import { STUDIO_SCREENS, studioView } from './studio_route';

interface StudioAreaProps {
  contentType: string;
  currentStep: number;
}

export function StudioArea({ contentType, currentStep }: StudioAreaProps) {
  const view = studioView(contentType, currentStep);
  const Screen = view ? STUDIO_SCREENS[view] : undefined;
  return Screen ? (
    <Suspense fallback={null}>
      <Screen />
    </Suspense>
  ) : null;
}
