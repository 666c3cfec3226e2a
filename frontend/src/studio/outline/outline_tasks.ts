import { toUserMessage } from '../../shared/errors/user_message';
import type { OutlineData, OutlineItem } from '../../shared/workflow_snapshot';
import { claimWorkspace } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { cancelWebOutlineTask, requestWebStoryboards, webOutlineTask, type OutlineTaskStatus } from './api';
import { hasOverrides, stepOverrides } from './step_overrides';

export const OUTLINE_POLL_MS = 1500;
const FOLLOWED_TYPES = new Set(['image', 'article', 'content_video', 'short_drama']);
const MEDIA_LISTS = ['pages', 'scenes', 'characters', 'environments', 'illustrations'] as const;

const store = () => useWorkflowStore.getState();

function keepMedia<T extends OutlineItem>(incoming: T, current: OutlineItem | undefined): T {
  if (!current) return incoming;
  const kept: OutlineItem = { ...incoming };
  if (current.image_url) kept.image_url = current.image_url;
  if (current.audio_url) kept.audio_url = current.audio_url;
  return kept as T;
}

function counterpart(current: OutlineItem[], item: OutlineItem, position: number): OutlineItem | undefined {
  if (typeof item.index === 'number') {
    const same = current.find((candidate) => candidate.index === item.index);
    if (same) return same;
  }
  return current[position];
}

// The backend's newer outline, keeping the images and audio the user already
// made for its entries.
export function mergeOutlineKeepingMedia(current: OutlineData, incoming: OutlineData): OutlineData {
  const merged: OutlineData = { ...current, ...incoming };
  for (const name of MEDIA_LISTS) {
    const list = incoming[name];
    if (!Array.isArray(list)) continue;
    const mine = Array.isArray(current[name]) ? (current[name] as OutlineItem[]) : [];
    merged[name] = list.map((item: OutlineItem, position: number) => keepMedia(item, counterpart(mine, item, position))) as never;
  }
  if (incoming.thumbnail_card) merged.thumbnail_card = keepMedia(incoming.thumbnail_card, current.thumbnail_card);
  return merged;
}

export function isFollowedOutline(outline: OutlineData | null): outline is OutlineData & { outline_task_id: string } {
  return Boolean(
    outline?.outline_task_id && FOLLOWED_TYPES.has(outline.type ?? '') && outline.outline_status === 'running',
  );
}


const KEPT_FROM_ANSWER = [
  'sourceImages',
  'sourceImageRole',
  'sourceImageSummary',
  'sourceImageLock',
  'sourceAudios',
  'sourceAudioRole',
  'aspect_ratio',
  'generation_mode',
] as const;

function countOf(...values: unknown[]): number | undefined {
  return values.find((value): value is number => typeof value === 'number' && Number.isFinite(value));
}

function followedOutline(current: OutlineData, answer: OutlineTaskStatus): OutlineData {
  const incoming = answer.outline ?? {};
  const status = answer.status === 'cancelled' ? 'failed' : (answer.status ?? current.outline_status);
  const merged = mergeOutlineKeepingMedia(current, incoming);
  for (const field of KEPT_FROM_ANSWER) merged[field] = (incoming[field] ?? current[field]) as never;
  return {
    ...merged,
    model_overrides: answer.model_overrides ?? current.model_overrides ?? stepOverrides(current),
    outline_task_id: status === 'completed' ? undefined : current.outline_task_id,
    outline_status: status,
    // Only the task's own message is kept: the hint shown without one is
    // the header's, so it follows the UI's language.
    outline_error: toUserMessage(answer.error, '') || undefined,
    outline_total_pages: countOf(answer.total_pages, incoming.outline_total_pages, current.outline_total_pages),
    outline_completed_pages: countOf(answer.completed_pages, incoming.outline_completed_pages, current.outline_completed_pages),
  };
}

// Follows the web backend's outline task until it ends or the returned stop
// function is called; the frame may cancel it like any generation.
export function followOutlineTask(taskId: string): () => void {
  let stopped = false;
  const cancel = () => {
    stop();
    void cancelWebOutlineTask(taskId).catch((error: unknown) =>
      console.error('Cancel outline task failed', error),
    );
  };
  function releaseCancel() {
    store().removeGenerationCancel(cancel);
  }
  function stop() {
    stopped = true;
    clearInterval(timer);
    releaseCancel();
  }
  async function poll() {
    try {
      const answer = await webOutlineTask(taskId);
      const current = store().outlineData;
      if (stopped || !current || current.outline_task_id !== taskId) return;
      const next = followedOutline(current, answer);
      if (next.outline_status === 'completed' || next.outline_status === 'failed') releaseCancel();
      store().setOutlineData(next);
    } catch (error) {
      console.error(error);
    }
  }
  void poll();
  const timer = setInterval(() => void poll(), OUTLINE_POLL_MS);
  store().addGenerationCancel(cancel);
  return stop;
}

// A short drama's storyboards, made by the web backend from its world.
export async function generateStoryboards(): Promise<void> {
  const state = store();
  const outline = state.outlineData;
  if (!outline) return;
  const claim = claimWorkspace();
  const overrides = stepOverrides(outline);
  const answer = await requestWebStoryboards({
    content: state.inputContent,
    type: outline.type,
    characters: outline.characters,
    environments: outline.environments,
    ...(hasOverrides(overrides) && { model_overrides: overrides }),
  });
  const current = store().outlineData;
  if (!claim.holds() || !current) return;
  store().setOutlineData({ ...current, scenes: answer.scenes, model_overrides: answer.model_overrides ?? current.model_overrides ?? overrides });
  store().setShortDramaSubStep(2);
}
