import i18next from 'i18next';
import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { toUserMessage } from '../../shared/errors/user_message';
import { articlePublishText } from './article/publish_text';
import type { FinalContent, OutlineData } from '../../shared/workflow_snapshot';
import { createStore, type StoreApi } from 'zustand';
import { abortError, claimWorkspace, isAbortError, untilAborted, type WorkspaceClaim } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { coverPreviewSignature, isCoverPreviewCurrent } from '../style/cover_signature';
import { reapplyStyleCardPresets } from '../style/style_apply';
import {
  generateCopywriting,
  normalizeCopyTitle,
  parseCopyAnswer,
  streamCopywriting,
} from './copy_text';
import { discardDroppedMedia } from './dropped_media';
import { ItemSlots } from './item_slots';
import { generateItemMedia, type ItemMedia } from './media_requests';
import {
  buildOutlineSignature,
  effectiveOverrides,
  generationTargets,
  isSignatureCurrent,
  normalizeResultsOutline,
} from './results_outline';
import {
  asMediaItems,
  failedItem,
  ITEM_CONCURRENCY,
  itemFailure,
  restoredItems,
  runWithConcurrency,
  type ItemFailure,
  type ItemFailureKey,
  type MediaLoadFailure,
  type ResultItem,
} from './run_items';
import { resolveGenerationMode } from './video_modes';
import { cancelWebTask, followWebTask, isTerminal, itemsAfterStatus, startWebTask } from './web_tasks';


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
  // Ids with a generation request outstanding.
  inFlight: ReadonlySet<number>;
  // The AI edit of the article under way: one at a time, since each answer
  // replaces text the others were asked about.
  aiEdit: AiEditKind | null;
}

export type AiEditKind = 'rewrite' | 'block' | 'design' | 'prompt';

interface Batch {
  controller: AbortController;
  claim: WorkspaceClaim;
  queue: number[];
  coverReference?: string;
}

interface Request {
  controller: AbortController;
  // The batch's signal when the batch sent it.
  scope: AbortSignal | null;
  // Still the item's request, not stopped, and the workspace still holds
  // the creation it was made for.
  current(): boolean;
}

// A failure already worded for the item.
class WordedFailure extends Error {
  constructor(readonly failure: ItemFailure) {
    super(failure.error ?? failure.errorKey);
  }
}

const store = () => useWorkflowStore.getState();

function blank(text: string): boolean {
  return text.trim() === '';
}

// An article reopens from its marker form: the publish form has lost the
// places of its unfinished illustrations.
function savedText(saved: FinalContent | null | undefined): string {
  return saved?.articleEditorContent || saved?.articleContent || '';
}

function initialTexts(): Pick<ResultsState, 'title' | 'content' | 'description'> {
  const { finalContent, outlineData } = store();
  return {
    title: finalContent?.articleTitle || outlineData?.articleTitle || '',
    content: savedText(finalContent) || outlineData?.articleContent || '',
    description: finalContent?.articleDescription || '',
  };
}

// The run logic of the results step: which items exist, which requests are
// out for them, the copy editors, and when the results are saved. The screen
// shows its state and calls its operations.
export class ResultsRun {
  // What the screen shows; its parts select from it.
  readonly store: StoreApi<ResultsState>;
  private batch: Batch | null = null;
  private readonly requests = new Map<number, Request>();
  // At most three items generate at once, the batch's and single ones together.
  private readonly slots = new ItemSlots(ITEM_CONCURRENCY);
  private copy: AbortController | null = null;
  private ownChange = false;
  // The creation the items belong to; nothing is saved into another one.
  private runClaim: WorkspaceClaim | null = null;
  private lastSaved = '';
  // The screen is gone: every later call is ignored.
  private disposed = false;
  // The creation the screen was made for: another one gets another screen.
  private readonly workspace = store().workspaceEpoch;
  private readonly cancelAll = () => this.abandon();

