import { claimWorkspace } from '../workspace/run_guard';
import type { MediaRun } from './media_run';
import type { AiEditKind, ResultsView } from './results_state';
import { failedItem, LOAD_FAILURES, type MediaLoadFailure } from './run_items';

// What the user changes on the results screen: the copy's texts as typed,
// the article's AI edits and illustrations, and what the media elements
// report.
export class ResultsEdits {
  constructor(
    private readonly view: ResultsView,
    private readonly media: MediaRun,
  ) {}

  // Kept as typed; the copy is normalised when it is generated, saved for
  // publishing or downloaded.
  setTitle(title: string) {
    this.view.update({ title });
  }

  setContent(content: string) {
    this.view.update({ content });
  }

  setDescription(description: string) {
    this.view.update({ description });
  }

  // An AI edit of the article: one at a time, and its answer is applied only
  // while this screen and the creation it was asked for are still open. A
  // failure of an edit nobody waits for any more is not reported.
  async editWithAi<T>(kind: AiEditKind, ask: () => Promise<T>, apply: (answer: T) => void): Promise<void> {
    if (this.view.disposed || this.view.state.aiEdit !== null) return;
    const claim = claimWorkspace();
    const current = () => !this.view.disposed && claim.holds();
    this.view.update({ aiEdit: kind });
    try {
      const answer = await ask();
      if (current()) apply(answer);
    } catch (error) {
      if (current()) throw error;
    } finally {
      this.view.update({ aiEdit: null });
    }
  }

  // An illustration the editor inserted: it waits for its prompt.
  addPendingItem(id: number) {
    if (this.view.state.items.some((item) => item.id === id)) return;
    this.view.update({ items: [...this.view.state.items, { id, status: 'pending' }] });
  }

  removeItem(id: number) {
    this.media.forget(id);
    this.view.update({ items: this.view.state.items.filter((item) => item.id !== id) });
  }

  markLoaded(id: number) {
    if (this.view.state.loaded.has(id)) return;
    this.view.update({ loaded: new Set(this.view.state.loaded).add(id) });
  }

  markMediaFailed(id: number, failure: MediaLoadFailure) {
    this.view.forgetLoaded(id);
    const items = this.view.state.items.map((item) => (item.id === id ? failedItem(item, LOAD_FAILURES[failure]) : item));
    this.view.update({ items });
  }
}
