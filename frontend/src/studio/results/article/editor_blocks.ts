import { findComponents, parseComponent, type ArticleComponent } from './components';

// The article editor's block model: the text cut at illustration markers into
// parts, each text part into blocks (runs of paragraphs, headings, quotes,
// lists, components). Edits replace a block's range in its part and the
// blocks are formed again from the new text. Keys count blocks within their
// part instead of naming offsets, so a keystroke never remounts the block
// being typed in.
//
// The block being typed in is held: its range is taken as it is, untrimmed
// and unsplit, so that a space or a line feed typed at its end stays in the
// text area under the caret. It is formed like the others once left.

const MARKER_SPLIT = /(\{\{TS_IMG_\d+\}\})/;
const MARKER_NUMBER = /^\{\{TS_IMG_(\d+)\}\}$/;

interface Position {
  part: number;
  offset: number;
}

export type EditorBlock =
  | { type: 'text'; key: string; part: number; start: number; end: number; content: string }
  | { type: 'component'; key: string; part: number; start: number; end: number; component: ArticleComponent }
  | { type: 'image'; key: string; part: number; marker: string; number: number; before: Position; after: Position };

// The range of the text block being typed in, with the text it held.
export interface HeldBlock {
  part: number;
  start: number;
  end: number;
  content: string;
}

export interface EditorSelection {
  part: number;
  start: number;
  end: number;
}

export function articleParts(text: string): string[] {
  return text.split(MARKER_SPLIT);
}

type LineKind = 'heading' | 'quote' | 'list' | 'paragraph';

