import { createStore, type StoreApi } from 'zustand';
import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';
import { effectiveOverrides, normalizeResultsOutline } from './results_outline';
import { failedItem, type ResultItem } from './run_items';

export interface ResultsState {
  // The workspace the items belong to: until the run starts for another
  // creation, the screen still holds the previous one's items.
  epoch: number;
  items: ResultItem[];
  // Ids whose image or video element has loaded.
  loaded: ReadonlySet<number>;
  title: string;
  content: string;
  description: string;
  copyRunning: boolean;
  copyError: string;
  // The user stopped the copy before its answer came; writing it again clears it.
  copyStopped: boolean;
  // The AI edit of the article under way: one at a time, since each answer
  // replaces text the others were asked about.
  aiEdit: AiEditKind | null;
}

export type AiEditKind = 'rewrite' | 'block' | 'design' | 'prompt';

export const workflow = () => useWorkflowStore.getState();

export function blank(text: string): boolean {
  return text.trim() === '';
}

// An article reopens from its marker form: the publish form has lost the
// places of its unfinished illustrations.
export function savedText(saved: FinalContent | null | undefined): string {
  return saved?.articleEditorContent || saved?.articleContent || '';
}

function initialTexts(): Pick<ResultsState, 'title' | 'content' | 'description'> {
  const { finalContent, outlineData } = workflow();
  return {
    title: finalContent?.articleTitle || outlineData?.articleTitle || '',
    content: savedText(finalContent) || outlineData?.articleContent || '',
    description: finalContent?.articleDescription || '',
  };
}

// The content type of the creation open.
export function contentType(): string {
  return workflow().outlineData?.type ?? workflow().contentType;
}

// The outline a request is made from: the given one, else the store's,
// normalised and carrying the overrides in effect.
export function requestOutline(given?: OutlineData | null): OutlineData | null {
  const outline = given ?? workflow().outlineData;
  if (!outline) return null;
  return { ...normalizeResultsOutline(outline), model_overrides: effectiveOverrides(outline, workflow().modelOverrides) };
}

// What the results screen shows, shared by the parts of its run. Every change
// goes through `update`, after which the run reacts (its cancel, saving).
export class ResultsView {
  readonly store: StoreApi<ResultsState>;
  // The screen is gone: no change is taken any more.
  disposed = false;

  constructor(private readonly changed: () => void) {
    this.store = createStore<ResultsState>()(() => ({
      epoch: workflow().workspaceEpoch,
      items: [],
      loaded: new Set(),
      ...initialTexts(),
      copyRunning: false,
      copyError: '',
      copyStopped: false,
      aiEdit: null,
    }));
  }

  get state(): ResultsState {
    return this.store.getState();
  }

  update(patch: Partial<ResultsState>) {
    if (this.disposed) return;
    this.store.setState(patch);
    this.changed();
  }

  patchItem(id: number, patch: Partial<ResultItem>) {
    const items = this.state.items.map((item) => {
      if (item.id !== id) return item;
      const merged = Object.entries({ ...item, ...patch }).filter(([, value]) => value !== undefined);
      return Object.fromEntries(merged) as unknown as ResultItem;
    });
    this.update({ items });
  }

  // Fails the unfinished items the filter picks (all by default).
  markFailed(error: string, picked: (item: ResultItem) => boolean = () => true) {
    const items = this.state.items.map((item) => (item.status !== 'completed' && picked(item) ? failedItem(item, error) : item));
    this.update({ items });
  }

  forgetLoaded(id: number) {
    if (!this.state.loaded.has(id)) return;
    const loaded = new Set(this.state.loaded);
    loaded.delete(id);
    this.update({ loaded });
  }
}
