import { loadableScreen, type LoadableScreen } from '../loadable_screen';

export type StudioView = 'posterChat' | 'input' | 'outline' | 'results' | 'publish';

const STEP_VIEWS: Record<number, StudioView> = { 1: 'input', 2: 'outline', 3: 'results', 4: 'publish' };

export function studioView(contentType: string, currentStep: number): StudioView | null {
  if (contentType === 'poster' && currentStep >= 2) return 'posterChat';
  return STEP_VIEWS[currentStep] ?? null;
}

// The screens of the studio steps, added here as each one is built; a step
// whose screen does not exist yet shows nothing. Every step's code loads
// apart, step 1 included: the frame paints first, and the input step follows
// from the embedded files a moment later.
export const STUDIO_SCREENS: Partial<Record<StudioView, LoadableScreen>> = {
  input: loadableScreen(() => import('../../studio/input/InputStep').then((module) => ({ default: module.InputStep }))),
  outline: loadableScreen(() => import('../../studio/outline/OutlineEditorStep')),
  results: loadableScreen(() => import('../../studio/results/ResultsStep')),
  publish: loadableScreen(() => import('../../studio/publish/PublishStep')),
  posterChat: loadableScreen(() => import('../../studio/poster/PosterChat')),
};
