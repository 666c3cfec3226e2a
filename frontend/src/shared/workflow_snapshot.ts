// The workflow snapshot: the whole state of one creation, which a creation
// record stores and every subsystem of the page reads.

export const MODEL_KINDS = ['text', 'image', 'video', 'vision'] as const;
export type ModelKind = (typeof MODEL_KINDS)[number];
export type ModelOverrides = Partial<Record<ModelKind, string>>;

export type ContentType = 'image' | 'poster' | 'article' | 'content_video' | 'short_drama';

export interface InputFile {
  id: string;
  kind: 'image' | 'audio' | 'video' | 'link' | string;
  url: string;
  path?: string;
  remoteUrl?: string;
  name?: string;
  mimeType?: string;
  source: string;
}

// Fields the shell and the library read; the studio owns the rest.
export interface OutlineData {
  type?: string;
  articleTitle?: string;
  pages?: Array<{ title?: string; [key: string]: unknown }>;
  thumbnail_card?: { title?: string; [key: string]: unknown };
  strategy?: string;
  abstract_direction?: unknown;
  style?: string;
  outline_status?: string;
  [key: string]: unknown;
}

export interface MediaItem {
  id?: string;
  status?: string;
  url?: string;
  remoteUrl?: string;
  path?: string;
  [key: string]: unknown;
}

export interface FinalContent {
  mediaItems?: unknown;
  articleContent?: string;
  articleTitle?: string;
  articleDescription?: string;
  [key: string]: unknown;
}

export interface WorkflowSnapshot {
  currentStep: number;
  shortDramaSubStep: number;
  inputContent: string;
  contentType: string;
  inputFiles: InputFile[];
  inputImages: string[];
  inputAudios: string[];
  posterAspectRatio: string;
  contentVideoAspectRatio: string;
  contentVideoAudioRole: string;
  contentVideoGenerationMode: string;
  modelOverrides: ModelOverrides;
  outlineData: OutlineData | null;
  finalContent: FinalContent | null;
}

export const SNAPSHOT_FIELDS = [
  'currentStep',
  'shortDramaSubStep',
  'inputContent',
  'contentType',
  'inputFiles',
  'inputImages',
  'inputAudios',
  'posterAspectRatio',
  'contentVideoAspectRatio',
  'contentVideoAudioRole',
  'contentVideoGenerationMode',
  'modelOverrides',
  'outlineData',
  'finalContent',
] as const satisfies ReadonlyArray<keyof WorkflowSnapshot>;

export function blankSnapshot(contentType: string, modelOverrides: ModelOverrides): WorkflowSnapshot {
  return {
    currentStep: 1,
    shortDramaSubStep: 1,
    inputContent: '',
    contentType,
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'auto',
    modelOverrides,
    outlineData: null,
    finalContent: null,
  };
}