  constructor() {
    this.store = createStore<ResultsState>()(() => ({
      epoch: store().workspaceEpoch,
      items: [],
      loaded: new Set(),
      ...initialTexts(),
      copyRunning: false,
      copyError: '',
      copyStopped: false,
      inFlight: new Set(),
      aiEdit: null,
    }));
  }

  getState = (): ResultsState => this.store.getState();

  private get type(): string {
    return store().outlineData?.type ?? store().contentType;
  }

  private update(patch: Partial<ResultsState>) {
    if (this.disposed) return;
    this.store.setState({ ...patch, inFlight: new Set(this.requests.keys()) });
    this.syncStoreCancel();
    this.autoSave();
  }

  private patchItem(id: number, patch: Partial<ResultItem>) {
    const items = this.getState().items.map((item) => {
      if (item.id !== id) return item;
      const merged = Object.entries({ ...item, ...patch }).filter(([, value]) => value !== undefined);
      return Object.fromEntries(merged) as unknown as ResultItem;
    });
    this.update({ items });
  }

  private markFailed(failure: ItemFailure, id?: number) {
    const items = this.getState().items.map((item) =>
      item.status === 'completed' || (id !== undefined && item.id !== id) ? item : failedItem(item, failure),
    );
    this.update({ items });
  }

  // The frame may end the work before it opens another creation.
  private syncStoreCancel() {
    const active = this.batch !== null || this.requests.size > 0 || this.copy !== null;
    const registered = store().generationCancels.has(this.cancelAll);
    if (active && !registered) store().addGenerationCancel(this.cancelAll);
    if (!active && registered) store().removeGenerationCancel(this.cancelAll);
  }

  private requestOutline(given?: OutlineData | null): OutlineData | null {
    const outline = given ?? store().outlineData;
    if (!outline) return null;
    const normalized = normalizeResultsOutline(outline);
    return { ...normalized, model_overrides: effectiveOverrides(outline, store().modelOverrides) };
  }

  // Ends the batch and every request without touching the items: their
  // answers are dropped when they come.
  private dropRequests() {
    this.batch?.controller.abort(abortError());
    this.batch = null;
    for (const request of this.requests.values()) request.controller.abort(abortError());
    this.requests.clear();
  }

  // The screen replaces the outline itself next: the running batch goes on
  // (its workers read the outline afresh for every item) and no run starts.
  markOwnChange() {
    this.ownChange = true;
  }

  // Each outline change, and the first showing of the step.
  async start() {
    const stored = store().outlineData;
    if (!stored || this.disposed || store().workspaceEpoch !== this.workspace) return;
    if (this.ownChange) {
      this.ownChange = false;
      return;
    }
    this.dropRequests();
    this.runClaim = claimWorkspace();
    const batch: Batch = { controller: new AbortController(), claim: claimWorkspace(), queue: [] };
    this.batch = batch;
    const type = this.type;
    const signatureOutline = normalizeResultsOutline(stored);
    const mode = resolveGenerationMode(signatureOutline);
    const saved = store().finalContent;
    const reusable = saved && isSignatureCurrent(saved.outlineSignature, signatureOutline, mode) ? saved : null;
    const cover = type === 'image' && isCoverPreviewCurrent(signatureOutline) ? signatureOutline.pages?.[0] : undefined;
    batch.coverReference = cover?.image_url;
    const targets: ResultItem[] = generationTargets(signatureOutline, type, mode).map((target) =>
      target.index === 0 && cover?.image_url
        ? { id: 0, status: 'completed', url: cover.image_url, ...(cover.image_path && { path: cover.image_path }) }
        : { id: target.index, status: 'pending' },
    );
    // What a run for the same outline finished is kept; the rest is generated.
    const restored = restoredItems(reusable?.mediaItems, type);
    const kept = new Map(restored.map((item) => [item.id, item]));
    const items = [...targets.map((item) => kept.get(item.id) ?? item), ...restored.filter((item) => !targets.some((target) => target.id === item.id))];
    batch.queue = items.filter((item) => item.status === 'pending' && !kept.has(item.id)).map((item) => item.id);
    const keptCover = kept.get(0);
    if (type === 'image' && keptCover?.status === 'completed') batch.coverReference = keptCover.sourceUrl || keptCover.url;
    this.update({
      epoch: store().workspaceEpoch,
      items,
      loaded: new Set(),
      ...(reusable && {
        ...(reusable?.articleTitle && { title: reusable.articleTitle }),
        ...(savedText(reusable) && { content: savedText(reusable) }),
        ...(reusable?.articleDescription && { description: reusable.articleDescription }),
      }),
    });
    if (!savedText(reusable)) void this.startCopywriting();
    if (batch.queue.length === 0) return this.endBatch(batch);
    if (await isDesktopRuntime()) await this.runBatch(batch, type);
    else await this.runWebBatch(batch, [...batch.queue]);
  }

