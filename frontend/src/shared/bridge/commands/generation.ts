// The gateway commands of the generation services.

export type ModelKindMap<T> = Partial<Record<'text' | 'image' | 'video' | 'vision', T>>;

export interface ModelOptionsResponse {
  options: ModelKindMap<string[]>;
  labels: ModelKindMap<Record<string, string>>;
}

export interface GenerateImageAssetRequest {
  accessKey: string;
  deviceId: string;
  prompt: string;
  aspectRatio?: string;
  size?: string;
  referenceImageUrl?: string;
  referenceInstruction?: string;
  modelOverrides?: Record<string, string>;
}

export interface GeneratedImage {
  image_prompt: string;
  path: string;
  sourceUrl: string;
  url: string;
}

export interface PosterHistoryMessage {
  role: string;
  content: string;
  // Sent along with each turn; the command reads only the fields above.
  images?: string[];
  imagePrompt?: string;
}

export interface GeneratePosterRequest {
  sessionId?: string;
  accessKey: string;
  deviceId: string;
  message: string;
  images?: string[];
  aspectRatio?: string;
  modelOverrides?: Record<string, string>;
  history?: PosterHistoryMessage[];
}

// image_prompt and image_url are null when the plan asked for no image.
export interface PosterAnswer {
  aspect_ratio: string;
  image_prompt: string | null;
  image_url: string | null;
  message: string;
  poster_meta: unknown;
  session_id: string;
}

export interface GenerateVideoAssetRequest {
  accessKey: string;
  deviceId: string;
  prompt: string;
  aspectRatio?: string;
  duration?: number;
  imageUrl?: string;
  audioUrl?: string;
  audioRole?: string;
  modelOverrides?: Record<string, string>;
}

export interface GeneratedVideo {
  path: string;
  sourceUrl: string;
  taskId: string;
  url: string;
  video_prompt: string;
}

export interface GenerationCommands {
  get_model_options: { args: Record<string, never>; answer: ModelOptionsResponse };
  generate_image_asset: { args: { request: GenerateImageAssetRequest }; answer: GeneratedImage };
  generate_poster: { args: { request: GeneratePosterRequest }; answer: PosterAnswer };
  generate_video_asset: { args: { request: GenerateVideoAssetRequest }; answer: GeneratedVideo };
}