function lineKind(line: string): LineKind {
  const trimmed = line.trim();
  if (/^#{1,6}\s/.test(trimmed)) return 'heading';
  if (trimmed.startsWith('>')) return 'quote';
  if (/^\s*(?:[-*+]|\d+\.)\s/.test(line)) return 'list';
  return 'paragraph';
}

// Runs of lines of one kind within [from, to) of a part, each trimmed of
// the white space around it.
function textRanges(part: string, from: number, to: number): [number, number][] {
  const ranges: [number, number][] = [];
  let runStart = -1;
  let runEnd = -1;
  let runKind: LineKind | null = null;
  const close = () => {
    if (runStart < 0) return;
    const raw = part.slice(runStart, runEnd);
    const start = runStart + (raw.length - raw.trimStart().length);
    const end = runEnd - (raw.length - raw.trimEnd().length);
    if (end > start) ranges.push([start, end]);
    runStart = -1;
    runKind = null;
  };
  let lineStart = from;
  while (lineStart < to) {
    const newline = part.indexOf('\n', lineStart);
    const lineEnd = newline < 0 || newline >= to ? to : newline;
    const line = part.slice(lineStart, lineEnd);
    if (!line.trim()) {
      close();
    } else {
      const kind = lineKind(line);
      if (runStart >= 0 && (kind !== runKind || kind === 'heading')) close();
      if (runStart < 0) {
        runStart = lineStart;
        runKind = kind;
      }
      runEnd = lineEnd;
    }
    lineStart = lineEnd + 1;
  }
  close();
  return ranges;
}

// A hold whose range no longer holds its text (an edit elsewhere moved it)
// is let go.
function currentHold(parts: string[], held: HeldBlock | null): HeldBlock | null {
  if (!held || held.part % 2 !== 0 || held.part >= parts.length) return null;
  return parts[held.part].slice(held.start, held.end) === held.content ? held : null;
}

export function articleBlocks(text: string, held: HeldBlock | null = null): EditorBlock[] {
  const parts = articleParts(text);
  const hold = currentHold(parts, held);
  const blocks: EditorBlock[] = [];
  parts.forEach((part, index) => {
    const marker = MARKER_NUMBER.exec(part);
    if (index % 2 === 1 && marker) {
      blocks.push({
        type: 'image',
        key: `image-${index}-${marker[1]}`,
        part: index,
        marker: part,
        number: Number(marker[1]),
        before: { part: Math.max(0, index - 1), offset: parts[Math.max(0, index - 1)].length },
        after: { part: Math.min(parts.length - 1, index + 1), offset: 0 },
      });
      return;
    }
    const partHold = hold?.part === index ? hold : null;
    let textCount = 0;
    let componentCount = 0;
    const pushText = (start: number, end: number) => {
      blocks.push({ type: 'text', key: `text-${index}-${textCount++}`, part: index, start, end, content: part.slice(start, end) });
    };
    const addRanges = (from: number, to: number) => {
      for (const [start, end] of textRanges(part, from, to)) pushText(start, end);
    };
    const addText = (from: number, to: number) => {
      if (partHold && partHold.start >= from && partHold.end <= to) {
        addRanges(from, partHold.start);
        pushText(partHold.start, partHold.end);
        addRanges(partHold.end, to);
      } else {
        addRanges(from, to);
      }
    };
    let cursor = 0;
    // Markup typed into the held block stays its text until it is left.
    const outsideHold = (match: { start: number; end: number }) => !partHold || match.end <= partHold.start || match.start >= partHold.end;
    for (const match of findComponents(part).filter(outsideHold)) {
      const component = parseComponent(match.html);
      if (!component) continue;
      addText(cursor, match.start);
      blocks.push({ type: 'component', key: `component-${index}-${componentCount++}-${component.kind}`, part: index, start: match.start, end: match.end, component });
      cursor = match.end;
    }
    addText(cursor, part.length);
    if (parts.length === 1 && part === '' && !partHold) {
      blocks.push({ type: 'text', key: `text-${index}-0`, part: index, start: 0, end: 0, content: '' });
    }
  });
  return blocks.length ? blocks : [{ type: 'text', key: 'text-0-empty', part: 0, start: 0, end: 0, content: '' }];
}

export function replaceRange(text: string, part: number, start: number, end: number, value: string): string {
  const parts = articleParts(text);
  if (part < 0 || part >= parts.length) return text;
  parts[part] = parts[part].slice(0, start) + value + parts[part].slice(end);
  return parts.join('');
}

export function deleteRange(text: string, part: number, start: number, end: number): string {
  const parts = articleParts(text);
  if (part < 0 || part >= parts.length) return text;
  parts[part] = (parts[part].slice(0, start) + parts[part].slice(end)).replace(/\n{3,}/g, '\n\n');
  return parts.join('');
}

function leadingSeparator(before: string): string {
  if (!before || before.endsWith('\n\n')) return '';
  return before.endsWith('\n') ? '\n' : '\n\n';
}

function splitAt(parts: string[], selection: EditorSelection): [string, string] {
  const part = parts[selection.part];
  const at = Math.min(selection.end, part.length);
  return [part.slice(0, at), part.slice(at)];
}

function inTextPart(parts: string[], selection: EditorSelection | null): selection is EditorSelection {
  return selection !== null && selection.part % 2 === 0 && selection.part < parts.length;
}

// A card or AI component at the insertion point, else at the end.
export function insertHtml(text: string, selection: EditorSelection | null, html: string): { text: string; selection: EditorSelection | null } {
  const snippet = html.trim();
  if (!snippet) return { text, selection };
  const parts = articleParts(text);
  if (!inTextPart(parts, selection)) {
    const head = text.trimEnd();
    return { text: head ? `${head}\n\n${snippet}\n\n` : `${snippet}\n\n`, selection: null };
  }
  const [before, after] = splitAt(parts, selection);
  const first = leadingSeparator(before);
  const second = /^\n(?!\n)/.test(after) ? '\n' : '\n\n';
  parts[selection.part] = before + first + snippet + second + after;
  const offset = before.length + first.length + snippet.length + second.length;
  return { text: parts.join(''), selection: { part: selection.part, start: offset, end: offset } };
}

// The marker of a new illustration at the insertion point; the caller keeps
// the insertion point where it was.
export function insertIllustrationMarker(text: string, selection: EditorSelection, number: number): string {
  const parts = articleParts(text);
  if (!inTextPart(parts, selection)) return text;
  const [before, after] = splitAt(parts, selection);
  const second = !after || after.startsWith('\n\n') ? '' : after.startsWith('\n') ? '\n' : '\n\n';
  parts[selection.part] = before + leadingSeparator(before) + `{{TS_IMG_${number}}}` + second + after;
  return parts.join('');
}

export function nextIllustrationNumber(text: string, outlineIndexes: readonly number[], itemIds: readonly number[]): number {
  const markers = [...text.matchAll(/\{\{TS_IMG_(\d+)\}\}/g)].map((match) => Number(match[1]));
  return Math.max(0, ...outlineIndexes, ...markers, ...itemIds.filter((id) => id > 0)) + 1;
}

export function blockLabel(content: string): string {
  const first = content.split('\n').find((line) => line.trim()) ?? '';
  const kind = lineKind(first);
  return { heading: '标题块', quote: '引用块', list: '列表块', paragraph: '正文块' }[kind];
}

export type TextStyle = 'p' | 'h1' | 'h2' | 'h3' | 'h4' | 'quote';

export function textStyleOf(content: string): TextStyle {
  const first = content.split('\n')[0].trim();
  const heading = /^(#{1,6})(?:\s|$)/.exec(first);
  if (heading) return `h${Math.min(heading[1].length, 4)}` as TextStyle;
  return first.startsWith('>') ? 'quote' : 'p';
}

// The block's text in another style; null when there is no text to style.
export function withTextStyle(content: string, style: TextStyle): string | null {
  const lines = content.split('\n');
  lines[0] = lines[0].replace(/^\s*#{1,6}\s*/, '');
  const plain = lines.map((line) => line.replace(/^> ?/, '')).join('\n').trim();
  if (!plain) return null;
  if (style === 'quote') return plain.split('\n').map((line) => `> ${line}`).join('\n');
  if (style === 'p') return plain;
  return `${'#'.repeat(Number(style.slice(1)))} ${plain.replace(/\s+/g, ' ')}`;
}

const CONTEXT_REACH = 160;
const WHOLE_PART_LIMIT = 220;

// The first prompt of an illustration inserted by hand: what the text around
// the insertion point is about.
export function defaultIllustrationPrompt(part: string, at: number): string {
  const around = [part.slice(Math.max(0, at - CONTEXT_REACH), at).trim(), part.slice(at, at + CONTEXT_REACH).trim()].filter(Boolean);
  let context = around.join('\n...\n');
  if (!context) {
    const whole = part.trim();
    context = whole.length > WHOLE_PART_LIMIT ? `${whole.slice(-WHOLE_PART_LIMIT).trim()}...` : whole;
  }
  const lines = [
    '用途：解释当前位置附近的关键观点，帮助读者更快理解文章内容。',
    '',
    '画面：根据前后文设计一张适合正文阅读的配图，突出核心关系、流程、对比或关键情绪，沿用整篇文章的配图风格。',
  ];
  if (context) lines.push(`参考文本：${context}`);
  return lines.join('\n');
}