  // The browser deployment: one web-backend task for the pending items. The
  // queue keeps its ids until the task ends, so saving waits for it.
  private async runWebBatch(batch: Batch, ids: number[]) {
    const alive = () => this.batch === batch && batch.claim.holds();
    const outline = this.requestOutline();
    if (!outline) return this.endBatch(batch);
    let taskId = '';
    try {
      taskId = await startWebTask(outline, ids, outline.model_overrides ?? {});
      if (!alive() || batch.controller.signal.aborted) throw abortError();
      batch.controller.signal.addEventListener('abort', () => cancelWebTask(taskId), { once: true });
      await followWebTask(taskId, batch.controller.signal, (task) => {
        if (alive()) this.update({ items: itemsAfterStatus(this.getState().items, ids, task, Date.now()) });
      });
      batch.queue.length = 0;
      this.endBatch(batch);
    } catch (error) {
      if (taskId && !alive()) cancelWebTask(taskId);
      if (isAbortError(error) || !alive()) return;
      console.error(error);
      batch.queue.length = 0;
      this.endBatch(batch);
      this.markFailed(itemFailure(error, 'itemServiceFailed'));
    }
  }

  private endBatch(batch: Batch) {
    if (this.batch !== batch) return;
    this.batch = null;
    this.update({});
  }

  private async runBatch(batch: Batch, type: string) {
    const alive = () => this.batch === batch && !batch.controller.signal.aborted && batch.claim.holds();
    if (type === 'image' && !batch.coverReference && batch.queue[0] === 0) {
      batch.queue.shift();
      const media = await this.produce(0, batch.controller.signal, 'itemFailed', this.mediaOnDesktop(0));
      if (media) batch.coverReference = media.sourceUrl || media.url;
    }
    if (alive()) {
      await runWithConcurrency(batch.queue, ITEM_CONCURRENCY, async (id) => {
        if (!alive()) return;
        await this.produce(id, batch.controller.signal, 'itemFailed', this.mediaOnDesktop(id, batch.coverReference));
      });
    }
    this.endBatch(batch);
  }

  // One request for one item: it replaces the item's previous request, and
  // its answer or failure is written only while it is current. Answers null
  // when it failed, was stopped or was superseded.
  private async produce(
    id: number,
    scope: AbortSignal | null,
    failKey: ItemFailureKey,
    fetchMedia: (outline: OutlineData, request: Request) => Promise<ItemMedia>,
    outline?: OutlineData,
  ): Promise<ItemMedia | null> {
    if (scope?.aborted) return null;
    const controller = new AbortController();
    const claim = claimWorkspace();
    const request: Request = {
      controller,
      scope,
      current: () => this.requests.get(id) === request && !controller.signal.aborted && claim.holds(),
    };
    scope?.addEventListener('abort', () => controller.abort(abortError()), { once: true });
    this.requests.get(id)?.controller.abort(abortError());
    this.requests.set(id, request);
    this.patchItem(id, { status: 'pending', error: undefined, errorKey: undefined, startedAt: undefined });
    let release: (() => void) | null = null;
    try {
      release = await this.slots.take(controller.signal);
      if (!request.current()) return null;
      this.patchItem(id, { status: 'generating', startedAt: Date.now() });
      const requestOutline = this.requestOutline(outline);
      if (!requestOutline) throw abortError();
      const media = await fetchMedia(requestOutline, request);
      if (!request.current()) return null;
      this.requests.delete(id);
      this.patchItem(id, { status: 'completed', ...media, error: undefined, errorKey: undefined, startedAt: undefined });
      return media;
    } catch (error) {
      if (isAbortError(error) || !request.current()) return null;
      console.error(error);
      this.requests.delete(id);
      const failure = error instanceof WordedFailure ? error.failure : itemFailure(error, failKey);
      this.patchItem(id, { status: 'failed', error: undefined, errorKey: undefined, startedAt: undefined, ...failure });
      return null;
    } finally {
      release?.();
      if (this.requests.get(id) === request) {
        this.requests.delete(id);
        this.update({});
      }
    }
  }

