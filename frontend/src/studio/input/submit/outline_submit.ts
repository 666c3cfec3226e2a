import i18next from 'i18next';
import { normalizeModelOverrides } from '../../../generation/model_overrides';
import { getLocalActiveHistoryId, setActiveHistoryId } from '../../../library/history';
import { capacityFallbackText, ensureTaskCapacity, upsertGenerationTask, type GenerationTask } from '../../../library/task_guard';
import { isDesktopRuntime } from '../../../shared/bridge/command_calls';
import { toUserMessage } from '../../../shared/errors/user_message';
import type { InputFile, OutlineData } from '../../../shared/workflow_snapshot';
import { requestHistorySelection, saveWorkflowToHistory } from '../../workspace/history_selection';
import { isVideoType, newOutlineTaskId, urlsOf } from '../input_files';
import { finalInputText, type TagKey } from '../input_text';
import { finishedOutline, provisionalOutline } from './outline_drafts';
import { generateOutline, outlineSkillIds, requestWebOutline, type OutlineInput } from './outline_generation';
import { failedOutline, normalizeSkillOutline } from '../../workspace/outline_normalize';
import { claimWorkspace, isAbortError, startStudioRun, type StudioRun } from '../../workspace/run_guard';
import { isGenerating, useWorkflowStore } from '../../workspace/store';


export interface SubmitRequest {
  text: string;
  files: InputFile[];
  contentType: string;
}

// What the submit needs of the screen that started it.
export interface SubmitView {
  showText(text: string): void;
  setBusy(busy: boolean): void;
  alert(message: string): void;
}

const store = () => useWorkflowStore.getState();
const translateTag = (key: TagKey) => i18next.t(key);

function now(): string {
  return new Date().toISOString();
}

// The outline task's rows: written, never waited for.
class OutlineTaskRows {
  written = false;
  historyId = '';
  private readonly id = newOutlineTaskId();
  private readonly type: string;

  constructor(type: string) {
    this.type = type;
  }

  write(fields: Pick<GenerationTask, 'status' | 'title'> & Partial<GenerationTask>): void {
    void upsertGenerationTask({
      id: this.id,
      ...(this.historyId && { historyId: this.historyId }),
      recordType: this.type,
      stage: 'outline',
      metadata: { contentType: this.type },
      ...fields,
    });
  }
}

// Saves the workspace into the run's record and names it to the frame; only
// while the workspace still holds the run's creation.
function saveRunRecord(run: StudioRun, rows: OutlineTaskRows): void {
  if (!rows.historyId) return;
  const saved = saveWorkflowToHistory(rows.historyId);
  if (saved) {
    rows.historyId = saved.id;
    run.claimRecord(saved.id);
  }
}

async function outlineOfRun(run: StudioRun, request: SubmitRequest, input: OutlineInput, rows: OutlineTaskRows) {
  const { contentType: type } = request;
  const desktop = await run.settle(isDesktopRuntime());
  let outline: OutlineData | undefined;
  if (outlineSkillIds[type]) {
    try {
      const media = { images: input.images ?? [], audios: input.audioUrls ?? [] };
      const provisional = provisionalOutline(type, media, store(), input.modelOverrides);
      // The run claims the workspace, not this outline object: the outline
      // step may touch it meanwhile, and the answer still replaces it.
      store().setOutlineData(provisional);
      store().setCurrentStep(2);
      rows.written = true;
      const record = saveWorkflowToHistory(getLocalActiveHistoryId() || undefined);
      if (record) {
        rows.historyId = record.id;
        run.claimRecord(record.id);
        setActiveHistoryId(record.id);
        requestHistorySelection(record.id);
      }
      rows.write({ status: 'running', title: '大纲生成中', startedAt: now() });
      const answer = await run.settle(generateOutline(type, input, { signal: run.signal }));
      outline = normalizeSkillOutline(answer, type);
    } catch (error) {
      if (isAbortError(error) || desktop) throw error;
      console.warn('Flowyard outline failed, falling back to web backend:', error);
    }
  }
  if (!outline) {
    if (desktop) throw new Error(i18next.t('desktopOutlineEmpty'));
    outline = await run.settle(requestWebOutline(type, input, run.signal));
  }
  if (!outline) throw new Error(i18next.t('outlineEmpty'));
  return outline;
}

