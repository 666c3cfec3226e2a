import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import type { StoreApi } from 'zustand';
import { claimWorkspace, type WorkspaceClaim } from '../workspace/run_guard';
import { coverPreviewSignature, isCoverPreviewCurrent } from '../style/cover_signature';
import { reapplyStyleCardPresets } from '../style/style_apply';
import { articlePublishText } from './article/publish_text';
import { normalizeCopyTitle } from './copy_text';
import { CopyRun } from './copy_run';
import type { ItemMedia } from './media_requests';
import { MediaRun } from './media_run';
import { ResultsEdits } from './results_edits';
import { buildOutlineSignature, generationTargets, isSignatureCurrent, normalizeResultsOutline } from './results_outline';
import { blank, contentType, ResultsView, savedText, workflow, type AiEditKind, type ResultsState } from './results_state';
import { asMediaItems, ITEM_STOPPED, restoredItems, type MediaLoadFailure, type ResultItem } from './run_items';
import { resolveGenerationMode } from './video_modes';

export type { AiEditKind, ResultsState } from './results_state';

// The run of the results step: which items exist, the media and the copy
// generated for them, the user's edits, and when the results are saved. The
// screen shows its state and calls its operations.
export class ResultsRun {
  private readonly view = new ResultsView(() => this.changed());
  // What the screen shows; its parts select from it.
  readonly store: StoreApi<ResultsState> = this.view.store;
  private readonly media = new MediaRun(this.view);
  private readonly copy = new CopyRun(this.view);
  private readonly edits = new ResultsEdits(this.view, this.media);
  private ownChange = false;
  // The creation the items belong to; nothing is saved into another one.
  private runClaim: WorkspaceClaim | null = null;
  private lastSaved = '';
  private signature: { outline: OutlineData; text: string } | null = null;
  // The creation the screen was made for: another one gets another screen.
  private readonly workspace = workflow().workspaceEpoch;
  private readonly cancelAll = () => this.abandon();

  getState = (): ResultsState => this.store.getState();

  private changed() {
    this.syncStoreCancel();
    // Saving waits only for the work actually under way: an item that
    // nothing will generate does not hold back the texts and the finished items.
    if (!this.media.busy && !this.copy.busy) this.save();
  }

  // The frame may end the work before it opens another creation.
  private syncStoreCancel() {
    const active = this.media.busy || this.copy.busy;
    const registered = workflow().generationCancels.has(this.cancelAll);
    if (active && !registered) workflow().addGenerationCancel(this.cancelAll);
    if (!active && registered) workflow().removeGenerationCancel(this.cancelAll);
  }

  // The screen replaces the outline itself next: that change ends the
  // running batch and starts no run.
  markOwnChange() {
    this.ownChange = true;
  }

  // Each outline change, and the first showing of the step.
  async start() {
    const stored = workflow().outlineData;
    if (!stored || this.view.disposed || workflow().workspaceEpoch !== this.workspace) return;
    // Any change of the outline ends the running batch first.
    this.media.endBatch();
    if (this.ownChange) {
      this.ownChange = false;
      this.view.update({});
      return;
    }
    this.media.endAll();
    this.runClaim = claimWorkspace();
    const type = contentType();
    const outline = normalizeResultsOutline(stored);
    const mode = resolveGenerationMode(outline);
    const saved = workflow().finalContent;
    const reusable = saved && isSignatureCurrent(saved.outlineSignature, outline, mode) ? saved : null;
    const cover = type === 'image' && isCoverPreviewCurrent(outline) ? outline.pages?.[0] : undefined;
    const restored = restoredItems(reusable?.mediaItems);
    const targets = generationTargets(outline, type, mode).map(
      (target): ResultItem =>
        target.index === 0 && cover?.image_url
          ? { id: 0, status: 'completed', url: cover.image_url, ...(cover.image_path && { path: cover.image_path }) }
          : { id: target.index, status: 'pending' },
    );
    const items = restored.length > 0 ? restored : targets;
    this.view.update({
      epoch: workflow().workspaceEpoch,
      items,
      loaded: new Set(),
      ...(reusable?.articleTitle && { title: reusable.articleTitle }),
      ...(savedText(reusable) && { content: savedText(reusable) }),
      ...(reusable?.articleDescription && { description: reusable.articleDescription }),
    });
    if (!savedText(reusable)) void this.copy.start();
    // Saved results of the same outline are shown as they are.
    if (restored.length > 0) return;
    const pending = items.filter((item) => item.status === 'pending').map((item) => item.id);
    await this.media.runBatch(pending, cover?.image_url);
  }

