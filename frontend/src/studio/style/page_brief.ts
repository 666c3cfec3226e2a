import type { OutlinePage } from '../../shared/workflow_snapshot';
import { layoutLabel } from './style_presets';

const LAYOUT_TAG = /\*\*\[布局\]\*\*[ \t]*([A-Za-z_-]+)/;
const PAGE_MARKER_LINE = /^[ \t]*【(?:封面|内页|内容页|结尾页|结尾)】[ \t]*$/gm;
const PAGE_TYPE_LINE = /^页面类型[：:].*$/gm;

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// The paragraphs of a page brief built from its fields, empty ones left out.
export function pageFieldParagraphs(page: OutlinePage, layoutLine: string): string {
  const lines = Array.isArray(page.text_content) ? page.text_content.filter((line) => typeof line === 'string') : [];
  return [
    layoutLine,
    textOf(page.title) && `标题：${textOf(page.title)}`,
    textOf(page.subtitle) && `副标题：${textOf(page.subtitle)}`,
    lines.length > 0 ? `画面文字：\n${lines.map((line) => `- ${line}`).join('\n')}` : '',
    textOf(page.visual_concept) && `画面：${textOf(page.visual_concept)}`,
    textOf(page.swipe_hook) && `钩子：${textOf(page.swipe_hook)}`,
  ]
    .filter((paragraph) => paragraph !== '')
    .join('\n\n');
}

// A page's Markdown brief as the editor shows it: labelled lines instead of
// Markdown marks, page markers removed.
export function pageEditText(page: OutlinePage): string {
  const content = textOf(page.content);
  if (content.trim() === '') {
    const layout = textOf(page.layout);
    return pageFieldParagraphs(page, layout ? `版式：${layoutLabel(layout)}` : '');
  }
  return content
    .replace(new RegExp(LAYOUT_TAG.source, 'g'), (_tag, id: string) => `版式：${layoutLabel(id)}`)
    .replace(/^#[ \t]+(.*)$/gm, '标题：$1')
    .replace(/^\*([^*\n]+)\*$/gm, '副标题：$1')
    .replace(/\*\*\[画面\]\*\*[ \t]*/g, '画面：')
    .replace(/\*\*\[钩子\]\*\*[ \t]*/g, '钩子：')
    .replace(/\*\*画面\*\*[：:][ \t]*/g, '画面：')
    .replace(PAGE_MARKER_LINE, '')
    .replace(PAGE_TYPE_LINE, '')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

// The brief with its layout line set to the given layout.
export function setLayoutInContent(content: string, id: string): string {
  if (content.trim() === '') return content;
  const lines = content.split('\n');
  const layoutLine = lines.findIndex((line) => /^版式[：:]/.test(line));
  if (layoutLine >= 0) {
    lines[layoutLine] = `版式：${layoutLabel(id)}`;
    return lines.join('\n');
  }
  const tagLine = `**[布局]** ${id}`;
  if (LAYOUT_TAG.test(content)) return content.replace(LAYOUT_TAG, () => tagLine);
  if (lines[0].startsWith('【')) return [lines[0], tagLine, ...lines.slice(1)].join('\n');
  return [tagLine, ...lines].join('\n');
}
