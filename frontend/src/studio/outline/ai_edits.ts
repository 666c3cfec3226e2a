import type { OutlineData, OutlineItem, OutlinePage, OutlineScene, ThumbnailCard } from '../../shared/workflow_snapshot';
import { entryIdentity, findEntry, type OutlineUpdateKind } from '../workspace/outline_items';
import { sceneOutlineText } from '../workspace/outline_normalize';
import { requestOutlineEdit } from '../workspace/api';
import { claimWorkspace } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { pageEditText } from '../style/page_brief';
import { applyStyleRequest } from '../style/style_apply';
import { displayStyleCard } from '../style/style_card';
import { generateEntryImage, type ImageView } from './entry_images';
import { normalizeSceneText, voiceStyleCard } from './scene_text';

export type EditTargetType =
  | 'image_style'
  | 'image_page'
  | 'content_video_style'
  | 'storyboard'
  | 'character'
  | 'environment'
  | 'article_style'
  | 'article_thumbnail'
  | 'article_chapter';

export interface EditTarget {
  type: EditTargetType;
  // -1 for targets of the whole outline.
  index: number;
  originalText: string;
  context: string;
  field?: 'content_video_card';
}

const store = () => useWorkflowStore.getState();

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

const indented = (value: unknown) => JSON.stringify(value, null, 2);

export function pageBriefText(page: OutlinePage): string {
  if (text(page.content).trim() !== '') return pageEditText(page);
  const lines = Array.isArray(page.text_content) ? page.text_content.map((line) => `- ${text(line)}`).join('\n') : '';
  return [
    text(page.title) && `标题：${text(page.title)}`,
    text(page.subtitle) && `副标题：${text(page.subtitle)}`,
    lines && `画面文字：\n${lines}`,
    text(page.visual_concept) && `画面：${text(page.visual_concept)}`,
    text(page.swipe_hook) && `滑动钩子：${text(page.swipe_hook)}`,
  ]
    .filter((paragraph) => paragraph !== '')
    .join('\n\n');
}

function articleContext(outline: OutlineData) {
  return {
    style: outline.style,
    strategy: outline.strategy,
    visual_dna: outline.visual_dna,
    abstract_direction: outline.abstract_direction,
    topics_proposals: outline.topics_proposals,
    golden_quotes: outline.golden_quotes,
  };
}

export function thumbnailOf(outline: OutlineData): ThumbnailCard {
  return outline.thumbnail_card ?? { index: 0, type: 'thumbnail', content: '', visual_concept: '' };
}

export function sceneCardText(scene: OutlineScene): string {
  return normalizeSceneText(text(scene.content) || sceneOutlineText(scene));
}

function audioUse(outline: OutlineData): string {
  return `上传音频用途：${outline.sourceAudioRole === 'background' ? '背景声音/氛围参考' : '参考人声或生成视频声音'}`;
}

// The target of an AI edit opened from a card, with the text it rewrites
// and what the backend is told around it.
export function editTargetFor(type: EditTargetType, outline: OutlineData, index = -1): EditTarget {
  const whole = (originalText: string, context: string): EditTarget => ({ type, index: -1, originalText, context });
  const at = (originalText: string, context: string): EditTarget => ({ type, index, originalText, context });
  switch (type) {
    case 'image_style':
      return whole(
        displayStyleCard(outline),
        indented({ style: outline.style, strategy: outline.strategy, default_layout: outline.default_layout, visual_dna: outline.visual_dna }),
      );
    case 'image_page': {
      const page = outline.pages?.[index] ?? {};
      const context = { page_type: page.type, title: page.title, subtitle: page.subtitle, style: outline.style, strategy: outline.strategy, visual_dna: outline.visual_dna };
      return at(pageBriefText(page), indented(context));
    }
    case 'content_video_style':
      return whole(voiceStyleCard(outline), `${text(outline.articleContent)}\n${audioUse(outline)}`);
    case 'storyboard': {
      const scene = outline.scenes?.[index] ?? {};
      if (outline.type === 'content_video') {
        return { ...at(sceneCardText(scene), `${text(outline.articleContent)}\n图片描述：${text(scene.image_prompt)}`), field: 'content_video_card' };
      }
      return at(text(scene.content), text(outline.articleContent));
    }
    case 'character':
    case 'environment': {
      const entry = (type === 'character' ? outline.characters : outline.environments)?.[index] ?? {};
      return at(text(entry.description), text(entry.name));
    }
    case 'article_style':
      return whole(text(outline.style_card) || displayStyleCard(outline), indented(articleContext(outline)));
    case 'article_thumbnail': {
      const thumbnail = thumbnailOf(outline);
      return whole(text(thumbnail.content) || text(thumbnail.visual_concept), indented(articleContext(outline)));
    }
    case 'article_chapter': {
      const chapter = outline.chapters?.[index] ?? {};
      const context = { ...articleContext(outline), chapter_index: index, chapter_title: chapter.title, chapter_points: chapter.points };
      return at(text(chapter.content), indented(context));
    }
  }
}

