import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { toUserMessage } from '../../shared/errors/user_message';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { abortError, claimWorkspace, isAbortError, untilAborted, type WorkspaceClaim } from '../workspace/run_guard';
import { discardDroppedMedia } from './dropped_media';
import { generateItemMedia, type ItemMedia } from './media_requests';
import { contentType, requestOutline, type ResultsView } from './results_state';
import { ITEM_CONCURRENCY, ITEM_FAILED, ITEM_SERVICE_FAILED, ITEM_STOPPED, runWithConcurrency, type ResultItem } from './run_items';
import { resolveGenerationMode } from './video_modes';
import { cancelWebTask, followWebTask, isTerminal, itemsAfterStatus, startWebTask } from './web_tasks';

interface Batch {
  controller: AbortController;
  claim: WorkspaceClaim;
  // The ids no worker has taken yet; a web task keeps its ids until it ends.
  queue: number[];
  coverReference?: string;
}

interface Request {
  controller: AbortController;
  // The batch's signal when the batch sent it; none for a single regeneration.
  scope: AbortSignal | null;
  // Still the item's request, not ended, and the workspace still holds the
  // creation it was made for.
  current(): boolean;
}

type FetchMedia = (outline: OutlineData, request: Request) => Promise<ItemMedia>;

// A failure already worded for the item.
class WordedFailure extends Error {}

// The media of the items: the batch of a run, and the single regeneration,
// which runs alone. A request that ended is never answered: its late answer
// is dropped, and the item it was for stays as it is.
export class MediaRun {
  private batch: Batch | null = null;
  private readonly requests = new Map<number, Request>();

  constructor(private readonly view: ResultsView) {}

  // Work under way: a batch, or a request out.
  get busy(): boolean {
    return this.batch !== null || this.requests.size > 0;
  }

  // The ids whose work is under way: requested, or waiting in the batch.
  get unfinished(): ReadonlySet<number> {
    return new Set([...(this.batch?.queue ?? []), ...this.requests.keys()]);
  }

  private endRequests(picked: (request: Request) => boolean) {
    for (const [id, request] of this.requests) {
      if (!picked(request)) continue;
      request.controller.abort(abortError());
      this.requests.delete(id);
    }
  }

  // The batch takes no more items and its answers are dropped. The items
  // are left as they are, and nothing is shown until the caller changes them.
  endBatch() {
    const batch = this.batch;
    if (!batch) return;
    this.batch = null;
    batch.controller.abort(abortError());
    this.endRequests((request) => request.scope === batch.controller.signal);
  }

  private endSingle() {
    this.endRequests((request) => request.scope === null);
  }

  // Ends the batch and every request, likewise.
  endAll() {
    this.endBatch();
    this.endRequests(() => true);
  }

  // Generates the pending ids, the cover of an image post first when there
  // is no cover to refer to.
  async runBatch(ids: number[], coverReference: string | undefined) {
    const batch: Batch = { controller: new AbortController(), claim: claimWorkspace(), queue: ids, coverReference };
    this.batch = batch;
    if (ids.length === 0) return this.finishBatch(batch);
    if (await isDesktopRuntime()) await this.runDesktopBatch(batch);
    else await this.runWebBatch(batch);
  }

  private finishBatch(batch: Batch) {
    if (this.batch !== batch) return;
    this.batch = null;
    this.view.update({});
  }

  private async runDesktopBatch(batch: Batch) {
    const alive = () => this.batch === batch && batch.claim.holds();
    if (contentType() === 'image' && !batch.coverReference && batch.queue[0] === 0) {
      batch.queue.shift();
      const media = await this.produce(0, batch.controller.signal, ITEM_FAILED, this.onDesktop(0));
      if (media) batch.coverReference = media.sourceUrl || media.url;
    }
    if (alive()) {
      await runWithConcurrency(batch.queue, ITEM_CONCURRENCY, async (id) => {
        if (alive()) await this.produce(id, batch.controller.signal, ITEM_FAILED, this.onDesktop(id, batch.coverReference));
      });
    }
    this.finishBatch(batch);
  }

