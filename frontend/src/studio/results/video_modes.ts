import type { OutlineData, OutlineScene } from '../../shared/workflow_snapshot';
import type { GenerationMode } from './results_outline';

const MODES = new Set(['auto', 'merged', 'split', 'auto_merged']);
// A merged clip is at most this long; so is an "auto" outline made merged.
export const MERGED_MAX_SECONDS = 15;

export function outlineMode(outline: OutlineData): string {
  const mode = typeof outline.generation_mode === 'string' ? outline.generation_mode.trim() : '';
  return MODES.has(mode) ? mode : 'auto';
}

function hasSceneImage(outline: OutlineData): boolean {
  return (outline.scenes ?? []).some((scene) => typeof scene.image_url === 'string' && scene.image_url.trim() !== '');
}

export function sceneSeconds(scene: OutlineScene): number {
  const value = scene.duration;
  if (value === undefined || value === null || value === '') return 0;
  return Number(value);
}

// NaN when a duration is not a number.
export function totalSeconds(outline: OutlineData): number {
  return (outline.scenes ?? []).reduce((sum, scene) => sum + sceneSeconds(scene), 0);
}

export function resolveGenerationMode(outline: OutlineData): GenerationMode {
  if (outline.type !== 'content_video') return 'split';
  const mode = outlineMode(outline);
  if ((mode === 'auto' || mode === 'auto_merged') && hasSceneImage(outline)) return 'split';
  if (mode === 'merged' || mode === 'auto_merged') return 'merged';
  if (mode === 'split') return 'split';
  const total = totalSeconds(outline);
  return total > 0 && total <= MERGED_MAX_SECONDS ? 'merged' : 'split';
}

export function backendGenerationMode(outline: OutlineData): string {
  const mode = outlineMode(outline);
  if (mode === 'auto_merged' && hasSceneImage(outline)) return 'split';
  if (mode === 'auto') return resolveGenerationMode(outline) === 'merged' ? 'auto_merged' : 'split';
  return mode;
}

export function mergedDuration(outline: OutlineData): number {
  const total = totalSeconds(outline);
  return Number.isFinite(total) && total > 0 ? Math.min(MERGED_MAX_SECONDS, total) : MERGED_MAX_SECONDS;
}

export function splitDuration(scene: OutlineScene): number | undefined {
  const seconds = sceneSeconds(scene);
  return Number.isFinite(seconds) && seconds !== 0 ? seconds : undefined;
}

const DIALOGUE_LINE = /台词字幕[:：]\s*([\s\S]*?)(?=\n\s*画面动画[:：]|$)/;

export function sceneDialogue(scene: OutlineScene): string {
  if (typeof scene.dialogue === 'string' && scene.dialogue !== '') return scene.dialogue.trim();
  const content = typeof scene.content === 'string' ? scene.content.trim() : '';
  return DIALOGUE_LINE.exec(content)?.[1].trim() ?? '';
}

export function lipSyncRequirement(dialogue: string, role: string | undefined): string {
  if (role && role !== 'background') {
    return [
      '口型同步要求：使用上传的参考人声作为主要音频节奏参考，人物嘴型必须跟随参考音频的音节、停顿和情绪同步。',
      dialogue && `画面中的说话内容和字幕都应对应这句台词：“${dialogue}”。`,
      '镜头以正脸或三分之二侧脸近景/中近景为主，嘴部清晰可见；画面中只能有一个主要说话人物。',
    ]
      .filter(Boolean)
      .join('\n');
  }
  if (dialogue) {
    return [
      '口型同步要求：',
      `必须生成且只生成这一句中文台词：“${dialogue}”。`,
      '视频中人物必须清晰说出这句台词，嘴型逐字匹配台词的开口、闭口、停顿和情绪，不要说其它旁白、不要读画面动画说明、不要添加额外台词。',
    ].join('\n');
  }
  return '口型同步要求：画面中只能有一个主要说话人物；人物正脸或三分之二侧脸，嘴部清晰可见。';
}

export function voiceRequirement(role: string | undefined): string {
  return role === 'background'
    ? '声音要求：使用上传音频作为背景声音/氛围参考。'
    : '声音要求：使用上传音频作为参考人声，并匹配参考音频节奏与口型。';
}