  // The desktop: the native commands; a file that arrives after the request
  // ended is deleted again.
  private mediaOnDesktop(id: number, coverReferenceUrl?: string) {
    return (outline: OutlineData, request: Request): Promise<ItemMedia> => {
      const pending = generateItemMedia(id, outline, {
        mode: resolveGenerationMode(outline),
        overrides: outline.model_overrides ?? {},
        coverReferenceUrl,
        signal: request.controller.signal,
      });
      pending.then(
        (late) => {
          if (!request.current()) void discardDroppedMedia(late.path);
        },
        () => {},
      );
      return untilAborted(pending, request.controller.signal);
    };
  }

  // The browser deployment: one item through its own web-backend task.
  private mediaOnWeb(id: number) {
    return async (outline: OutlineData, request: Request): Promise<ItemMedia> => {
      const { signal } = request.controller;
      let taskId = '';
      try {
        taskId = await startWebTask(outline, [id], outline.model_overrides ?? {});
        if (!request.current()) throw abortError();
        signal.addEventListener('abort', () => cancelWebTask(taskId), { once: true });
        let item: ResultItem = { id, status: 'generating' };
        await followWebTask(taskId, signal, (task) => {
          if (isTerminal(task.status)) [item] = itemsAfterStatus([item], [id], task, Date.now());
        });
        if (item.status === 'completed' && item.url) return { url: item.url };
        const { error, errorKey } = item;
        throw new WordedFailure(error || errorKey ? { error, errorKey } : { errorKey: 'itemServiceFailed' });
      } catch (error) {
        if (taskId && !request.current()) cancelWebTask(taskId);
        throw error;
      }
    };
  }

  // Generates one item again, alone: a running batch ends first.
  async regenerateItem(id: number, outline?: OutlineData) {
    if (this.disposed) return;
    this.stopBatch();
    const cover = this.getState().items.find((item) => item.id === 0);
    const reference = this.type === 'image' && id !== 0 && cover?.status === 'completed' ? cover.sourceUrl || cover.url : undefined;
    const loaded = new Set(this.getState().loaded);
    loaded.delete(id);
    this.update({ loaded });
    const fetchMedia = (await isDesktopRuntime()) ? this.mediaOnDesktop(id, reference) : this.mediaOnWeb(id);
    const media = await this.produce(id, null, 'itemServiceFailed', fetchMedia, outline);
    if (media && this.type === 'image' && id === 0) this.storeCoverInOutline(media);
  }

  private storeCoverInOutline(media: ItemMedia) {
    const current = store().outlineData;
    if (!current?.pages?.[0]) return;
    const outline = reapplyStyleCardPresets(current);
    const [first, ...rest] = outline.pages ?? [];
    const withCover: OutlineData = { ...outline, pages: [{ ...first, image_url: media.url, image_path: media.path }, ...rest] };
    const finished: OutlineData =
      withCover.outline_status === 'running' ? { ...withCover, outline_status: 'completed', outline_task_id: undefined } : withCover;
    this.markOwnChange();
    store().setOutlineData({
      ...finished,
      cover_preview_signature: coverPreviewSignature(withCover),
      cover_preview_confirmed: true,
      cover_preview_updated_at: new Date().toISOString(),
    });
  }

