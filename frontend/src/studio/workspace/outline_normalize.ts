import i18next from 'i18next';
import type { OutlineChapter, OutlineData, OutlineIllustration, OutlinePage, OutlineScene } from '../../shared/workflow_snapshot';
import { pageFieldParagraphs } from '../style/page_brief';
import { layoutLabel, normalizeLayoutId } from '../style/style_presets';

const REQUIRED_LISTS: Record<string, 'pages' | 'scenes' | 'chapters'> = {
  image: 'pages',
  content_video: 'scenes',
  article: 'chapters',
};

const DEFAULT_SCENE_SECONDS = 5;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function numberOr(value: unknown, fallback: number): number {
  if (value === undefined || value === null || value === '') return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

function ownContent(item: { content?: unknown }): string {
  return text(item.content).trim();
}

export function pageOutlineText(page: OutlinePage): string {
  const layout = text(page.layout);
  return pageFieldParagraphs(page, layout ? `版式：${layoutLabel(normalizeLayoutId(layout))}` : '');
}

export function sceneOutlineText(scene: OutlineScene): string {
  return [text(scene.dialogue) && `台词字幕：${text(scene.dialogue)}`, text(scene.description) && `画面动画：${text(scene.description)}`]
    .filter((line) => line !== '')
    .join('\n');
}

function chapterOutlineText(chapter: OutlineChapter): string {
  const points = Array.isArray(chapter.points) ? chapter.points.filter((point) => typeof point === 'string') : [];
  return [
    text(chapter.title) && `标题：${text(chapter.title)}`,
    points.length > 0 ? `要点：\n${points.map((point) => `- ${point}`).join('\n')}` : '',
    text(chapter.purpose) && `作用：${text(chapter.purpose)}`,
  ]
    .filter((paragraph) => paragraph !== '')
    .join('\n\n');
}

const MARKER = /\{\{\s*TS_IMG_(\d+)\s*\}\}/i;

// The canonical marker of an illustration: the number its own marker
// carries, else the given one.
export function illustrationMarker(marker: unknown, number: number): string {
  const match = MARKER.exec(text(marker).trim());
  const digits = match ? match[1].replace(/^0+(?=\d)/, '') : String(number);
  return `{{TS_IMG_${digits}}}`;
}

function normalizedPages(pages: OutlinePage[], defaultLayout: string): OutlinePage[] {
  return pages.map((page, position) => ({
    ...page,
    index: numberOr(page.index, position),
    type: text(page.type) || (position === 0 ? 'cover' : 'content'),
    layout: normalizeLayoutId(page.layout, defaultLayout),
    content: ownContent(page) || pageOutlineText(page),
    outline_status: 'completed',
  }));
}

function normalizedScenes(scenes: OutlineScene[]): OutlineScene[] {
  return scenes.map((scene, position) => ({
    ...scene,
    index: numberOr(scene.index, position),
    type: text(scene.type) || 'content',
    duration: numberOr(scene.duration, 0) || DEFAULT_SCENE_SECONDS,
    content: ownContent(scene) || sceneOutlineText(scene),
    outline_status: 'completed',
  }));
}

function normalizedChapters(chapters: OutlineChapter[]): OutlineChapter[] {
  return chapters.map((chapter, position) => ({
    ...chapter,
    index: numberOr(chapter.index, position),
    content: ownContent(chapter) || chapterOutlineText(chapter),
    outline_status: 'completed',
  }));
}

function normalizedIllustrations(illustrations: OutlineIllustration[]): OutlineIllustration[] {
  return illustrations.map((illustration, position) => {
    const number = numberOr(illustration.index, position + 1) || position + 1;
    return { ...illustration, index: number, marker: illustrationMarker(illustration.marker, number), outline_status: 'completed' };
  });
}

function objectsOf<T>(list: unknown): T[] {
  return Array.isArray(list) ? list.map((item: unknown) => (item !== null && typeof item === 'object' ? item : {}) as T) : [];
}

// A skill's outline made dependable for every later step: every item has
// an index, a type, a layout where one applies and a brief.
export function normalizeSkillOutline(outline: unknown, type: string): OutlineData {
  const given = outline !== null && typeof outline === 'object' && !Array.isArray(outline) ? (outline as OutlineData) : {};
  const result: OutlineData = { ...given, type, outline_status: 'completed' };
  const required = REQUIRED_LISTS[type];
  if (!required) return result;
  const list = given[required];
  if (!Array.isArray(list) || list.length === 0) {
    throw new Error(i18next.t('skillOutlineListMissing', { field: required }));
  }
  if (type === 'image') {
    const defaultLayout = normalizeLayoutId(given.default_layout);
    const pages = normalizedPages(objectsOf(list), defaultLayout);
    return { ...result, default_layout: defaultLayout, pages, outline_total_pages: pages.length, outline_completed_pages: pages.length };
  }
  if (type === 'content_video') {
    const scenes = normalizedScenes(objectsOf(list));
    return { ...result, scenes, outline_total_pages: scenes.length, outline_completed_pages: scenes.length };
  }
  const chapters = normalizedChapters(objectsOf(list));
  const illustrations = normalizedIllustrations(objectsOf(given.illustrations));
  const total = chapters.length + illustrations.length + 1;
  return { ...result, chapters, illustrations, outline_total_pages: total, outline_completed_pages: total };
}

// A failed outline: its message in the header and every item marked failed.
export function failedOutline(outline: OutlineData, message: string): OutlineData {
  const result: OutlineData = { ...outline, outline_status: 'failed', outline_error: message };
  for (const name of ['pages', 'scenes', 'chapters'] as const) {
    const list = outline[name];
    if (Array.isArray(list)) result[name] = list.map((item) => ({ ...item, outline_status: 'failed' }));
  }
  return result;
}