  // The browser deployment: one web-backend task for the pending items.
  private async runWebBatch(batch: Batch) {
    const ids = [...batch.queue];
    const alive = () => this.batch === batch && batch.claim.holds();
    const outline = requestOutline();
    if (!outline) return this.finishBatch(batch);
    let taskId = '';
    try {
      taskId = await startWebTask(outline, ids, outline.model_overrides ?? {});
      if (!alive()) throw abortError();
      batch.controller.signal.addEventListener('abort', () => cancelWebTask(taskId), { once: true });
      await followWebTask(taskId, batch.controller.signal, (task) => {
        if (alive()) this.view.update({ items: itemsAfterStatus(this.view.state.items, ids, task, Date.now()) });
      });
      batch.queue.length = 0;
      this.finishBatch(batch);
    } catch (error) {
      if (taskId && !alive()) cancelWebTask(taskId);
      if (isAbortError(error) || !alive()) return;
      console.error(error);
      batch.queue.length = 0;
      this.finishBatch(batch);
      this.view.markFailed(toUserMessage(error, ITEM_SERVICE_FAILED));
    }
  }

  // Generates one item again, alone: the batch and the previous single
  // regeneration end first, their items left as they are.
  regenerate(id: number, outline?: OutlineData): Promise<ItemMedia | null> {
    this.endBatch();
    this.endSingle();
    const cover = this.view.state.items.find((item) => item.id === 0);
    const reference = contentType() === 'image' && id !== 0 && cover?.status === 'completed' ? cover.sourceUrl || cover.url : undefined;
    const fetchMedia: FetchMedia = async (target, request) =>
      ((await isDesktopRuntime()) ? this.onDesktop(id, reference) : this.onWeb(id))(target, request);
    const answer = this.produce(id, null, ITEM_SERVICE_FAILED, fetchMedia, outline);
    // Its new media shows once loaded.
    this.view.forgetLoaded(id);
    return answer;
  }

  // One request for one item; it replaces the item's previous request.
  // Answers null when it failed or ended.
  private async produce(id: number, scope: AbortSignal | null, fallback: string, fetchMedia: FetchMedia, outline?: OutlineData) {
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
    this.view.patchItem(id, { status: 'generating', error: undefined, startedAt: Date.now() });
    try {
      const target = requestOutline(outline);
      if (!target) throw abortError();
      const media = await fetchMedia(target, request);
      if (!request.current()) return null;
      this.requests.delete(id);
      this.view.patchItem(id, { status: 'completed', ...media, error: undefined, startedAt: undefined });
      return media;
    } catch (error) {
      if (isAbortError(error) || !request.current()) return null;
      console.error(error);
      this.requests.delete(id);
      const text = error instanceof WordedFailure ? error.message : toUserMessage(error, fallback);
      this.view.patchItem(id, { status: 'failed', error: text, startedAt: undefined });
      return null;
    } finally {
      if (this.requests.get(id) === request) {
        this.requests.delete(id);
        this.view.update({});
      }
    }
  }

  // The desktop: the native commands; a file that arrives after the request
  // ended is deleted again.
  private onDesktop(id: number, coverReferenceUrl?: string): FetchMedia {
    return (outline, request) => {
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
  private onWeb(id: number): FetchMedia {
    return async (outline, request) => {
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
        throw new WordedFailure(item.error || ITEM_FAILED);
      } catch (error) {
        if (taskId && !request.current()) cancelWebTask(taskId);
        throw error;
      }
    };
  }

  // Stops one item: its request ends, or the batch will not take it.
  stopItem(id: number) {
    this.forget(id);
    this.view.markFailed(ITEM_STOPPED, (item) => item.id === id);
  }

  // The item is no longer wanted: nothing is generated for it any more.
  forget(id: number) {
    this.requests.get(id)?.controller.abort(abortError());
    this.requests.delete(id);
    const queue = this.batch?.queue ?? [];
    const position = queue.indexOf(id);
    if (position >= 0) queue.splice(position, 1);
  }
}
