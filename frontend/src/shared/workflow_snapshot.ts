// The workflow snapshot: the whole state of one creation, which a creation
// record stores and every subsystem of the page reads.

export const MODEL_KINDS = ['text', 'image', 'video', 'vision'] as const;
export type ModelKind = (typeof MODEL_KINDS)[number];
export type ModelOverrides = Partial<Record<ModelKind, string>>;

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

// One entry of an outline list. Outlines come from skills and stored
// snapshots, so every member may be missing or of another type.
export interface OutlineItem {
  index?: number | string;
  type?: string;
  content?: string;
  outline_status?: string;
  [key: string]: unknown;
}

export interface OutlinePage extends OutlineItem {
  layout?: string;
  title?: string;
  subtitle?: string;
  text_content?: string[];
  visual_concept?: string;
  swipe_hook?: string;
  image_url?: string;
  image_path?: string;
}

export interface OutlineScene extends OutlineItem {
  duration?: number | string;
  dialogue?: string;
  description?: string;
  character_name?: string;
  image_prompt?: string;
  image_url?: string;
  image_path?: string;
  audio_url?: string;
  audio_role?: string;
}

export interface OutlineChapter extends OutlineItem {
  title?: string;
  points?: string[];
  purpose?: string;
}

export interface OutlineIllustration extends OutlineItem {
  marker?: string;
  title?: string;
  caption?: string;
  purpose?: string;
  visual_concept?: string;
  insert_after?: unknown;
}

export interface WorldEntry extends OutlineItem {
  name?: string;
  description?: string;
  image_url?: string;
  image_path?: string;
}

export interface ContentVideoBlock extends OutlineItem {
  character_name?: string;
  emotion?: string;
  dialogue?: string;
}

export interface ThumbnailCard extends OutlineItem {
  title?: string;
  visual_concept?: string;
}

export interface VisualDna {
  medium?: unknown;
  palette?: unknown;
  lighting?: unknown;
  texture?: unknown;
  mood?: unknown;
  [key: string]: unknown;
}

// The outline of a creation; its member names are those of the skills'
// answers and of stored snapshots.
export interface OutlineData {
  type?: string;
  style?: string;
  strategy?: string;
  default_layout?: string;
  visual_dna?: VisualDna;
  style_card?: string;
  pages?: OutlinePage[];
  scenes?: OutlineScene[];
  chapters?: OutlineChapter[];
  illustrations?: OutlineIllustration[];
  thumbnail_card?: ThumbnailCard;
  characters?: WorldEntry[];
  environments?: WorldEntry[];
  contentVideoBlocks?: ContentVideoBlock[];
  articleContent?: string;
  articleTitle?: string;
  abstract_direction?: unknown;
  topics_proposals?: unknown;
  golden_quotes?: unknown;
  sourceImages?: string[];
  sourceImageRole?: string;
  sourceImageSummary?: string;
  sourceImageLock?: string;
  sourceAudios?: string[];
  sourceAudioRole?: string;
  generation_mode?: string;
  aspect_ratio?: string;
  model_overrides?: ModelOverrides;
  outline_status?: string;
  outline_error?: string;
  outline_task_id?: string;
  outline_total_pages?: number;
  outline_completed_pages?: number;
  cover_preview_confirmed?: boolean;
  cover_preview_signature?: string;
  cover_preview_updated_at?: string;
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
  // For an article the publish form; the editor's text, with the markers of
  // every illustration, is kept beside it.
  articleContent?: string;
  articleEditorContent?: string;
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
  // The addresses of the image and audio attachments, kept in step with them.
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