const TARGET_LISTS: Partial<Record<EditTargetType, keyof OutlineData>> = {
  image_page: 'pages',
  storyboard: 'scenes',
  character: 'characters',
  environment: 'environments',
  article_chapter: 'chapters',
};

function listIn(outline: OutlineData | null, name: keyof OutlineData): OutlineItem[] | undefined {
  const list = outline?.[name];
  return Array.isArray(list) ? (list as OutlineItem[]) : undefined;
}

// Where the answer of an edit goes: the creation and the entry the edit was
// asked for. The position of that entry now, or null when the answer is to
// be dropped (another creation is open, or the entry was removed); -1 for
// targets of the whole outline.
export function editDestination(type: EditTargetType, index: number): () => number | null {
  const claim = claimWorkspace();
  const name = TARGET_LISTS[type];
  const entry = name ? listIn(store().outlineData, name)?.[index] : undefined;
  const identity = entry ? entryIdentity(entry) : undefined;
  return () => {
    if (!claim.holds() || !store().outlineData) return null;
    if (!name) return -1;
    if (identity === undefined) return null;
    const position = findEntry(listIn(store().outlineData, name), identity);
    return position < 0 ? null : position;
  };
}

function styledOutline(instruction: string, card: string): void {
  const outline = store().outlineData;
  if (outline) store().setOutlineData({ ...applyStyleRequest(outline, instruction).outline, style_card: card });
}

const UPDATE_KINDS: Partial<Record<EditTargetType, OutlineUpdateKind>> = { image_page: 'page', article_chapter: 'chapter' };

// Writes the rewritten text where the dialog's target says; a character, an
// environment or a short-drama scene is then redrawn from its new text.
export function applyEditResult(target: EditTarget, position: number, result: string, instruction: string, images: ImageView): void {
  const actions = store();
  const outline = actions.outlineData;
  if (!outline) return;
  switch (target.type) {
    case 'character':
    case 'environment': {
      if (target.type === 'character') actions.updateCharacterItem(position, { description: result });
      else actions.updateEnvironmentItem(position, { description: result });
      void generateEntryImage(target.type, position, images);
      return;
    }
    case 'storyboard':
      if (target.field === 'content_video_card') {
        actions.updateOutlineItem(position, { content: normalizeSceneText(result) }, 'scene');
        return;
      }
      actions.updateOutlineItem(position, { content: result }, 'scene');
      void generateEntryImage('storyboard', position, images);
      return;
    case 'image_page':
    case 'article_chapter':
      actions.updateOutlineItem(position, { content: result }, UPDATE_KINDS[target.type]);
      return;
    case 'image_style':
      styledOutline(instruction, result);
      return;
    case 'article_style':
    case 'content_video_style':
      actions.setOutlineData({ ...outline, style_card: result });
      return;
    case 'article_thumbnail':
      actions.setOutlineData({ ...outline, thumbnail_card: { ...thumbnailOf(outline), content: result, visual_concept: result } });
      return;
  }
}

// Sends the edit and applies its answer where it belongs, or drops it.
export async function runOutlineEdit(target: EditTarget, instruction: string, images: ImageView): Promise<void> {
  const destination = editDestination(target.type, target.index);
  const result = await requestOutlineEdit(target.type, target.originalText, instruction, target.context);
  const position = destination();
  if (position !== null) applyEditResult(target, position, result, instruction, images);
}

export function imagePromptContext(scene: OutlineScene, outline: OutlineData): string {
  return [
    '这是视频分镜的图片描述/生图提示词，请只改图片生成描述，不改视频卡片正文。',
    `卡片正文：${text(scene.content) || sceneOutlineText(scene)}`,
    `台词：${text(scene.dialogue)}`,
    `动画过程：${text(scene.description)}`,
    `整体大纲：${text(outline.articleContent)}`,
  ].join('\n');
}

export function imagePromptOf(scene: OutlineScene): string {
  return text(scene.image_prompt) || text(scene.description) || '暂无画面提示';
}

// "AI 对话改图": the scene's image prompt is rewritten, then its first frame
// redrawn from it.
export async function runImagePromptEdit(index: number, instruction: string, images: ImageView): Promise<void> {
  const outline = store().outlineData;
  const scene = outline?.scenes?.[index];
  if (!outline || !scene) return;
  const destination = editDestination('storyboard', index);
  const prompt = await requestOutlineEdit('storyboard', imagePromptOf(scene), instruction, imagePromptContext(scene, outline));
  const position = destination();
  const current = position === null ? undefined : store().outlineData?.scenes?.[position];
  if (position === null || !current) return;
  store().updateOutlineItem(position, { image_prompt: prompt, content: sceneOutlineText({ ...current, image_prompt: prompt }) }, 'scene');
  await generateEntryImage('storyboard', position, images);
}
