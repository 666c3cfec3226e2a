import type { OutlineData, OutlineIllustration } from '../../../shared/workflow_snapshot';
import { illustrationMarker } from './publish_text';

// The outline side of the illustrations the article editor inserts,
// re-prompts and deletes, and what the editor shows of their prompts.

function markerNumber(marker: unknown): number | null {
  const match = typeof marker === 'string' ? /^\{\{TS_IMG_(\d+)\}\}$/.exec(marker) : null;
  return match ? Number(match[1]) : null;
}

export function illustrationIndexes(outline: OutlineData | null | undefined): number[] {
  return (outline?.illustrations ?? []).flatMap((illustration) => {
    const index = Number(illustration.index);
    return Number.isInteger(index) ? [index] : [];
  });
}

function isNumbered(illustration: OutlineIllustration, number: number): boolean {
  return Number(illustration.index) === number || markerNumber(illustration.marker) === number;
}

export function findIllustration(outline: OutlineData | null | undefined, number: number): OutlineIllustration | undefined {
  return outline?.illustrations?.find((illustration) => isNumbered(illustration, number));
}

export function withNewIllustration(outline: OutlineData, number: number, prompt: string): OutlineData {
  const illustration: OutlineIllustration = {
    index: number,
    type: 'framework',
    marker: illustrationMarker(number),
    purpose: '解释当前位置附近的关键观点',
    insert_after: '用户在正文编辑器中手动插入的位置',
    content: prompt,
    visual_concept: prompt,
  };
  return { ...outline, illustrations: [...(outline.illustrations ?? []), illustration] };
}

export function withIllustrationPrompt(outline: OutlineData, number: number, prompt: string): OutlineData {
  const saved = prompt.trim();
  const illustrations = (outline.illustrations ?? []).map((illustration) =>
    isNumbered(illustration, number) ? { ...illustration, content: saved, visual_concept: saved } : illustration,
  );
  return { ...outline, illustrations };
}

export function withoutIllustration(outline: OutlineData, number: number, marker: string): OutlineData {
  const illustrations = (outline.illustrations ?? []).filter(
    (illustration) => !isNumbered(illustration, number) && illustration.marker !== marker,
  );
  return { ...outline, illustrations };
}

// The marker goes with the line feeds around it, leaving one blank line.
export function withoutMarker(text: string, marker: string): string {
  const escaped = marker.replace(/[{}]/g, '\\$&');
  return text.replace(new RegExp(`\\n{0,2}${escaped}\\n{0,2}`, 'g'), '\n\n').replace(/\n{3,}/g, '\n\n');
}

export function savedPrompt(illustration: OutlineIllustration | undefined): string {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return text(illustration?.content) || text(illustration?.visual_concept);
}

export type PromptStatus = 'awaiting' | 'changed' | 'saved';

export function promptStatus(edited: string, saved: string, pending: boolean): PromptStatus {
  if (pending) return 'awaiting';
  return edited.trim() !== saved.trim() ? 'changed' : 'saved';
}

export const PROMPT_STATUS_TEXT: Readonly<Record<PromptStatus, string>> = {
  awaiting: '保存提示词后会生成图片',
  changed: '提示词已修改，保存后会重新生成',
  saved: '提示词已保存',
};

export function canSavePrompt(edited: string, status: PromptStatus, generating: boolean): boolean {
  return !generating && edited.trim() !== '' && status !== 'saved';
}
