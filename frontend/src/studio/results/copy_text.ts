import i18next from 'i18next';
import type { ModelOverrides, OutlineData } from '../../shared/workflow_snapshot';
import { contentText } from '../skills/json_text';
import { skillMessageContent } from '../skills/skill_answers';
import { callSkill } from '../skills/skill_client';
import { sanitizeSkillParams } from '../skills/skill_params';
import { webCopyStream } from './api';

export const IMAGE_TITLE_LIMIT = 20;
export const IMAGE_BODY_LIMIT = 1000;
const LINE_CLOSE_POINTS = 42;
const FRAGMENT_POINTS = 14;

export interface CopyParts {
  title?: string;
  content?: string;
  description?: string;
}

export function codePoints(text: string): number {
  return Array.from(text).length;
}

function firstPoints(text: string, limit: number): string {
  return Array.from(text).slice(0, limit).join('');
}

function between(text: string, open: string, close: string, toEnd = false): string | undefined {
  const start = text.indexOf(open);
  if (start < 0) return undefined;
  const from = start + open.length;
  const end = text.indexOf(close, from);
  if (end < 0) return toEnd ? text.slice(from) : undefined;
  return text.slice(from, end);
}

export function normalizeCopyTitle(title: string, type: string): string {
  return type === 'image' ? firstPoints(title.trim(), IMAGE_TITLE_LIMIT) : title;
}

// A heading mark needs the space after it: "#话题" at a line start is a
// hashtag and stays.
function imageBody(text: string): string {
  const plain = text
    .replace(/\*\*([^*\n]+?)\*\*/g, '$1')
    .replace(/__([^_\n]+?)__/g, '$1')
    .replace(/^#{1,6}[ \t]+/gm, '');
  return firstPoints(plain.trim(), IMAGE_BODY_LIMIT);
}

const STRUCTURED_LINE =
  /^(?:\d+[.、)]|[-•·]|第[零一二三四五六七八九十百千\d]+[步段点]|[零一二三四五六七八九十百千\d]+、|#{1,6} |[*_>])/;
const LINE_END = /[。！？!?；;]$/;
const FRAGMENT_END = /[。！？.!?：:；;]$/;

function isFragment(line: string): boolean {
  return codePoints(line.replace(/\s/g, '')) <= FRAGMENT_POINTS && !FRAGMENT_END.test(line) && !STRUCTURED_LINE.test(line);
}

function joinFragments(lines: string[]): string[] {
  const joined: string[] = [];
  let current = '';
  for (const line of lines) {
    current += line;
    if (codePoints(current) >= LINE_CLOSE_POINTS || LINE_END.test(line)) {
      joined.push(current);
      current = '';
    }
  }
  if (current !== '') joined.push(current);
  return joined;
}

function reflowParagraph(paragraph: string): string {
  const lines = paragraph.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  if (lines.length <= 1 || lines.some((line) => STRUCTURED_LINE.test(line))) return lines.join('\n');
  const fragments = lines.filter(isFragment).length;
  return (fragments >= Math.ceil(0.6 * lines.length) ? joinFragments(lines) : lines).join('\n');
}

// Spoken copy split into short caption lines is joined back into sentences.
export function reflowVideoCopy(text: string): string {
  const paragraphs = text.replace(/\r\n?/g, '\n').split(/\n{2,}/);
  return paragraphs
    .map(reflowParagraph)
    .join('\n\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

export function normalizeCopyText(text: string, type: string): string {
  if (type === 'image') return imageBody(text);
  if (type === 'content_video' || type === 'short_drama') return reflowVideoCopy(text);
  return text;
}

export function parseCopyAnswer(text: string, type: string): CopyParts {
  const title = between(text, '<title>', '</title>');
  if (type === 'article') {
    const description = between(text, '<abstract>', '</abstract>');
    if (title === undefined && description === undefined && !text.includes('<title>')) return { content: text };
    return { title, description, content: between(text, '<article>', '</article>', true) };
  }
  let content = between(text, '<content>', '</content>', true);
  if (content === undefined) {
    const rest = title === undefined ? text : text.replace(`<title>${title}</title>`, '').trim();
    if (title === undefined || rest !== '') content = rest;
  }
  return {
    title: title === undefined ? undefined : normalizeCopyTitle(title, type),
    content: content === undefined ? undefined : normalizeCopyText(content, type),
  };
}

export async function generateCopywriting(outline: OutlineData, overrides: ModelOverrides, signal?: AbortSignal): Promise<string> {
  const params = { outline: sanitizeSkillParams(outline), illustrations: outline.illustrations ?? [] };
  const answer = await callSkill('tessellarium.copywriting', params, { model: overrides.text, signal });
  const text = contentText(skillMessageContent(answer)).trim();
  if (text === '') throw new Error(i18next.t('copyMissing'));
  return text;
}

const STREAM_MARKERS = ['RelayDock Stream Error:', 'Stream connection failed:'];

// The text before the first stream error marker, and whether there was one.
export function cutAtStreamError(text: string): { text: string; failed: boolean } {
  const positions = STREAM_MARKERS.map((marker) => text.indexOf(marker)).filter((position) => position >= 0);
  if (positions.length === 0) return { text, failed: false };
  return { text: text.slice(0, Math.min(...positions)).trim(), failed: true };
}

// The browser deployment's copy: the web backend streams it, and every chunk
// shows what has arrived so far.
export async function streamCopywriting(
  outline: OutlineData,
  overrides: ModelOverrides,
  signal: AbortSignal,
  onText: (text: string) => void,
): Promise<void> {
  const reader = (await webCopyStream(outline, overrides, signal, i18next.t('copyFailed'))).getReader();
  const decoder = new TextDecoder();
  let text = '';
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
    text += decoder.decode(chunk.value, { stream: true });
    onText(text);
  }
  text += decoder.decode();
  const cut = cutAtStreamError(text.trim());
  if (cut.failed) {
    if (cut.text !== '') onText(cut.text);
    throw new Error(i18next.t('copyFailed'));
  }
  onText(text);
}
