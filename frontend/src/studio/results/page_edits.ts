import type { OutlineData, OutlinePage } from '../../shared/workflow_snapshot';
import { requestOutlineEdit } from '../workspace/api';
import { pageEditText } from '../style/page_brief';

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// The page as the AI edit reads it: its brief, else its fields.
export function pageTextForAi(page: OutlinePage): string {
  if (text(page.content).trim() !== '') return pageEditText(page);
  const lines = Array.isArray(page.text_content) ? page.text_content.filter((line) => typeof line === 'string') : [];
  return [
    text(page.title) && `标题：${text(page.title)}`,
    text(page.subtitle) && `副标题：${text(page.subtitle)}`,
    lines.length > 0 ? `画面文字：\n${lines.map((line) => `- ${line}`).join('\n')}` : '',
    text(page.visual_concept) && `画面：${text(page.visual_concept)}`,
    text(page.swipe_hook) && `滑动钩子：${text(page.swipe_hook)}`,
  ]
    .filter((part) => part !== '')
    .join('\n\n');
}

export async function modifyPageWithAi(outline: OutlineData, position: number, instruction: string): Promise<string> {
  const page = outline.pages?.[position] ?? {};
  const context = {
    page_index: position,
    page_type: page.type,
    title: page.title,
    subtitle: page.subtitle,
    style: outline.style,
    strategy: outline.strategy,
    visual_dna: outline.visual_dna,
  };
  const modified = await requestOutlineEdit('image_page', pageTextForAi(page), instruction, JSON.stringify(context, null, 2));
  return modified || pageTextForAi(page);
}

// The outline with the page's brief replaced and every list indexed anew.
export function withPageText(outline: OutlineData, position: number, content: string): OutlineData {
  const reindex = <T extends object>(list: T[] | undefined) => list?.map((item, index) => ({ ...item, index }));
  const pages = (outline.pages ?? []).map((page, index) => (index === position ? { ...page, content } : page));
  return { ...outline, pages: reindex(pages), scenes: reindex(outline.scenes), chapters: reindex(outline.chapters) };
}
