import type { OutlineData } from '../../../shared/workflow_snapshot';
import type { ResultsRun } from '../results_run';
import { useWorkflowStore } from '../../workspace/store';
import { illustrationIndexes, withIllustrationPrompt, withNewIllustration, withoutIllustration, withoutMarker } from './article_illustrations';
import {
  articleParts,
  defaultIllustrationPrompt,
  insertIllustrationMarker,
  nextIllustrationNumber,
  type EditorSelection,
} from './editor_blocks';

// What the article editor does to the outline and the items when it inserts,
// re-prompts or deletes an illustration. Each outline change is the screen's
// own: it starts no generation run.

const store = () => useWorkflowStore.getState();

function storeOwnOutline(run: ResultsRun, outline: OutlineData) {
  run.markOwnChange();
  store().setOutlineData(outline);
}

// A new illustration at the insertion point waits for its prompt to be saved.
export function insertIllustration(run: ResultsRun, text: string, selection: EditorSelection): { number: number; prompt: string } | null {
  const outline = store().outlineData;
  const parts = articleParts(text);
  const part = parts[selection.part];
  if (!outline || part === undefined || selection.part % 2 === 1) return null;
  const itemIds = run.getState().items.map((item) => item.id);
  const number = nextIllustrationNumber(text, illustrationIndexes(outline), itemIds);
  const prompt = defaultIllustrationPrompt(part, Math.min(selection.end, part.length));
  storeOwnOutline(run, withNewIllustration(outline, number, prompt));
  run.addPendingItem(number);
  run.setContent(insertIllustrationMarker(text, selection, number));
  return { number, prompt };
}

export async function saveIllustrationPrompt(run: ResultsRun, number: number, prompt: string) {
  const outline = store().outlineData;
  if (!outline) return;
  const changed = withIllustrationPrompt(outline, number, prompt);
  storeOwnOutline(run, changed);
  await run.regenerateItem(number, changed);
}

export function deleteIllustration(run: ResultsRun, text: string, number: number, marker: string) {
  const outline = store().outlineData;
  if (outline) storeOwnOutline(run, withoutIllustration(outline, number, marker));
  run.removeItem(number);
  run.setContent(withoutMarker(text, marker));
}
