import { create } from 'zustand';
import { loadModelOverrides, saveModelOverrides } from '../../generation/model_overrides';
import {
  blankSnapshot,
  SNAPSHOT_FIELDS,
  type FinalContent,
  type InputFile,
  type ModelOverrides,
  type OutlineData,
  type WorkflowSnapshot,
} from '../../shared/workflow_snapshot';
import {
  addItem,
  moveItem,
  removeItem,
  updateItem,
  updateWorldEntry,
  type OutlineListKind,
  type OutlineUpdateKind,
} from './outline_items';

export interface WorkflowState extends WorkflowSnapshot {
  // The cancels of the generations under way: the frame ends them all before
  // it opens another creation, and a run that ends removes only its own.
  generationCancels: ReadonlySet<() => void>;
  // Moves on every replacement of the whole creation (another record, a new
  // creation, a hand-off, a new input), so that work started for one
  // creation can tell that the workspace now holds another.
  workspaceEpoch: number;
  // Set by the submit of step 1 for the poster chat it opens: only that
  // fresh idea is sent on its own, never the idea of a reopened creation.
  posterSendPending: boolean;
  setPosterSendPending(pending: boolean): void;
  setCurrentStep(step: number): void;
  setShortDramaSubStep(subStep: number): void;
  addGenerationCancel(cancel: () => void): void;
  removeGenerationCancel(cancel: () => void): void;
  cancelActiveGeneration(): void;
  setContentType(contentType: string): void;
  setModelOverrides(overrides: ModelOverrides): void;
  setInputData(content: string, contentType: string, images?: string[], audios?: string[], files?: InputFile[]): void;
  setInputFiles(files: InputFile[]): void;
  setOutlineData(outline: OutlineData | null): void;
  updateOutlineItem(index: number, patch: Record<string, unknown>, kind?: OutlineUpdateKind): void;
  updateCharacterItem(index: number, patch: Record<string, unknown>): void;
  updateEnvironmentItem(index: number, patch: Record<string, unknown>): void;
  removeOutlineItem(index: number, kind?: OutlineListKind): void;
  moveOutlineItem(from: number, to: number, kind?: OutlineListKind): void;
  addOutlineItem(kind: OutlineListKind): void;
  setFinalContent(content: FinalContent | null): void;
  setPosterAspectRatio(ratio: string): void;
  setContentVideoAspectRatio(ratio: string): void;
  setContentVideoAudioRole(role: string): void;
  setContentVideoGenerationMode(mode: string): void;
  restoreWorkflow(snapshot: Partial<WorkflowSnapshot> | null | undefined): void;
}

function legacyFiles(kind: 'image' | 'audio', urls: string[]): InputFile[] {
  return urls.map((url, position) => ({ id: `legacy-${kind}-${position}-${url}`, kind, url, source: 'url' }));
}

function urlsOfKind(files: InputFile[], kind: string): string[] {
  return files.filter((file) => file.kind === kind).map((file) => file.url);
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : fallback;
}

function listOr<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

// A stored address list; a record saved without the lists takes them from
// its attachments.
function restoredUrls(urls: unknown, files: InputFile[], kind: 'image' | 'audio'): string[] {
  if (!Array.isArray(urls)) return urlsOfKind(files, kind);
  return urls.filter((url): url is string => typeof url === 'string' && url !== '');
}

function restoredFields(snapshot: Partial<WorkflowSnapshot>): WorkflowSnapshot {
  const defaults = blankSnapshot('image', {});
  const inputFiles = listOr<InputFile>(snapshot.inputFiles);
  return {
    currentStep: numberOr(snapshot.currentStep, defaults.currentStep),
    shortDramaSubStep: numberOr(snapshot.shortDramaSubStep, defaults.shortDramaSubStep),
    inputContent: typeof snapshot.inputContent === 'string' ? snapshot.inputContent : '',
    contentType: textOr(snapshot.contentType, defaults.contentType),
    inputFiles,
    inputImages: restoredUrls(snapshot.inputImages, inputFiles, 'image'),
    inputAudios: restoredUrls(snapshot.inputAudios, inputFiles, 'audio'),
    posterAspectRatio: textOr(snapshot.posterAspectRatio, defaults.posterAspectRatio),
    contentVideoAspectRatio: textOr(snapshot.contentVideoAspectRatio, defaults.contentVideoAspectRatio),
    contentVideoAudioRole: textOr(snapshot.contentVideoAudioRole, defaults.contentVideoAudioRole),
    contentVideoGenerationMode: textOr(snapshot.contentVideoGenerationMode, defaults.contentVideoGenerationMode),
    modelOverrides: saveModelOverrides(snapshot.modelOverrides ?? {}),
    outlineData: snapshot.outlineData ?? null,
    finalContent: snapshot.finalContent ?? null,
  };
}

