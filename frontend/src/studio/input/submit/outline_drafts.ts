import type { ModelOverrides, OutlineData } from '../../../shared/workflow_snapshot';
import type { WorkflowState } from '../../workspace/store';

export const PROVISIONAL_IMAGE_PAGES = 6;

type VideoFields = Pick<WorkflowState, 'contentVideoAudioRole' | 'contentVideoGenerationMode' | 'contentVideoAspectRatio'>;

export interface SourceMedia {
  images: string[];
  audios: string[];
}

function sourceFields({ images, audios }: SourceMedia): Partial<OutlineData> {
  return {
    ...(images.length > 0 && { sourceImages: images }),
    ...(audios.length > 0 && { sourceAudios: audios }),
  };
}

// What step 2 shows at once while the outline skill works.
export function provisionalOutline(
  type: string,
  media: SourceMedia,
  video: VideoFields,
  overrides: ModelOverrides,
): OutlineData {
  const outline: OutlineData = {
    type,
    outline_status: 'running',
    outline_total_pages: type === 'image' ? PROVISIONAL_IMAGE_PAGES : 0,
    outline_completed_pages: 0,
    ...sourceFields(media),
    ...(type === 'content_video' && {
      sourceAudioRole: video.contentVideoAudioRole,
      generation_mode: video.contentVideoGenerationMode,
      aspect_ratio: video.contentVideoAspectRatio,
    }),
    model_overrides: overrides,
  };
  if (type === 'image') {
    outline.pages = Array.from({ length: PROVISIONAL_IMAGE_PAGES }, (_item, index) => ({
      index,
      type: index === 0 ? 'cover' : 'content',
      content: '',
      outline_status: 'generating',
    }));
  } else if (type === 'content_video') {
    outline.scenes = [{ index: 0, type: 'content', duration: 5, content: '', outline_status: 'generating' }];
  } else if (type === 'article') {
    outline.chapters = [{ index: 0, type: 'chapter', content: '', outline_status: 'generating' }];
  }
  return outline;
}

// The finished outline with the input's media and the options in effect.
export function finishedOutline(
  outline: OutlineData,
  media: SourceMedia,
  video: VideoFields,
  overrides: ModelOverrides,
): OutlineData {
  const isVideo = outline.type === 'content_video';
  const ownOverrides = outline.model_overrides;
  return {
    ...outline,
    ...sourceFields(media),
    sourceImageRole: isVideo && media.images.length > 0 ? outline.sourceImageRole || 'character' : outline.sourceImageRole,
    sourceAudioRole: outline.sourceAudioRole,
    generation_mode: isVideo ? outline.generation_mode || video.contentVideoGenerationMode : outline.generation_mode,
    aspect_ratio: isVideo ? video.contentVideoAspectRatio : outline.aspect_ratio,
    model_overrides: ownOverrides && Object.keys(ownOverrides).length > 0 ? ownOverrides : overrides,
  };
}
