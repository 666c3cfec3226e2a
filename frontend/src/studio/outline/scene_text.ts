import type { OutlineData, OutlineScene } from '../../shared/workflow_snapshot';
import { isBlank } from '../../shared/text';

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function hasAudio(outline: OutlineData): boolean {
  return (outline.sourceAudios ?? []).some((url) => !isBlank(url));
}

// The voice-and-style card of a content video: the stored card, else one
// built from the outline and its reference audio.
export function voiceStyleCard(outline: OutlineData): string {
  if (!isBlank(outline.style_card)) return text(outline.style_card);
  const role = outline.sourceAudioRole || 'voiceover';
  const audio = hasAudio(outline);
  return [
    `发声人：${audio && role === 'voiceover' ? '使用上传参考人声' : '成熟、清晰的自然人声'}`,
    `语气态度：${text(outline.style) || '真诚、专业、有一点提醒感'}`,
    '语速节奏：中等偏快，开头更抓人，解释部分适当放慢',
    '声音质感：清晰干净，少混响，贴近短视频人声',
    `背景声音：${audio && role === 'background' ? '使用上传音频作为背景声音或氛围参考' : '默认弱化背景声音，突出人声'}`,
  ].join('\n');
}

const SPEECH_TAGS = '(?:口播|字幕|台词字幕|人物台词)';
const REWRITES: Array<[RegExp, string]> = [
  [new RegExp(`\\*\\*\\s*\\[\\s*${SPEECH_TAGS}\\s*\\]\\s*\\*\\*\\s*`, 'g'), '台词字幕：'],
  [/\*\*\s*\[\s*画面动画\s*\]\s*\*\*\s*/g, '画面动画：'],
  [new RegExp(`\\[\\s*${SPEECH_TAGS}\\s*\\][ \\t]*`, 'g'), '台词字幕：'],
  [/\[\s*画面动画\s*\][ \t]*/g, '画面动画：'],
  [/(?:口播内容|口播台词|人物台词|台词字幕|字幕)[：:][ \t]*/g, '台词字幕：'],
  [/画面动画：[：:]/g, '画面动画：'],
  [/^[ \t]*(?:\*\*)?\[?[ \t]*时长[ \t]*\]?(?:\*\*)?[ \t]*[：:]?[ \t]*\d+[ \t]*(?:s|秒)?[ \t]*$/gim, ''],
  [/\n{3,}/g, '\n\n'],
];

// A scene's text with the skills' many tag spellings brought to two labels,
// and without lines that only state the duration (the card has its own).
export function normalizeSceneText(value: string): string {
  let result = value;
  for (const [pattern, replacement] of REWRITES) result = result.replace(pattern, replacement);
  return result.trim();
}

const SPEAKER_WORDS = /女声|男声|女孩|女生|女性|女人|男孩|男生|男性|男人|主讲人|主播|博主|年轻人|小朋友|老人|顾客|店员/;

export function speakerName(scene: OutlineScene, outline: OutlineData): string {
  const own = text(scene.character_name).trim();
  if (own) return own;
  const named = (outline.characters ?? []).find((entry) => !isBlank(entry.name));
  if (named) return text(named.name);
  const haystack = [
    scene.character_name,
    scene.content,
    scene.dialogue,
    scene.description,
    scene.image_prompt,
    outline.sourceImageSummary,
    outline.style_card,
    outline.articleContent,
  ]
    .map(text)
    .join('\n');
  return SPEAKER_WORDS.exec(haystack)?.[0] ?? '';
}

const ROLE_LABELS: Record<string, string> = {
  character: '主讲人参考',
  product: '产品参考',
  scene: '场景参考',
  style: '风格参考',
  storyboard: '分镜首帧',
  mixed: '复合参考',
};

export function sourceImageRoleLabel(outline: OutlineData): string {
  return ROLE_LABELS[outline.sourceImageRole || 'character'] ?? '参考图';
}

export function formatClock(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  const two = (value: number) => String(value).padStart(2, '0');
  return `${two(Math.floor(whole / 60))}:${two(whole % 60)}`;
}

export const MIN_SCENE_SECONDS = 1;
export const MAX_SCENE_SECONDS = 30;

// The duration a scene card shows: 5 s when none is set, at least 1 s.
export function shownDuration(scene: OutlineScene): number {
  const seconds = Number(scene.duration);
  return Math.max(MIN_SCENE_SECONDS, Number.isFinite(seconds) && seconds !== 0 ? seconds : 5);
}

// Where each scene starts and ends when the scenes play one after another.
export function sceneSpans(scenes: OutlineScene[]): Array<{ start: number; end: number }> {
  let start = 0;
  return scenes.map((scene) => {
    const span = { start, end: start + shownDuration(scene) };
    start = span.end;
    return span;
  });
}