export const useWorkflowStore = create<WorkflowState>()((set, get) => {
  // Outline actions do nothing without an outline, and otherwise store the
  // new outline object they were given.
  const changeOutline = (change: (outline: OutlineData) => OutlineData) => {
    const outline = get().outlineData;
    if (!outline) return;
    const changed = change(outline);
    if (changed !== outline) set({ outlineData: changed });
  };
  const nextEpoch = () => get().workspaceEpoch + 1;

  return {
    ...blankSnapshot('image', loadModelOverrides()),
    generationCancels: new Set(),
    workspaceEpoch: 0,
    posterSendPending: false,
    setPosterSendPending: (posterSendPending) => set({ posterSendPending }),
    setCurrentStep: (currentStep) => set({ currentStep }),
    setShortDramaSubStep: (shortDramaSubStep) => set({ shortDramaSubStep }),
    addGenerationCancel: (cancel) => set({ generationCancels: new Set(get().generationCancels).add(cancel) }),
    removeGenerationCancel: (cancel) => {
      if (!get().generationCancels.has(cancel)) return;
      const generationCancels = new Set(get().generationCancels);
      generationCancels.delete(cancel);
      set({ generationCancels });
    },
    cancelActiveGeneration: () => {
      const cancels = get().generationCancels;
      if (cancels.size === 0) return;
      set({ generationCancels: new Set() });
      for (const cancel of cancels) cancel();
    },
    setContentType: (contentType) =>
      set({ contentType, shortDramaSubStep: 1, outlineData: null, finalContent: null, workspaceEpoch: nextEpoch() }),
    setModelOverrides: (overrides) => set({ modelOverrides: saveModelOverrides(overrides) }),
    setInputData: (inputContent, contentType, images, audios, files) => {
      const inputFiles = files ?? [...legacyFiles('image', images ?? []), ...legacyFiles('audio', audios ?? [])];
      set({
        inputContent,
        contentType,
        inputFiles,
        inputImages: images ?? urlsOfKind(inputFiles, 'image'),
        inputAudios: audios ?? urlsOfKind(inputFiles, 'audio'),
        outlineData: null,
        finalContent: null,
        workspaceEpoch: nextEpoch(),
      });
    },
    setInputFiles: (inputFiles) =>
      set({ inputFiles, inputImages: urlsOfKind(inputFiles, 'image'), inputAudios: urlsOfKind(inputFiles, 'audio') }),
    setOutlineData: (outlineData) => set({ outlineData }),
    updateOutlineItem: (index, patch, kind) => changeOutline((outline) => updateItem(outline, index, patch, kind)),
    updateCharacterItem: (index, patch) =>
      changeOutline((outline) => updateWorldEntry(outline, 'character', index, patch)),
    updateEnvironmentItem: (index, patch) =>
      changeOutline((outline) => updateWorldEntry(outline, 'environment', index, patch)),
    removeOutlineItem: (index, kind) => changeOutline((outline) => removeItem(outline, index, kind)),
    moveOutlineItem: (from, to, kind) => changeOutline((outline) => moveItem(outline, from, to, kind)),
    addOutlineItem: (kind) => changeOutline((outline) => addItem(outline, kind)),
    setFinalContent: (finalContent) => set({ finalContent }),
    setPosterAspectRatio: (posterAspectRatio) => set({ posterAspectRatio }),
    setContentVideoAspectRatio: (contentVideoAspectRatio) => set({ contentVideoAspectRatio }),
    setContentVideoAudioRole: (contentVideoAudioRole) => set({ contentVideoAudioRole }),
    setContentVideoGenerationMode: (contentVideoGenerationMode) => set({ contentVideoGenerationMode }),
    restoreWorkflow: (snapshot) =>
      set({
        ...restoredFields(snapshot ?? {}),
        generationCancels: new Set(),
        posterSendPending: false,
        workspaceEpoch: nextEpoch(),
      }),
  };
});

export function isGenerating(state: WorkflowState): boolean {
  return state.generationCancels.size > 0;
}

export function snapshotWorkflow(state: WorkflowSnapshot): WorkflowSnapshot {
  const snapshot = {} as Record<string, unknown>;
  for (const field of SNAPSHOT_FIELDS) snapshot[field] = state[field];
  return snapshot as unknown as WorkflowSnapshot;
}