function finishCancelled(run: StudioRun, rows: OutlineTaskRows): void {
  if (rows.written) rows.write({ status: 'cancelled', title: '大纲生成已停止', finishedAt: now() });
  // After a switch the workspace holds another creation: nothing of it may
  // be saved into this run's record, nor that record made active.
  if (!run.holds()) return;
  saveRunRecord(run, rows);
  requestHistorySelection(rows.historyId || undefined);
}

function finishFailed(run: StudioRun, rows: OutlineTaskRows, error: unknown, view: SubmitView): void {
  console.error(error);
  const message = toUserMessage(error, i18next.t('generateFailed'));
  const outline = store().outlineData;
  if (outline?.outline_status === 'running') {
    const failed = failedOutline(outline, message);
    store().setOutlineData(failed);
    run.claimOutline(failed);
  }
  saveRunRecord(run, rows);
  if (rows.written) {
    rows.write({ status: 'failed', title: '大纲生成失败', error: message, finishedAt: now() });
    requestHistorySelection(rows.historyId || undefined);
  }
  view.alert(message);
}

// Step 1's submit: stores the input and, for every type but the poster, runs
// the outline generation. A second submit while one runs is refused, and an
// answer that arrives for a creation no longer on screen is dropped.
export async function submitInput(request: SubmitRequest, view: SubmitView): Promise<void> {
  const { text, files, contentType: type } = request;
  if (text.trim() === '' && files.length === 0) return;
  if (isGenerating(store())) return;
  view.setBusy(true);
  const claim = claimWorkspace();
  try {
    await ensureTaskCapacity(type);
  } catch (error) {
    view.setBusy(false);
    view.alert(toUserMessage(error, capacityFallbackText()));
    return;
  }
  if (!claim.holds() || isGenerating(store())) {
    view.setBusy(false);
    return;
  }

  const overrides = normalizeModelOverrides(store().modelOverrides);
  const images = urlsOf(files, 'image');
  const audios = isVideoType(type) ? urlsOf(files, 'audio') : [];
  const finalText = finalInputText(text, files, type, translateTag);
  view.showText(finalText);
  store().setInputData(finalText, type, images, audios, files);
  if (type === 'poster') {
    store().setPosterSendPending(true);
    store().setCurrentStep(2);
    view.setBusy(false);
    return;
  }

  const run = startStudioRun(() => view.setBusy(false));
  const rows = new OutlineTaskRows(type);
  const state = store();
  const input: OutlineInput = {
    content: finalText,
    files,
    images,
    audioUrls: audios,
    ...(type === 'content_video' && {
      audioRole: state.contentVideoAudioRole,
      aspectRatio: state.contentVideoAspectRatio,
      generationMode: state.contentVideoGenerationMode,
    }),
    modelOverrides: overrides,
  };
  try {
    const outline = await outlineOfRun(run, request, input, rows);
    run.ensureCurrent();
    const finished = finishedOutline(outline, { images, audios }, store(), overrides);
    store().setOutlineData(finished);
    run.claimOutline(finished);
    saveRunRecord(run, rows);
    rows.write({ status: 'completed', title: '大纲生成完成', finishedAt: now() });
    requestHistorySelection(rows.historyId || undefined);
    if (type === 'short_drama') store().setShortDramaSubStep(1);
    store().setCurrentStep(2);
  } catch (error) {
    if (isAbortError(error) || !run.isCurrent()) finishCancelled(run, rows);
    else finishFailed(run, rows, error, view);
  } finally {
    run.end();
    view.setBusy(false);
  }
}
