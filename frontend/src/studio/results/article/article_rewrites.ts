import i18next from 'i18next';
import type { OutlineData, OutlineIllustration } from '../../../shared/workflow_snapshot';
import { requestOutlineEdit } from '../../workspace/api';
import { COMPONENT_KINDS, parseComponent } from './components';
import { articleParts, blockLabel, replaceRange, type EditorBlock, type EditorSelection } from './editor_blocks';
import { illustrationMarker } from './publish_text';
import { storedThemeContext } from './themes';

// The AI edits of the article editor: one block or component, the whole
// article, or one illustration's prompt. Each sends the original text and
// the instruction with a context the AI reads, and applies its answer.

export interface RewriteTarget {
  mode: 'text' | 'component';
  key: string;
  part: number;
  start: number;
  end: number;
  label: string;
  kind?: string;
}

export interface ArticleTexts {
  title: string;
  description: string;
  text: string;
}


// The selected words when the selection lies in the block, else all of it.
export function rewriteTarget(block: Exclude<EditorBlock, { type: 'image' }>, selection: EditorSelection | null): RewriteTarget {
  if (block.type === 'component') {
    const kind = COMPONENT_KINDS.find((entry) => entry.kind === block.component.kind);
    const { key, part, start, end } = block;
    return { mode: 'component', key, part, start, end, label: kind?.label ?? block.component.kind, kind: block.component.kind };
  }
  const whole = { mode: 'text' as const, key: block.key, part: block.part, start: block.start, end: block.end, label: blockLabel(block.content) };
  if (selection?.part !== block.part) return whole;
  const start = Math.max(selection.start, block.start);
  const end = Math.min(selection.end, block.end);
  return end > start ? { ...whole, start, end, label: '改写选中文字' } : whole;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// The answer over the target's range, and the range it now takes.
export async function rewriteBlock(
  target: RewriteTarget,
  instruction: string,
  outline: OutlineData | null,
  article: ArticleTexts,
): Promise<{ text: string; selection: EditorSelection }> {
  const parts = articleParts(article.text);
  const original = (parts[target.part] ?? '').slice(target.start, target.end);
  const context = {
    article_title: article.title || undefined,
    article_description: article.description || undefined,
    style: outline?.style,
    strategy: outline?.strategy,
    editing_scope: target.mode,
    component_kind: target.mode === 'component' ? target.kind : undefined,
    previous_text: parts[target.part - 2] ?? '',
    next_text: parts[target.part + 2] ?? '',
  };
  const type = target.mode === 'component' ? 'article_component_text' : 'article_text';
  const answer = await requestOutlineEdit(type, original, instruction, JSON.stringify(context, null, 2));
  const result = (answer || original).trim();
  if (target.mode === 'component' && !parseComponent(result)) throw new Error(i18next.t('componentUnparsable'));
  return {
    text: replaceRange(article.text, target.part, target.start, target.end, result),
    selection: { part: target.part, start: target.start, end: target.start + result.length },
  };
}

function between(answer: string, open: string, close: string): string | undefined {
  const start = answer.indexOf(open);
  if (start < 0) return undefined;
  const from = start + open.length;
  const end = answer.indexOf(close, from);
  return end < 0 ? undefined : answer.slice(from, end);
}

// The title, description and text the answer gives; absent ones stay.
export function fullRewriteResult(answer: string): Partial<ArticleTexts> {
  const title = between(answer, '<title>', '</title>');
  const description = between(answer, '<abstract>', '</abstract>')?.trim();
  const start = answer.indexOf('<article>');
  let body: string | undefined;
  if (start >= 0) {
    const from = start + '<article>'.length;
    const end = answer.indexOf('</article>', from);
    body = answer.slice(from, end < 0 ? undefined : end);
  } else {
    const rest = answer.replace(/<title>[\s\S]*?<\/title>/g, '').replace(/<abstract>[\s\S]*?<\/abstract>/g, '').trim();
    body = rest || undefined;
  }
  return {
    ...(title !== undefined && { title }),
    ...(description !== undefined && { description }),
    ...(body !== undefined && { text: body }),
  };
}

export async function rewriteArticle(instruction: string, outline: OutlineData | null, article: ArticleTexts): Promise<Partial<ArticleTexts>> {
  const theme = storedThemeContext();
  const context = {
    article_style: outline?.style,
    article_strategy: outline?.strategy,
    article_visual_dna: outline?.visual_dna,
    article_style_card: outline?.style_card,
    illustration_markers: (outline?.illustrations ?? []).map((illustration) => illustration.marker).filter(Boolean),
    preview_theme: theme.label,
    theme_context: theme.context,
  };
  const original = [`<title>${article.title}</title>`, `<abstract>${article.description}</abstract>`, `<article>${article.text}</article>`].join('\n');
  return fullRewriteResult(await requestOutlineEdit('article_full_rewrite', original, instruction, JSON.stringify(context, null, 2)));
}

export async function modifyIllustrationPrompt(
  number: number,
  prompt: string,
  instruction: string,
  outline: OutlineData | null,
  illustration: OutlineIllustration | undefined,
): Promise<string> {
  const context = {
    marker: text(illustration?.marker) || illustrationMarker(number),
    style_card: outline?.style_card,
    visual_dna: outline?.visual_dna,
    thumbnail_card: outline?.thumbnail_card,
    purpose: illustration?.purpose,
    insert_after: illustration?.insert_after,
  };
  const answer = await requestOutlineEdit('article_illustration', prompt, instruction, JSON.stringify(context, null, 2));
  return answer || prompt;
}
