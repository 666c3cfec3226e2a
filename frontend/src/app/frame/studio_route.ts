import { lazy, type ComponentType } from 'react';

export type StudioView = 'posterChat' | 'input' | 'outline' | 'results' | 'publish';

const STEP_VIEWS: Record<number, StudioView> = { 1: 'input', 2: 'outline', 3: 'results', 4: 'publish' };

export function studioView(contentType: string, currentStep: number): StudioView | null {
  if (contentType === 'poster' && currentStep >= 2) return 'posterChat';
  return STEP_VIEWS[currentStep] ?? null;
}

// The screens of the studio steps, added here as each one is built; a step
// whose screen does not exist yet shows nothing. Every step loads when first
// shown, step 1 included: the frame paints first, and the input step follows
// from the embedded files a moment later.
export const STUDIO_SCREENS: Partial<Record<StudioView, ComponentType>> = {
  input: lazy(() => import('../../studio/input/InputStep').then((module) => ({ default: module.InputStep }))),
  outline: lazy(() => import('../../studio/outline/OutlineEditorStep')),
  results: lazy(() => import('../../studio/results/ResultsStep')),
  publish: lazy(() => import('../../studio/publish/PublishStep')),
  posterChat: lazy(() => import('../../studio/poster/PosterChat')),
};
