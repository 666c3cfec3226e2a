import i18next from 'i18next';
import { isWebUrl } from '../../../shared/bridge/file_sources';
import type { InputFile, ModelOverrides, OutlineData } from '../../../shared/workflow_snapshot';
import { requestWebOutlineTask } from '../api';
import { callSkill } from '../../skills/skill_client';
import { parseOutlineAnswer } from '../../skills/skill_answers';
import { webAddressOf } from '../input_files';

export const outlineSkillIds: Record<string, string> = {
  image: 'tessellarium.outline.image',
  article: 'tessellarium.outline.article',
  content_video: 'tessellarium.outline.content_video',
};

const OUTLINE_TASK_PATHS: Record<string, string> = {
  image: '/api/outline/image_task',
  article: '/api/outline/article_task',
  content_video: '/api/outline/content_video_task',
  short_drama: '/api/outline/short_drama_task',
};

export interface OutlineInput {
  content: string;
  files: InputFile[];
  images?: string[];
  audioUrls?: string[];
  audioRole?: string;
  aspectRatio?: string;
  generationMode?: string;
  modelOverrides: ModelOverrides;
}

// The web addresses of the list, or nothing when it has none: a local
// file's address names it and is of no use to the gateway.
function webAddresses(list: string[] | undefined): string[] | undefined {
  return nonEmptyList(list?.filter(isWebUrl));
}

function nonEmptyList(list: string[] | undefined): string[] | undefined {
  return list && list.length > 0 ? list : undefined;
}

function withoutAbsent<T extends object>(record: T): Partial<T> {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined && value !== '')) as Partial<T>;
}

// An attachment as the gateway sees it: its name and kind, and a web address
// when it has one. A local file's path and asset URL are left out: the
// gateway cannot read them, and they name the user's home folder.
export function remoteFile(file: InputFile): Partial<InputFile> {
  return withoutAbsent({
    id: file.id,
    kind: file.kind,
    url: webAddressOf(file),
    name: file.name,
    mimeType: file.mimeType,
    source: file.source,
  });
}

export function outlineSkillParams(input: OutlineInput): Record<string, unknown> {
  return withoutAbsent({
    content: input.content,
    files: input.files.map(remoteFile),
    images: webAddresses(input.images),
    audio_urls: webAddresses(input.audioUrls),
    audio_role: input.audioRole,
    aspect_ratio: input.aspectRatio,
    generation_mode: input.generationMode,
  });
}

// The outline object of the type's outline skill.
export async function generateOutline(type: string, input: OutlineInput, options: { signal?: AbortSignal } = {}): Promise<unknown> {
  const skillId = outlineSkillIds[type];
  if (!skillId) throw new Error(i18next.t('skillOutlineUnsupported', { type }));
  const answer = await callSkill(skillId, outlineSkillParams(input), {
    signal: options.signal,
    model: input.modelOverrides.text,
  });
  return parseOutlineAnswer(answer);
}

// The web backend's outline task, outside the desktop shell; its outline as
// the backend made it.
export async function requestWebOutline(
  type: string,
  input: OutlineInput,
  signal?: AbortSignal,
): Promise<OutlineData | undefined> {
  const videoMembers =
    type === 'content_video'
      ? { audio_role: input.audioRole, aspect_ratio: input.aspectRatio, generation_mode: input.generationMode }
      : {};
  const body = withoutAbsent({
    content: input.content,
    type,
    images: nonEmptyList(input.images),
    audio_urls: nonEmptyList(input.audioUrls),
    ...videoMembers,
    model_overrides: Object.keys(input.modelOverrides).length > 0 ? input.modelOverrides : undefined,
  });
  const path = OUTLINE_TASK_PATHS[type];
  if (!path) throw new Error(i18next.t('skillOutlineUnsupported', { type }));
  return requestWebOutlineTask(path, body, signal);
}
