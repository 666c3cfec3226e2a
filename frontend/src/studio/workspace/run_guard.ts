import { getLocalActiveHistoryId } from '../../library/history';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from './store';

// Work that awaits (a skill call, an image, an article fetch) may finish
// after the user cancelled it or opened another creation; a skill running
// through the native command cannot even be aborted. Such work holds a claim
// on the workspace and writes its answer only while the claim holds, so a
// late answer never lands in another creation.
export interface WorkspaceClaim {
  // The workspace still holds the creation this work started in: no other
  // creation was opened, the outline is still the one it last put there,
  // and the active record is still the one it last saved (each checked once
  // claimed).
  holds(): boolean;
  claimOutline(outline: OutlineData): void;
  claimRecord(id: string): void;
}

// Once the page is going away (a reload, the window closing), a call it broke
// off is no answer: nothing of it is saved, so a running outline stays running
// and the next start offers to retry or stop it.
let pageLeaving = false;
if (typeof window !== 'undefined') {
  // Chromium breaks off the page's calls on a reload before its pagehide.
  window.addEventListener('beforeunload', () => (pageLeaving = true));
  window.addEventListener('pagehide', () => (pageLeaving = true));
  window.addEventListener('pageshow', () => (pageLeaving = false));
}

export function claimWorkspace(): WorkspaceClaim {
  const epoch = useWorkflowStore.getState().workspaceEpoch;
  let record: string | undefined;
  let outline: OutlineData | undefined;
  return {
    holds() {
      const state = useWorkflowStore.getState();
      if (pageLeaving || state.workspaceEpoch !== epoch) return false;
      if (outline !== undefined && state.outlineData !== outline) return false;
      return record === undefined || getLocalActiveHistoryId() === record;
    },
    claimOutline(claimed) {
      outline = claimed;
    },
    claimRecord(id) {
      record = id;
    },
  };
}

export function abortError(): DOMException {
  return new DOMException('The generation was stopped.', 'AbortError');
}

export function isAbortError(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

// Waits for the promise, or only until the signal aborts: a native command
// cannot be interrupted, and its late answer is then dropped (a late failure
// nobody waits for any more is not reported).
export function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  promise.catch(() => {});
  if (signal.aborted) return Promise.reject(abortError());
  return Promise.race([
    promise,
    new Promise<never>((_resolve, reject) => signal.addEventListener('abort', () => reject(abortError()), { once: true })),
  ]);
}

// A cancellable generation: its cancel function is registered with the
// store, so the frame stops it before switching creations.
export interface StudioRun extends WorkspaceClaim {
  readonly signal: AbortSignal;
  // Not cancelled, and the claim holds.
  isCurrent(): boolean;
  // Throws an AbortError unless the run is current.
  ensureCurrent(): void;
  // Waits for the promise, or only until the run is cancelled: a native call
  // cannot be aborted, and its late answer is then ignored. Once it settled,
  // a run that is no longer current throws an AbortError instead of the
  // answer or the failure.
  settle<T>(promise: Promise<T>): Promise<T>;
  // Unregisters this run's cancel function.
  end(): void;
}

export function startStudioRun(onCancel: () => void = () => {}): StudioRun {
  const controller = new AbortController();
  const claim = claimWorkspace();
  const cancel = () => {
    controller.abort(abortError());
    onCancel();
  };
  useWorkflowStore.getState().addGenerationCancel(cancel);
  const isCurrent = () => !controller.signal.aborted && claim.holds();
  const ensureCurrent = () => {
    if (!isCurrent()) throw abortError();
  };
  return {
    ...claim,
    signal: controller.signal,
    isCurrent,
    ensureCurrent,
    async settle(promise) {
      try {
        return await untilAborted(promise, controller.signal);
      } finally {
        ensureCurrent();
      }
    },
    end() {
      useWorkflowStore.getState().removeGenerationCancel(cancel);
    },
  };
}