  // The batch takes no more items and its requests end; the items it had
  // not finished show as stopped, to be generated again one by one.
  private stopBatch() {
    const batch = this.batch;
    if (!batch) return;
    const ended = new Set(batch.queue);
    for (const [id, request] of this.requests) {
      if (request.scope !== batch.controller.signal) continue;
      ended.add(id);
      this.requests.delete(id);
    }
    batch.controller.abort(abortError());
    this.batch = null;
    this.update({ items: this.stoppedItems(ended) });
  }

  private stoppedItems(ids: ReadonlySet<number>): ResultItem[] {
    return this.getState().items.map((item) =>
      ids.has(item.id) && item.status !== 'completed' ? failedItem(item, { errorKey: 'itemStopped' }) : item,
    );
  }

  // The workers share the queue, so the id is taken out of it in place.
  private unqueue(id: number) {
    const queue = this.batch?.queue ?? [];
    const position = queue.indexOf(id);
    if (position >= 0) queue.splice(position, 1);
  }

  // Stops what is under way, the copy included. Only the items it stopped
  // read as stopped: a failure keeps its message, and an illustration
  // waiting for its prompt keeps waiting.
  stopAll() {
    const stopped = new Set([...(this.batch?.queue ?? []), ...this.requests.keys()]);
    const copyWasRunning = this.copy !== null;
    this.dropRequests();
    this.copy?.abort(abortError());
    this.copy = null;
    this.update({ copyRunning: false, ...(copyWasRunning && { copyStopped: true }), items: this.stoppedItems(stopped) });
  }

  stopItem(id: number) {
    const request = this.requests.get(id);
    if (request) {
      request.controller.abort(abortError());
      this.requests.delete(id);
    } else {
      this.unqueue(id);
    }
    this.markFailed({ errorKey: 'itemStopped' }, id);
  }

  // Back to the outline: everything ends, and nothing unfinished is saved.
  // The items the run had not finished are left out, so that coming back
  // to the same outline generates just those.
  leave() {
    this.abandon();
  }

  private abandon() {
    const unfinished = new Set([...(this.batch?.queue ?? []), ...this.requests.keys()]);
    this.dropRequests();
    this.copy?.abort(abortError());
    this.copy = null;
    // A web task's items finish while their ids are still queued.
    const dropped = (item: ResultItem) => unfinished.has(item.id) && (item.status === 'pending' || item.status === 'generating');
    this.update({ copyRunning: false, items: this.getState().items.filter((item) => !dropped(item)) });
  }

  // The screen goes away: everything it started ends, and nothing it is
  // asked afterwards (a late answer, a late click) changes anything.
  dispose() {
    this.abandon();
    this.disposed = true;
  }

  // An AI edit of the article: one at a time, and its answer is applied only
  // while this screen and the creation it was asked for are still open. A
  // failure of an edit nobody waits for any more is not reported.
  async editWithAi<T>(kind: AiEditKind, ask: () => Promise<T>, apply: (answer: T) => void): Promise<void> {
    if (this.disposed || this.getState().aiEdit !== null) return;
    const claim = claimWorkspace();
    const current = () => !this.disposed && claim.holds();
    this.update({ aiEdit: kind });
    try {
      const answer = await ask();
      if (current()) apply(answer);
    } catch (error) {
      if (current()) throw error;
    } finally {
      this.update({ aiEdit: null });
    }
  }

  // An illustration the editor inserted: it waits for its prompt, and no
  // run will take it until then.
  addPendingItem(id: number) {
    if (this.getState().items.some((item) => item.id === id)) return;
    this.update({ items: [...this.getState().items, { id, status: 'pending' }] });
  }

