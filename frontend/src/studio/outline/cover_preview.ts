import i18next from 'i18next';
import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { toUserMessage } from '../../shared/errors/user_message';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { generateXhsImagePrompt } from '../skills/media_prompts';
import { claimWorkspace } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { coverPreviewSignature } from '../style/cover_signature';
import { reapplyStyleCardPresets } from '../style/style_apply';
import { drawImageAsset, submitWebGenerateTask, webGenerateTask, type DrawnImage } from './api';
import { hasOverrides, stepOverrides } from './step_overrides';

export const COVER_POLL_ATTEMPTS = 160;
export const COVER_POLL_MS = 1500;

export const XHS_SOURCE_IMAGE_REFERENCE =
  '[XHS SOURCE IMAGE REFERENCE] The attached image was uploaded by the user at the beginning of the Xiaohongshu carousel workflow. Use it according to the page brief. If the user wants to use the pictured person, product, object, or scene, preserve its recognizable identity and visual details as the cover main visual. Still obey the current cover prompt, Xiaohongshu poster layout, safe framing, and text hierarchy.';

// What drawing the cover needs of the editor.
export interface CoverView {
  setBusy(busy: boolean): void;
  setError(text: string): void;
  alert(message: string): void;
  // The cover was drawn: show the image again, not the brief.
  showPreview(): void;
}

const store = () => useWorkflowStore.getState();
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function drawDesktop(request: OutlineData): Promise<DrawnImage> {
  const reference = request.sourceImages?.find((url) => typeof url === 'string' && /^https?:\/\//i.test(url));
  const page = request.pages?.[0];
  if (!page) throw new Error(i18next.t('coverPageMissing'));
  const overrides = stepOverrides(request);
  const prompt = await generateXhsImagePrompt(request, page, overrides);
  const image = await drawImageAsset({
    prompt,
    aspectRatio: '3:4',
    size: '768x1024',
    ...(reference !== undefined && { referenceImageUrl: reference, referenceInstruction: XHS_SOURCE_IMAGE_REFERENCE }),
    ...(hasOverrides(overrides) && { modelOverrides: overrides }),
  });
  if (!image) throw new Error(i18next.t('coverUrlMissing'));
  return image;
}

async function drawWeb(request: OutlineData): Promise<DrawnImage> {
  const overrides = stepOverrides(request);
  const taskId = await submitWebGenerateTask(
    { outline: request, items: [0], ...(hasOverrides(overrides) && { model_overrides: overrides }) },
    i18next.t('coverSubmitFailed'),
  );
  for (let attempt = 0; attempt < COVER_POLL_ATTEMPTS; attempt += 1) {
    await sleep(COVER_POLL_MS);
    const task = await webGenerateTask(String(taskId), i18next.t('coverStatusFailed'));
    const cover = task.results?.find((result) => result.index === 0);
    if (cover?.url) return { url: cover.url };
    if (cover?.status === 'failed') throw new Error(cover.error || i18next.t('coverFailed'));
    if (task.status === 'failed' || task.status === 'cancelled') throw new Error(task.error || i18next.t('coverFailed'));
  }
  throw new Error(i18next.t('coverTimeout'));
}

// Puts the drawn cover into the outline it was drawn for, confirming the
// settings it was drawn with. Nothing is written once another creation
// is open or the outline stopped being an image post.
function applyCover(image: DrawnImage, signature: string): boolean {
  const outline = store().outlineData;
  if (!outline || outline.type !== 'image' || !outline.pages?.[0]) return false;
  const [cover, ...rest] = outline.pages;
  const finished: OutlineData =
    outline.outline_status === 'running' ? { ...outline, outline_status: 'completed', outline_task_id: undefined } : outline;
  store().setOutlineData(
    reapplyStyleCardPresets({
      ...finished,
      pages: [{ ...cover, image_url: image.url, image_path: image.path }, ...rest],
      cover_preview_signature: signature,
      cover_preview_confirmed: true,
      cover_preview_updated_at: new Date().toISOString(),
    }),
  );
  return true;
}

export async function generateCoverPreview(view: CoverView): Promise<void> {
  const current = store().outlineData;
  if (!current || current.type !== 'image') return;
  if (!current.pages?.[0]) {
    view.alert(i18next.t('coverOutlineMissing'));
    return;
  }
  const claim = claimWorkspace();
  const outline = reapplyStyleCardPresets(current);
  const signature = coverPreviewSignature(outline);
  const pages = (outline.pages ?? []).map((page, position) => ({ ...page, index: position }));
  const request: OutlineData = {
    ...outline,
    model_overrides: stepOverrides(current),
    pages: [{ ...pages[0], image_url: undefined }, ...pages.slice(1)],
    cover_preview_signature: signature,
    cover_preview_confirmed: true,
  };
  view.setBusy(true);
  view.setError('');
  try {
    const image = (await isDesktopRuntime()) ? await drawDesktop(request) : await drawWeb(request);
    if (claim.holds() && applyCover(image, signature)) view.showPreview();
  } catch (error) {
    console.error(error);
    if (claim.holds()) view.setError(toUserMessage(error, i18next.t('coverFailed')));
  } finally {
    view.setBusy(false);
  }
}
