import { create } from 'zustand';
import { loadModelOverrides, saveModelOverrides } from '../generation/model_overrides';
import {
  blankSnapshot,
  SNAPSHOT_FIELDS,
  type FinalContent,
  type InputFile,
  type WorkflowSnapshot,
} from '../shared/workflow_snapshot';

export interface WorkflowState extends WorkflowSnapshot {
  activeGenerationCancel: (() => void) | null;
  setCurrentStep(step: number): void;
  setShortDramaSubStep(subStep: number): void;
  setActiveGenerationCancel(cancel: (() => void) | null): void;
  cancelActiveGeneration(): void;
  setInputData(content: string, contentType: string, images?: string[], audios?: string[], files?: InputFile[]): void;
  setFinalContent(content: FinalContent | null): void;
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

function restoredFields(snapshot: Partial<WorkflowSnapshot>): WorkflowSnapshot {
  const defaults = blankSnapshot('image', {});
  return {
    currentStep: numberOr(snapshot.currentStep, defaults.currentStep),
    shortDramaSubStep: numberOr(snapshot.shortDramaSubStep, defaults.shortDramaSubStep),
    inputContent: typeof snapshot.inputContent === 'string' ? snapshot.inputContent : '',
    contentType: textOr(snapshot.contentType, defaults.contentType),
    inputFiles: listOr<InputFile>(snapshot.inputFiles),
    inputImages: listOr<string>(snapshot.inputImages),
    inputAudios: listOr<string>(snapshot.inputAudios),
    posterAspectRatio: textOr(snapshot.posterAspectRatio, defaults.posterAspectRatio),
    contentVideoAspectRatio: textOr(snapshot.contentVideoAspectRatio, defaults.contentVideoAspectRatio),
    contentVideoAudioRole: textOr(snapshot.contentVideoAudioRole, defaults.contentVideoAudioRole),
    contentVideoGenerationMode: textOr(snapshot.contentVideoGenerationMode, defaults.contentVideoGenerationMode),
    modelOverrides: saveModelOverrides(snapshot.modelOverrides ?? {}),
    outlineData: snapshot.outlineData ?? null,
    finalContent: snapshot.finalContent ?? null,
  };
}

export const useWorkflowStore = create<WorkflowState>()((set, get) => ({
  ...blankSnapshot('image', loadModelOverrides()),
  activeGenerationCancel: null,
  setCurrentStep: (currentStep) => set({ currentStep }),
  setShortDramaSubStep: (shortDramaSubStep) => set({ shortDramaSubStep }),
  setActiveGenerationCancel: (activeGenerationCancel) => set({ activeGenerationCancel }),
  cancelActiveGeneration: () => {
    const cancel = get().activeGenerationCancel;
    if (!cancel) return;
    cancel();
    set({ activeGenerationCancel: null });
  },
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
    });
  },
  setFinalContent: (finalContent) => set({ finalContent }),
  restoreWorkflow: (snapshot) => set({ ...restoredFields(snapshot ?? {}), activeGenerationCancel: null }),
}));

export function snapshotWorkflow(state: WorkflowSnapshot): WorkflowSnapshot {
  const snapshot = {} as Record<string, unknown>;
  for (const field of SNAPSHOT_FIELDS) snapshot[field] = state[field];
  return snapshot as unknown as WorkflowSnapshot;
}
