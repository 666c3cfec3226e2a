import type { OutlineData } from '../../shared/workflow_snapshot';
import { isCoverPreviewStale } from '../style/cover_signature';


export interface NextStepState {
  type: string;
  subStep: number;
  running: boolean;
  storyboardBusy: boolean;
  coverBusy: boolean;
}

export function nextStepLocked(state: NextStepState): boolean {
  return state.running || state.storyboardBusy || (state.type === 'image' && state.coverBusy);
}

// The next button's label: a translation key, or the step's own text.
export function nextStepLabel(state: NextStepState): { key: string } | { text: string } {
  if (state.type === 'short_drama' && state.subStep === 1) return { key: state.storyboardBusy ? 'generatingStoryboard' : 'generateStoryboard' };
  if (state.running || state.coverBusy) return { text: '生成中...' };
  if (state.type === 'content_video') return { text: '生成视频' };
  return { key: 'nextStep' };
}

export type NextStepAction = 'none' | 'staleCover' | 'storyboards' | 'results';

export function nextStepAction(state: NextStepState, outline: OutlineData): NextStepAction {
  if (state.running || state.coverBusy) return 'none';
  if (state.type === 'image' && isCoverPreviewStale(outline)) return 'staleCover';
  if (state.type === 'short_drama' && state.subStep === 1) return 'storyboards';
  return 'results';
}
