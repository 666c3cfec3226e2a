import type { ModelOverrides, OutlineData, OutlinePage } from '../shared/workflow_snapshot';
import { contentText } from './skills/json_text';
import { skillMessageContent } from './skills/skill_answers';
import { callSkill } from './skills/skill_client';
import { sanitizeSkillParams } from './skills/skill_params';

export const NO_XHS_PROMPT = 'Flowyard 没有返回小红书生图提示词';

// The image prompt of one page of an image post, written by the prompt skill.
export async function generateXhsImagePrompt(
  outline: OutlineData,
  page: OutlinePage,
  overrides: ModelOverrides,
  signal?: AbortSignal,
): Promise<string> {
  const params = {
    outline: sanitizeSkillParams(outline),
    page: sanitizeSkillParams(page),
    content: sanitizeSkillParams(page),
    style: outline.style ?? '',
    strategy: outline.strategy ?? '',
    default_layout: outline.default_layout ?? '',
    visual_dna: outline.visual_dna ?? {},
    style_card: outline.style_card ?? '',
  };
  const answer = await callSkill('tessellarium.xhs_image_prompt', params, { model: overrides.text, signal });
  const prompt = contentText(skillMessageContent(answer)).trim();
  if (prompt === '') throw new Error(NO_XHS_PROMPT);
  return prompt;
}
