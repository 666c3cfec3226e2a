import i18next from 'i18next';
import type { ModelOverrides, OutlineData, OutlineItem, OutlinePage } from '../../shared/workflow_snapshot';
import { contentText, extractJsonText, parseJsonLoose } from './json_text';
import { skillMessageContent } from './skill_answers';
import { callSkill } from './skill_client';
import { sanitizeSkillParams } from './skill_params';


const PROMPT_KEYS = [
  'image_prompt',
  'image_page_prompt',
  'video_prompt',
  'video_scene_prompt',
  'cover_prompt',
  'article_cover_prompt',
  'article_illustration_prompt',
  'prompt',
  'media_prompt',
  'text',
];
const NESTED_KEYS = ['data', 'result', 'output'];

// The first prompt found in a parsed answer: named keys first, then any
// "*_prompt" key, then the usual wrappers.
export function findPromptValue(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (Array.isArray(value)) {
    for (const element of value) {
      const found = findPromptValue(element);
      if (found !== '') return found;
    }
    return '';
  }
  if (value === null || typeof value !== 'object') return '';
  const record = value as Record<string, unknown>;
  const keys = [
    ...PROMPT_KEYS.filter((key) => key in record),
    ...Object.keys(record).filter((key) => /_prompt$/i.test(key)),
    ...NESTED_KEYS.filter((key) => key in record),
  ];
  for (const key of keys) {
    const found = findPromptValue(record[key]);
    if (found !== '') return found;
  }
  return '';
}

export function promptFromSkillAnswer(answer: unknown): string {
  const text = contentText(skillMessageContent(answer)).trim();
  if (text === '') return '';
  const candidate = extractJsonText(text);
  if (candidate !== '' && (candidate !== text || /^[[{]/.test(candidate))) {
    try {
      const found = findPromptValue(parseJsonLoose(candidate));
      if (found !== '') return found;
    } catch {
      if (candidate !== text) return candidate.trim();
    }
  }
  return text;
}

function styleParams(outline: OutlineData) {
  return {
    style: outline.style ?? '',
    strategy: outline.strategy ?? '',
    visual_dna: outline.visual_dna ?? {},
    style_card: outline.style_card ?? '',
  };
}

// The image prompt of one page of an image post, written by the prompt skill.
export async function generateXhsImagePrompt(
  outline: OutlineData,
  page: OutlinePage,
  overrides: ModelOverrides,
  signal?: AbortSignal,
): Promise<string> {
  const { style, strategy, visual_dna, style_card } = styleParams(outline);
  const params = {
    outline: sanitizeSkillParams(outline),
    page: sanitizeSkillParams(page),
    content: sanitizeSkillParams(page),
    style,
    strategy,
    default_layout: outline.default_layout ?? '',
    visual_dna,
    style_card,
  };
  const answer = await callSkill('tessellarium.xhs_image_prompt', params, { model: overrides.text, signal });
  const prompt = promptFromSkillAnswer(answer);
  if (prompt === '') throw new Error(i18next.t('skillNoImagePrompt'));
  return prompt;
}

// The prompt of an article picture or a video scene.
export async function generateMediaPrompt(
  mode: 'article_cover' | 'article_illustration' | 'video_scene',
  outline: OutlineData,
  content: OutlineItem | Record<string, unknown>,
  overrides: ModelOverrides,
  signal?: AbortSignal,
): Promise<string> {
  const params = { mode, ...styleParams(outline), content: sanitizeSkillParams(content), outline: sanitizeSkillParams(outline) };
  const answer = await callSkill('tessellarium.media_prompts', params, { model: overrides.text, signal });
  const prompt = promptFromSkillAnswer(answer);
  if (prompt === '') throw new Error(i18next.t('skillNoMediaPrompt'));
  return prompt;
}