  removeItem(id: number) {
    this.requests.get(id)?.controller.abort(abortError());
    this.requests.delete(id);
    this.unqueue(id);
    this.update({ items: this.getState().items.filter((item) => item.id !== id) });
  }

  markLoaded(id: number) {
    if (this.getState().loaded.has(id)) return;
    this.update({ loaded: new Set(this.getState().loaded).add(id) });
  }

  markMediaFailed(id: number, failure: MediaLoadFailure) {
    const loaded = new Set(this.getState().loaded);
    loaded.delete(id);
    const items = this.getState().items.map((item) => (item.id === id ? failedItem(item, { errorKey: failure }) : item));
    this.update({ loaded, items });
  }

  // What the user types is kept as typed; the copy is normalised when it is
  // generated, saved for publishing or downloaded.
  setTitle(title: string) {
    this.update({ title });
  }

  setContent(content: string) {
    this.update({ content });
  }

  setDescription(description: string) {
    this.update({ description });
  }

  async startCopywriting() {
    const outline = this.requestOutline();
    if (!outline || this.disposed) return;
    const type = this.type;
    this.copy?.abort(abortError());
    const controller = new AbortController();
    this.copy = controller;
    const claim = claimWorkspace();
    // The editors keep what they hold until an answer replaces it.
    this.update({ copyRunning: true, copyError: '', copyStopped: false });
    const current = () => this.copy === controller && claim.holds();
    const show = (text: string) => {
      if (!current()) return;
      const parts = parseCopyAnswer(text, type);
      const given = (part: string | undefined) => part !== undefined && !blank(part);
      this.update({
        ...(given(parts.title) && { title: parts.title }),
        ...(given(parts.content) && { content: parts.content }),
        ...(given(parts.description) && { description: parts.description }),
      });
    };
    const overrides = outline.model_overrides ?? {};
    try {
      try {
        show(await untilAborted(generateCopywriting(outline, overrides, controller.signal), controller.signal));
      } catch (error) {
        if (isAbortError(error) || !current() || (await isDesktopRuntime())) throw error;
        console.warn('Flowyard copywriting failed, falling back to web backend:', error);
        await streamCopywriting(outline, overrides, controller.signal, show);
      }
    } catch (error) {
      if (isAbortError(error) || !current()) return;
      console.error(error);
      // A failure is shown beside the editors, never written into them.
      this.update({ copyError: toUserMessage(error, i18next.t('copyFailed')) });
    } finally {
      if (this.copy === controller) {
        this.copy = null;
        this.update({ copyRunning: false });
      }
    }
  }

  private finalContent(): FinalContent | null {
    const outline = store().outlineData;
    const { items, title, content, description } = this.getState();
    const article = this.type === 'article';
    if (!items.some((item) => item.status === 'completed' && item.url) && [title, content, description].every(blank)) {
      return null;
    }
    const signatureOutline = outline ? normalizeResultsOutline(outline) : null;
    return {
      mediaItems: items,
      articleContent: articlePublishText(content, outline, asMediaItems(items), this.type),
      ...(article && { articleEditorContent: content }),
      articleTitle: normalizeCopyTitle(title, this.type),
      articleDescription: description,
      outlineSignature: signatureOutline ? buildOutlineSignature(signatureOutline, resolveGenerationMode(signatureOutline)) : '',
    };
  }

  // Writes the results into the store, from where the frame saves them.
  save(): boolean {
    if (!this.runClaim?.holds()) return false;
    const content = this.finalContent();
    if (!content) return false;
    const text = JSON.stringify(content);
    if (text === this.lastSaved && text === JSON.stringify(store().finalContent)) return true;
    this.lastSaved = text;
    store().setFinalContent(content);
    return true;
  }

  // Saving waits only for the work actually under way (requests out, items
  // a running batch will still take, the copy): an item that nothing will
  // generate does not hold back the texts and the finished items.
  private autoSave() {
    if (this.requests.size > 0 || (this.batch?.queue.length ?? 0) > 0 || this.copy !== null) return;
    this.save();
  }
}