  // Generates one item again, alone; a regenerated cover is kept in the outline.
  async regenerateItem(id: number, outline?: OutlineData) {
    if (this.view.disposed) return;
    const media = await this.media.regenerate(id, outline);
    if (media && contentType() === 'image' && id === 0) this.storeCoverInOutline(media);
  }

  private storeCoverInOutline(media: ItemMedia) {
    const current = workflow().outlineData;
    if (!current?.pages?.[0]) return;
    const outline = reapplyStyleCardPresets(current);
    const [first, ...rest] = outline.pages ?? [];
    const withCover: OutlineData = { ...outline, pages: [{ ...first, image_url: media.url, image_path: media.path }, ...rest] };
    const finished: OutlineData =
      withCover.outline_status === 'running' ? { ...withCover, outline_status: 'completed', outline_task_id: undefined } : withCover;
    this.markOwnChange();
    workflow().setOutlineData({
      ...finished,
      cover_preview_signature: coverPreviewSignature(withCover),
      cover_preview_confirmed: true,
      cover_preview_updated_at: new Date().toISOString(),
    });
  }

  // Everything under way ends, the copy included; every unfinished item
  // reads as stopped.
  stopAll() {
    this.media.endAll();
    this.view.markFailed(ITEM_STOPPED);
    this.copy.stop();
  }

  stopItem(id: number) {
    this.media.stopItem(id);
  }

  // Back to the outline.
  leave() {
    this.abandon();
  }

  // The work under way ends, and what it finished is saved. The items whose
  // work it ended are saved as stopped: saved as generating they would show
  // a run nobody makes, and left out they would be lost from the record.
  private abandon() {
    const unfinished = this.media.unfinished;
    this.media.endAll();
    this.view.markFailed(ITEM_STOPPED, (item) => unfinished.has(item.id) && (item.status === 'pending' || item.status === 'generating'));
    this.copy.end();
  }

  // The screen goes away: everything it started ends, and nothing it is
  // asked afterwards (a late answer, a late click) changes anything.
  dispose() {
    this.abandon();
    this.view.disposed = true;
  }

  startCopywriting(): Promise<void> {
    return this.copy.start();
  }

  setTitle(title: string) {
    this.edits.setTitle(title);
  }

  setContent(content: string) {
    this.edits.setContent(content);
  }

  setDescription(description: string) {
    this.edits.setDescription(description);
  }

  editWithAi<T>(kind: AiEditKind, ask: () => Promise<T>, apply: (answer: T) => void): Promise<void> {
    return this.edits.editWithAi(kind, ask, apply);
  }

  addPendingItem(id: number) {
    this.edits.addPendingItem(id);
  }

  removeItem(id: number) {
    this.edits.removeItem(id);
  }

  markLoaded(id: number) {
    this.edits.markLoaded(id);
  }

  markMediaFailed(id: number, failure: MediaLoadFailure) {
    this.edits.markMediaFailed(id, failure);
  }

  private finalContent(): FinalContent | null {
    const outline = workflow().outlineData;
    const { items, title, content, description } = this.getState();
    const type = contentType();
    if (!items.some((item) => item.status === 'completed' && item.url) && [title, content, description].every(blank)) {
      return null;
    }
    return {
      mediaItems: items,
      articleContent: articlePublishText(content, outline, asMediaItems(items), type),
      ...(type === 'article' && { articleEditorContent: content }),
      articleTitle: normalizeCopyTitle(title, type),
      articleDescription: description,
      outlineSignature: outline ? this.signatureOf(outline) : '',
    };
  }

  // Every edit of the copy saves the results again, while the outline stays
  // the same object: its signature is worked out once per outline.
  private signatureOf(outline: OutlineData): string {
    if (this.signature?.outline !== outline) {
      const normalized = normalizeResultsOutline(outline);
      this.signature = { outline, text: buildOutlineSignature(normalized, resolveGenerationMode(normalized)) };
    }
    return this.signature.text;
  }

  // Writes the results into the store, from where the frame saves them.
  save(): boolean {
    if (!this.runClaim?.holds()) return false;
    const content = this.finalContent();
    if (!content) return false;
    const text = JSON.stringify(content);
    if (text === this.lastSaved && text === JSON.stringify(workflow().finalContent)) return true;
    this.lastSaved = text;
    workflow().setFinalContent(content);
    return true;
  }
}
