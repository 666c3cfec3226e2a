import { setActiveHistoryId } from '../../library/history';
import type { InputFile } from '../../shared/workflow_snapshot';
import { claimWorkspace } from '../../studio/workspace/run_guard';
import { useWorkflowStore } from '../../studio/workspace/store';
import type { FrameStore } from '../frame_store';
import { confirmLeaveGeneration } from '../frame/generation_guard';
import { trendAttachments, trendPrompt, videoAttachments, videoPrompt, type TrendHandOffItem, type VideoHandOff } from './hand_off_prompts';
import { fetchTrendArticleText } from './trend_article';

// Opens step 1 of a new creation with the given input. The active record is
// let go first, so that no save of the new input reaches the previous record.
function openNewCreation(frame: FrameStore, text: string, contentType: string, files: InputFile[]): void {
  frame.setState({ activeHistoryId: '', recordSelected: false });
  setActiveHistoryId('');
  const store = useWorkflowStore.getState();
  store.setInputData(text, contentType, [], [], files);
  store.setShortDramaSubStep(1);
  store.setCurrentStep(1);
  frame.setState({ view: null });
}

// The last trend item the user chose: while an article loads the user may
// choose another, and the last choice wins whichever fetch ends first.
let latestTrendHandOff = 0;

// A trend item as the inspiration of a new creation of the current type.
export async function handOffTrendItem(frame: FrameStore, item: TrendHandOffItem, sourceName: string): Promise<void> {
  if (!confirmLeaveGeneration()) return;
  useWorkflowStore.getState().cancelActiveGeneration();
  const handOff = ++latestTrendHandOff;
  const claim = claimWorkspace();
  const article = await fetchTrendArticleText(item.url);
  // The fetch takes up to 8 seconds: a later choice replaces this one, and a
  // user who opened another creation meanwhile keeps it.
  if (handOff !== latestTrendHandOff || !claim.holds()) return;
  openNewCreation(frame, trendPrompt(item, sourceName, article), useWorkflowStore.getState().contentType, trendAttachments(item, Date.now()));
}

// A parsed video as the material of a new content video or short drama.
export function handOffParsedVideo(frame: FrameStore, handOff: VideoHandOff): void {
  if (!confirmLeaveGeneration()) return;
  useWorkflowStore.getState().cancelActiveGeneration();
  openNewCreation(frame, videoPrompt(handOff), handOff.targetType, videoAttachments(handOff, Date.now()));
}
